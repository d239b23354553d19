#pragma once
// The main sequence: banner, dialogue, review and confirmation, conversion
// with the run report's header, the Gauss sphere, the start-of-run screen,
// the grid with its electrodes and dump, the passes, and the final prompt.
//
// The edition's console provides, besides what the dialogue needs:
//   Banner(), ShowReview(c), Confirm() -> Confirmation, Refuse(message),
//   StartOfRun(), Note(line), PassLine(text), PauseCheck() -> Pause,
//   FinalPrompt() -> bool (false: end of input), Warn(text), Fail(text) -> exit status,
//   EndOfInput() -> exit status, and the pass line's console width kConsoleWidth.

#include <optional>
#include <string>
#include <utility>

#include "core/coil_parameters.h"
#include "core/conversion.h"
#include "core/dialogue.h"
#include "evaluation/evaluate_pass.h"
#include "evaluation/gauss_charge.h"
#include "evaluation/gauss_sphere.h"
#include "grid/field_grid.h"
#include "grid/grid_limit.h"
#include "grid/rasterize.h"
#include "output/field_maps.h"
#include "output/geometry_dump.h"
#include "output/output_format.h"
#include "output/text_file.h"
#include "run/grid_fit.h"
#include "solver/relax_sweeps.h"
#include "solver/secondary_correction.h"

