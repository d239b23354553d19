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

#include <string>

#include "core/coil_parameters.h"
#include "core/conversion.h"
#include "core/dialogue.h"
#include "evaluation/evaluate_pass.h"
#include "evaluation/gauss_charge.h"
#include "evaluation/gauss_sphere.h"
#include "grid/field_grid.h"
#include "grid/geometry_dump.h"
#include "grid/grid_limit.h"
#include "grid/rasterize.h"
#include "output/field_maps.h"
#include "output/output_format.h"
#include "output/text_file.h"
#include "run/grid_fit.h"
#include "solver/relax_sweeps.h"
#include "solver/secondary_correction.h"

namespace coilfreq {

enum class Confirmation { Yes, No, EndOfInput };
enum class PassesEnd { Settled, Stopped, Failed, EndOfInput };
// After a pass that did not settle: go on, stop at the user's word, or the
// input has ended (at the classic edition's pause menu).
enum class Pause { Continue, Stop, EndOfInput };

// A file that could not be written: by the edition's policy the program
// stops (false) or the run goes on without it, with a warning (true).
template <class E, class Con>
bool GoOnWithoutFile(Con& con, const std::string& error, std::string_view going_on) {
  if constexpr (OutputFormat<E>::kFileFailureStops) {
    con.Fail(error);
    return false;
  } else {
    con.Warn(error + std::string(going_on));
    return true;
  }
}

// Fixes the final scale, creates the run report with its header in user units
// and converts the record to cells, each length right after its line.
template <class E>
bool WriteRunReportHeader(CoilParametersT<E>& c, std::string* error) {
  using F = OutputFormat<E>;
  FinalizeGridScale(c);
  std::string text;
  WriteHeaderAndConvert(c, F::HeaderRows(), F::FormatHeaderValue, F::kFileLineEnd, text);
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
// written either stops the program (false) or is skipped for this pass.
template <class E, class Con>
bool WriteFieldMaps(Con& con, const FieldGrid& g, const CoilParametersT<E>& c) {
  std::string error;
  const int Wall = int(c.Wall), Ceil = int(c.Ceil);
  if (!WritePotentialMap<E>(g, Wall, Ceil, &error) && !GoOnWithoutFile<E>(con, error, " (not written this pass)"))
    return false;
  if (!WriteGradientMap<E>(g, Wall, Ceil, c.AcF, &error) && !GoOnWithoutFile<E>(con, error, " (not written this pass)"))
    return false;
  return true;
}

// The pass loop: sweeps, the one-time correction, the charge, the figures,
// the report, then the maps; it ends after any pass but the first whose
// change is below 0.0001 % in size, or when the user stops it.
template <class E, class Con>
PassesEnd RunPasses(Con& con, FieldGrid& g, const CoilParametersT<E>& c, const GaussSphere& sphere,
                    RunState<E>& s) {
  for (;;) {
    RelaxSweeps(g, c, s);
    CorrectSecondaryVoltage(g, c, s, [&con] { con.Note(kSecondaryVoltageCorrection); });
    const auto Qt = GaussCharge<E>(g, c, sphere);
    const PassFigures f = EvaluatePass<E>(double(Qt), c, s.Cap1);
    s.Erp = f.Erp;
    ++s.passes;
    std::string error;
    if (!ReportPass<E>(con, s.count, f, &error)) {
      con.Fail(error);
      return PassesEnd::Failed;
    }
    s.Cap1 = f.Cap;
    if (!WriteFieldMaps<E>(con, g, c)) return PassesEnd::Failed;
    if (RunSettled(s)) return PassesEnd::Settled;
    switch (con.PauseCheck()) {
      case Pause::Continue: break;
      case Pause::Stop: return PassesEnd::Stopped;
      case Pause::EndOfInput: return PassesEnd::EndOfInput;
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

// The whole program; returns the exit status.
template <class E, class Con>
int RunCalculator(Con& con) {
  CoilParametersT<E> c;
  RunState<E> s;
  con.Banner();
  if (!EnterCoil<E>(c, con)) return con.EndOfInput();
  if (const std::string problem = GridFitProblem<E>(ConvertedCopy(c)); !problem.empty()) return con.Fail(problem);

  std::string error;
  if (!WriteRunReportHeader<E>(c, &error)) return con.Fail(error);
  const GaussSphere sphere = PlaceGaussSphere(c);
  con.StartOfRun();
  if (!WithinGridLimit<E>(c.Wall, c.Ceil)) return con.Fail(std::string(kGridLimitError));
  std::optional<FieldGrid> grid = AllocateFieldGrid(c.Wall, c.Ceil, &error);
  if (!grid) return con.Fail(error);
  RasterizeElectrodes<E>(*grid, c);
  MarkGaussCircle<E>(*grid, sphere.g0, c.PriH);
  if (!WriteGeometryDump<E>(*grid, int(c.Wall), int(c.Ceil), &error) &&
      !GoOnWithoutFile<E>(con, error, " (geometry dump not written)"))
    return 1;

  switch (RunPasses<E>(con, *grid, c, sphere, s)) {
    case PassesEnd::Failed: return 1;
    case PassesEnd::Stopped: return 0;
    case PassesEnd::EndOfInput: return con.EndOfInput();
    case PassesEnd::Settled: break;
  }
  return con.FinalPrompt() ? 0 : con.EndOfInput();
}

}  // namespace coilfreq
