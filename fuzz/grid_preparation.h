#pragma once
// What the fuzz targets of the dialogue drive: the program's own steps from
// the banner to the drawn grid, in the main sequence's order, on a console
// that reads the fuzzer's bytes.  The passes are left out (they only relax
// what is drawn here).
//
// Besides the sanitizers' own checks, the driver aborts when the steps
// disagree with one another:
//   - the look-ahead conversion the fit check uses must give the record the
//     header's conversion gives, bit for bit;
//   - a coil the fit check accepts must draw, mark and sample only points of
//     its grid, and the secondary voltage correction must find its columns.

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

// Grids above this are not built while fuzzing: the fit check still runs on
// them, but allocating gigabytes per input would only measure the allocator.
inline constexpr double kGridBytesCap = 32.0 * 1024 * 1024;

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

// Runs the dialogue, the review and confirmation (with the refusals of a
// secondary under one cell), the fit check, the header with the conversion,
// the Gauss sphere and the grid with its electrodes and Gauss circle.
template <class E, class Con>
void PrepareGrid(Con& con) {
  CoilParametersT<E> c;
  con.Banner();
  if (!EnterCoil<E>(c, con)) return;
  const CoilParametersT<E> cells = ConvertedCopy(c);
  if (!GridFitProblem<E>(cells).empty()) return;

  using F = OutputFormat<E>;
  FinalizeGridScale(c);
  std::string header;
  WriteHeader(c, F::HeaderRows(), F::FormatHeaderValue, F::kFileLineEnd, header);
  ConvertToCells(c);
  if (!SameRecord(c, cells)) Fault("the fit check looked at another conversion than the header's");
  const GaussSphere sphere = PlaceGaussSphere(c);
  if (!WithinGridLimit<E>(c.Wall, c.Ceil)) return;
  if (FieldGridBytes(double(c.Wall) + 4.0, double(c.Ceil) + 4.0) > kGridBytesCap) return;

  std::string error;
  std::optional<FieldGrid> grid = AllocateFieldGrid(c.Wall, c.Ceil, &error);
  if (!grid) Fault("a grid that passed the fit check could not be allocated");
  FieldGrid& g = *grid;
  // Points across the axis (a small sphere's inner half, mirroring its outer
  // half) are left out of the drawing by design; any other point outside
  // would be a point the fit check missed.
  TraceElectrodes<E>(c, [&g](Electrode, int64_t i, int64_t j, float) {
    if (i >= 0 && !g.Contains(i, j)) Fault("an accepted coil draws outside its grid");
  });
  TraceGaussCircle<E>(sphere.g0, sphere.y_zero, [&g](int64_t i, int64_t j) {
    if (!g.Contains(i, j)) Fault("an accepted coil marks its Gauss circle outside its grid");
  });
  const NodeBounds b = GaussSampleBounds<E>(sphere.g0, sphere.y_zero);
  if (!g.Contains(b.min_i, b.min_j) || !g.Contains(b.max_i, b.max_j))
    Fault("an accepted coil samples its Gauss shell outside its grid");
  RasterizeElectrodes<E>(g, c);
  MarkGaussCircle<E>(g, sphere.g0, sphere.y_zero);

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
