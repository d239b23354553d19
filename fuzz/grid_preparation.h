#pragma once
// What the fuzz targets of the dialogue drive: the program's own steps from
// the banner to the drawn grid (the main sequence's ConfirmCoil and
// StartRun), on a console that reads the fuzzer's bytes.  The passes are
// left out (they only relax what is drawn here).
//
// Besides the sanitizers' own checks, the driver aborts when the steps
// disagree with one another:
//   - the look-ahead conversion the fit check uses must give the record the
//     header's conversion gives, bit for bit;
//   - a coil the fit check accepts must draw, mark and sample only points of
//     its grid, and the secondary voltage correction must find its columns.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/coil_parameters.h"
#include "core/conversion.h"
#include "core/dialogue.h"
#include "evaluation/gauss_charge.h"
#include "evaluation/gauss_sphere.h"
#include "grid/field_grid.h"
#include "grid/grid_limit.h"
#include "grid/rasterize.h"
#include "output/output_format.h"
#include "run/grid_fit.h"
#include "run/main_sequence.h"
#include "solver/secondary_correction.h"

namespace coilfreq::fuzz {

// Grids above this (about 840000 points) are not built while fuzzing: the
// fit check still runs on them, but allocating and dumping millions of points
// per input would only measure the allocator and the file writer (32 MB ran
// six times fewer inputs a second).
inline constexpr double kGridBytesCap = 4.0 * 1024 * 1024;

[[noreturn]] inline void Fault(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Field by field and bit for bit (0 and -0 differ, a NaN equals itself).
template <class E>
bool SameRecord(const CoilParametersT<E>& a, const CoilParametersT<E>& b) {
  auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  bool all = same(a.Acc, b.Acc) && same(a.MultD, b.MultD) && same(a.Mult, b.Mult) && same(a.AcF, b.AcF) &&
             same(a.Bare, b.Bare) && same(a.SecInd, b.SecInd) && same(a.TermV, b.TermV);
  for (const auto& lc : kLengthConversions<E>) all = all && same(a.*lc.field, b.*lc.field);
  return all;
}

// A directory of its own for the files the steps write (the run report's
// header and the geometry dump), made once and entered: in memory where the
// system has /dev/shm, so that syncing the report costs nothing.
inline void WorkInScratchDirectory() {
  static const bool entered = [] {
    for (const char* base : {"/dev/shm", "/tmp"}) {
      std::string dir = std::string(base) + "/coilfreq-fuzz-XXXXXX";
      if (::mkdtemp(dir.data()) != nullptr) return ::chdir(dir.c_str()) == 0;
    }
    return false;
  }();
  if (!entered) Fault("no scratch directory for the files");
}

// Runs the program's own steps up to the first pass (ConfirmCoil, StartRun),
// then checks the prepared grid against what the passes will read.
template <class E, class Con>
void PrepareGrid(Con& con) {
  WorkInScratchDirectory();
  CoilParametersT<E> confirmed;
  if (ConfirmCoil<E>(con, confirmed)) return;
  const CoilParametersT<E> cells = ConvertedCopy(confirmed);
  if (WithinGridLimit<E>(cells.Wall, cells.Ceil) &&
      FieldGridBytes(double(cells.Wall) + 4.0, double(cells.Ceil) + 4.0) > kGridBytesCap)
    return;
  PreparedRun<E> run;
  if (StartRun<E>(con, confirmed, run)) {
    if (WithinGridLimit<E>(cells.Wall, cells.Ceil)) Fault("a coil that passed the fit check could not be prepared");
    return;
  }
  if (!SameRecord(run.c, cells)) Fault("the fit check looked at another conversion than the run's");
  const CoilParametersT<E>& c = run.c;
  const GaussSphere& sphere = run.sphere;
  FieldGrid& g = run.grid;
  // Points across the axis (a small sphere's inner half, mirroring its outer
  // half) are left out of the drawing by design; any other point outside
  // would be a point the fit check missed.
  TraceElectrodes<E>(c, [&g](Electrode, int64_t i, int64_t j, float) {
    if (i >= 0 && !g.Contains(i, j)) Fault("an accepted coil draws outside its grid");
  });
  TraceGaussCircle<E>({sphere.g0, sphere.y_zero}, [&g](int64_t i, int64_t j) {
    if (!g.Contains(i, j)) Fault("an accepted coil marks its Gauss circle outside its grid");
  });
  const NodeBounds b = GaussSampleBounds<E>(sphere.g0, sphere.y_zero);
  if (!g.Contains(b.min_i, b.min_j) || !g.Contains(b.max_i, b.max_j))
    Fault("an accepted coil samples its Gauss shell outside its grid");

  // The reads of a pass that are not sweeps: the correction's columns on
  // either side of the secondary, and the shell's nodes.
  const auto [xs, yb, yt] = SecondaryCorrectionColumn(c);
  if (!g.Contains(xs - 1, yb) || !g.Contains(xs + 1, yt))
    Fault("an accepted coil's secondary voltage correction reads outside its grid");
  RunState<E> s;
  s.Erp = 0;
  s.passes = 2;  // a change against a pass: the correction is due
  CorrectSecondaryVoltage(g, c, s, [] {});
  volatile auto Qt = GaussCharge<E>(g, c, sphere);
  (void)Qt;
}

}  // namespace coilfreq::fuzz