namespace coilfreq {

// A step of the sequence that can end the program returns nothing when the
// sequence goes on, otherwise the program's exit status; a step that can fail
// returns false (or nothing) with its one-line reason in *error.

enum class Confirmation { Yes, No, EndOfInput };
// After a pass that did not settle: go on, stop at the user's word, or the
// input has ended (at the classic edition's pause menu).
enum class Pause { Continue, Stop, EndOfInput };

// A file that could not be written: by the edition's policy the program
// stops (the exit status of its failure) or the run goes on without the
// file, with a warning (nothing).
template <class E, class Con>
std::optional<int> GoOnWithoutFile(Con& con, const std::string& error, std::string_view going_on) {
  if constexpr (OutputFormat<E>::kFileFailureStops) {
    return con.Fail(error);
  } else {
    con.Warn(error + std::string(going_on));
    return std::nullopt;
  }
}

// Fixes the final scale, creates the run report with its header in user units
// and converts the record to cells.
template <class E>
bool WriteRunReportHeader(CoilParametersT<E>& c, std::string* error) {
  using F = OutputFormat<E>;
  FinalizeGridScale(c);
  std::string text;
  WriteHeader(c, F::HeaderRows(), F::FormatHeaderValue, F::kFileLineEnd, text);
  ConvertToCells(c);
  TextFile file = TextFile::Create(F::kRunReport);
  file.Write(text);
  if (file.Close()) return true;
  *error = file.Error();
  return false;
}

// The pass line on the console, then the same line appended to the run report.
template <class E, class Con>
bool ReportPass(Con& con, typename E::Count count, const PassFigures& f, std::string* error) {
  using F = OutputFormat<E>;
  con.PassLine(F::PassLine(count, f, Con::kConsoleWidth, "\n"));
  TextFile file = TextFile::Append(F::kRunReport);
  file.Write(F::PassLine(count, f, 0, F::kFileLineEnd));
  if (file.Close()) return true;
  *error = file.Error();
  return false;
}

// Both maps rewritten from scratch, potentials first.  A map that cannot be
// written either stops the program (its exit status) or is skipped for this
// pass (nothing).
template <class E, class Con>
std::optional<int> WriteFieldMaps(Con& con, const FieldGrid& g, const CoilParametersT<E>& c) {
  std::string error;
  const int Wall = int(c.Wall), Ceil = int(c.Ceil);
  if (!WritePotentialMap<E>(g, Wall, Ceil, &error))
    if (const std::optional<int> end = GoOnWithoutFile<E>(con, error, " (not written this pass)")) return end;
  if (!WriteGradientMap<E>(g, Wall, Ceil, c.AcF, &error))
    if (const std::optional<int> end = GoOnWithoutFile<E>(con, error, " (not written this pass)")) return end;
  return std::nullopt;
}

// The pass loop: sweeps, the one-time correction, the charge, the figures,
// the report, then the maps; it ends after the first pass whose signed change
// is below 0.0001 % (nothing: on to the final prompt), or when the user stops
// it or a file stops it (the program's exit status).
template <class E, class Con>
std::optional<int> RunPasses(Con& con, FieldGrid& g, const CoilParametersT<E>& c, const GaussSphere& sphere,
                             RunState<E>& s) {
  for (;;) {
    RelaxSweeps(g, c, s);
    CorrectSecondaryVoltage(g, c, s, [&con] { con.Note(kSecondaryVoltageCorrection); });
    const auto Qt = GaussCharge<E>(g, c, sphere);
    const PassFigures f = EvaluatePass<E>(double(Qt), c, s.Cap1);
    s.Erp = f.Erp;
    ++s.passes;
    std::string error;
    if (!ReportPass<E>(con, s.count, f, &error)) return con.Fail(error);
    s.Cap1 = f.Cap;
    if (const std::optional<int> end = WriteFieldMaps<E>(con, g, c)) return end;
    if (RunSettled(s)) return std::nullopt;
    switch (con.PauseCheck()) {
      case Pause::Continue: break;
      case Pause::Stop: return 0;
      case Pause::EndOfInput: return con.EndOfInput();
    }
  }
}

// The dialogue, the review and the confirmation, over again until the user
// confirms a coil whose secondary the grid can hold; false at the end of the
// input.  Nothing in the record is reset between rounds.
template <class E, class Con>
bool EnterCoil(CoilParametersT<E>& c, Con& con) {
  for (;;) {
    if (RunDialogue<E>(c, con) == DialogueEnd::EndOfInput) return false;
    con.ShowReview(c);
    const Confirmation answer = con.Confirm();
    if (answer == Confirmation::EndOfInput) return false;
    if (answer == Confirmation::No) continue;
    // A secondary under one cell would leave no grid scale or no column.
    if (SecondaryRadiusCells(c) < 1) {
      con.Refuse(msg::kSecondaryRadiusTooSmall);
      continue;
    }
    if (ConvertedCopy(c).SecL < 1) {
      con.Refuse(msg::kSecondaryLengthTooSmall);
      continue;
    }
    return true;
  }
}

// What the passes work on: the record in cells, the Gauss sphere, and the
// grid with its electrodes and Gauss circle drawn.
template <class E>
struct PreparedRun {
  CoilParametersT<E> c;
  GaussSphere sphere;
  FieldGrid grid;
};

// The banner, the dialogue, the review and the confirmation, then the fit
// check on the record as it will be converted.  Nothing when the run can
// start; otherwise the program's exit status.
template <class E, class Con>
std::optional<int> ConfirmCoil(Con& con, CoilParametersT<E>& c) {
  con.Banner();
  if (!EnterCoil<E>(c, con)) return con.EndOfInput();
  if (std::string problem; !CoilFitsGrid<E>(ConvertedCopy(c), &problem)) return con.Fail(problem);
  return std::nullopt;
}

// From the confirmed record (user units) to the grid ready for the first
// pass: the run report's header and the conversion, the Gauss sphere, the
// start-of-run screen, the grid with its electrodes and Gauss circle, and the
// geometry dump.  Nothing when the passes can begin; otherwise the program's
// exit status.
template <class E, class Con>
std::optional<int> StartRun(Con& con, const CoilParametersT<E>& confirmed, PreparedRun<E>& run) {
  run.c = confirmed;
  CoilParametersT<E>& c = run.c;
  std::string error;
  if (!WriteRunReportHeader<E>(c, &error)) return con.Fail(error);
  run.sphere = PlaceGaussSphere(c);
  con.StartOfRun();
  // The classic edition's limit is that of its arrays: it is met when they
  // are created, so its error follows the start-of-run screen and the
  // report's header, as the user has always seen it.
  if (!WithinGridLimit<E>(c.Wall, c.Ceil)) return con.Fail(std::string(kGridLimitError));
  std::optional<FieldGrid> grid = AllocateFieldGrid(c.Wall, c.Ceil, &error);
  if (!grid) return con.Fail(error);
  run.grid = std::move(*grid);
  RasterizeElectrodes<E>(run.grid, c);
  MarkGaussCircle<E>(run.grid, run.sphere.g0, run.sphere.y_zero);
  if (!WriteGeometryDump<E>(run.grid, int(c.Wall), int(c.Ceil), &error))
    return GoOnWithoutFile<E>(con, error, " (geometry dump not written)");
  return std::nullopt;
}

// The whole program; returns the exit status.
template <class E, class Con>
int RunCalculator(Con& con) {
  CoilParametersT<E> c;
  if (const std::optional<int> end = ConfirmCoil<E>(con, c)) return *end;
  PreparedRun<E> run;
  if (const std::optional<int> end = StartRun<E>(con, c, run)) return *end;

  RunState<E> s;
  if (const std::optional<int> end = RunPasses<E>(con, run.grid, run.c, run.sphere, s)) return *end;
  return con.FinalPrompt() ? 0 : con.EndOfInput();
}

}  // namespace coilfreq
