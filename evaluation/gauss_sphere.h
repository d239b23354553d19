#pragma once
// Where the Gauss sphere lies: centred on the axis, its lowest point half a
// cell above the primary's inner turn, its radius a quarter of the sum of the
// coil assembly's height and the ceiling's height above the secondary's base.

#include <cmath>

#include "core/coil_parameters.h"

namespace coilfreq {

struct GaussSphere {
  float Htot = 0;    // top of the coil assembly, cells
  float g0 = 0;      // radius, a whole number of cells
  float y_zero = 0;  // centre height: half a cell between two rows
  float Radius() const { return g0; }
};

// PriH + g0 + 0.5, stored as a float.
inline float GaussCentreHeight(float PriH, float g0) {
  return static_cast<float>(double(PriH) + double(g0) + 0.5);
}

// Reads the converted record (cells).  A toroid's top counts as its centre
// height plus its cord radius plus half its centre diameter.
template <class E>
GaussSphere PlaceGaussSphere(const CoilParametersT<E>& c) {
  GaussSphere s;
  s.Htot = static_cast<float>(double(c.TermD) / 2.0 + double(c.TermR) + double(c.TermH));
  const double second = (double(c.TermR2) + double(c.TermH2)) + double(c.TermD2) / 2.0;
  if (second > double(s.Htot)) s.Htot = static_cast<float>(second);
  s.g0 = static_cast<float>(
      std::floor(((double(s.Htot) - double(c.SecB)) + (double(c.Ceil) - double(c.SecB))) / 4.0 + 0.5));
  s.y_zero = GaussCentreHeight(c.PriH, s.g0);
  return s;
}

}  // namespace coilfreq
