#pragma once
// Where the grounded parts fall against the Gauss sphere, for the review.
//
// Reads the converted record (cells).  The charge is Gauss's law over the
// sphere, so a grounded point inside it adds its induced negative charge to
// the coil's and the capacitance reads low.  Points are taken as the drawing
// places them (grid indices); inside means strictly within the Gauss circle,
// radius g0 - 0.5 about (0, y_zero), or on it: a grounded cell the circle's
// marks pass over stays held, on the shell the charge is counted across.

#include <cstdint>
#include <optional>

#include "core/coil_parameters.h"
#include "core/review.h"
#include "evaluation/gauss_sphere.h"
#include "grid/rasterize.h"

namespace coilfreq {

// What the review says of the grounded parts of the converted record.
template <class E>
GroundedParts CheckGroundedParts(const CoilParametersT<E>& cells) {
  const GaussSphere sphere = PlaceGaussSphere(cells);
  const double r = double(sphere.g0) - 0.5;
  GroundedParts found;
  // The primary's loop runs from the inner radius while it is at most the
  // outer one: from a larger inner radius it draws nothing.
  found.primary_inverted = double(static_cast<float>(double(cells.PriD0) / 2.0)) > double(cells.PriD) / 2.0;
  TraceElectrodes<E>(cells, [&](Electrode part, int64_t i, int64_t j, float) {
    // The grounded parts are drawn first; the walk ends where they end.
    if (part != Electrode::Primary && part != Electrode::StrikeRail) return false;
    const double dx = double(i), dy = double(j) - double(sphere.y_zero);
    const bool inside = r > 0 && dx * dx + dy * dy < r * r;
    (part == Electrode::Primary ? found.primary_inside : found.rail_inside) |= inside;
    return true;
  });
  // On the circle: the cells it marks that a grounded part still holds once
  // the drawing is done (one the secondary or a terminal took is marked free).
  const GroundedCells grounded = GroundedCellsOf(cells);
  TraceGaussCircle<E>({sphere.g0, sphere.y_zero}, [&](int64_t i, int64_t j) {
    if (const std::optional<Electrode> part = grounded.PartAt(i, j))
      (*part == Electrode::Primary ? found.primary_inside : found.rail_inside) = true;
  });
  return found;
}

}  // namespace coilfreq
