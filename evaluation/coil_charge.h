#pragma once
// The charge on the coil counted on the coil itself, in the converged field.
//
// Gauss's law over the sphere counts whatever the sphere holds: a grounded
// part inside it takes away its induced charge, and charge outside it is
// missed.  In the field of the grid's own fixed point the charge of a held
// point is exact for the discrete system: it is the flux of the solver's own
// stencil out of it, the sum over its four links of the link's weight (the
// area of the face between two annular cells, in units of 2 pi h) times the
// drop of potential across it.  Summed over the coil's held points (the
// secondary column, the axis columns, the spokes and the terminals: every
// held point of the room but the grounded primary and strike rail), links
// between two of them cancel, and what is left is the flux into the room.
// With eps0 and the cell's side h in metres, Q = 2 pi eps0 h * that sum.

#include <cstdint>

#include "core/coil_parameters.h"
#include "core/edition.h"
#include "grid/field_grid.h"
#include "solver/multigrid.h"

namespace coilfreq {

inline constexpr double kPermittivity = StandardEdition::kPermittivity;  // as the shell's charge uses
inline constexpr double kTwoPi = 6.283185307179586;

// The sum of weight x drop over the links out of the coil's held points;
// is_coil(x, y) says whether a held point of the room is the coil's.
// Reads the mask of g and the potentials of f; only points of the room
// (x 0..Wall, y 0..Ceil) and the links between them count.  A point on the
// room's own boundary (the floor, the ceiling, the wall) is the grounded
// room's, whatever was drawn there: the foot of a bare secondary standing on
// the floor is the floor at 0 V, and the charge it carries is the floor's.
template <class IsCoil>
double CoilFlux(const FieldGrid& g, const ConvergedField& f, int Wall, int Ceil, IsCoil is_coil) {
  auto coil = [&](int64_t x, int64_t y) {
    return y > 0 && y < Ceil && x < Wall && g.P(x, y) > 0 && is_coil(x, y);
  };
  double flux = 0.0;
  for (int64_t y = 0; y <= Ceil; ++y) {
    double row = 0.0;
    for (int64_t x = 0; x <= Wall; ++x) {
      if (!coil(x, y)) continue;
      const double u = f.A(x, y);
      auto link = [&](int64_t nx, int64_t ny, double w) {
        if (nx < 0 || ny < 0 || nx > Wall || ny > Ceil || coil(nx, ny)) return;
        row += w * (u - f.A(nx, ny));
      };
      if (x > 0) link(x - 1, y, RadialLinkWeight(x - 1));
      link(x + 1, y, RadialLinkWeight(x));
      link(x, y - 1, VerticalLinkWeight(x));
      link(x, y + 1, VerticalLinkWeight(x));
    }
    flux += row;
  }
  return flux;
}

// The coil's charge in coulombs from its flux, for the record's scale (one
// cell is Mult / (AcF x inches per metre) metres, in double whatever the
// edition).
template <class E>
double CoilChargeFromFlux(double flux, const CoilParametersT<E>& c) {
  const double h = double(c.Mult) / (double(c.AcF) * StandardEdition::kInchesPerMetre);
  return kTwoPi * kPermittivity * h * flux;
}

}  // namespace coilfreq
