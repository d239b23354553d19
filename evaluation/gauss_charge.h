#pragma once
// The charge on the coil by Gauss's law: the potential drop across a shell
// one cell thick round the Gauss sphere, summed zone by zone from straight
// down to straight up and scaled to coulombs.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/coil_parameters.h"
#include "evaluation/gauss_sphere.h"
#include "grid/field_grid.h"

namespace coilfreq {

// The grid nodes a sample at (xr, yr) reads: columns i0, i0 + 1 .. i1 and
// rows j0 .. j1.
struct SampleNodes {
  int64_t i0, i1, j0, j1;
};
template <class R>
SampleNodes NodesOf(R xr, R yr) {
  return {static_cast<int64_t>(std::trunc(double(xr))), static_cast<int64_t>(std::trunc(double(xr) + 1.0)),
          static_cast<int64_t>(std::trunc(double(yr))), static_cast<int64_t>(std::trunc(double(yr) + 1.0))};
}

// The potential at (xr, yr): the point's distance from the centre (0, y_zero)
// times the mean over its four nodes of node potential / node distance, the
// field of a point charge fitted to the nodes.
// Grid is a FieldGrid (float potentials) or the converged field (double).
template <class E, class Grid>
typename E::GaussReal PotentialAt(const Grid& g, typename E::GaussReal xr, typename E::GaussReal yr,
                                  float y_zero) {
  using R = typename E::GaussReal;
  const SampleNodes n = NodesOf(xr, yr);
  const R Vr1 = g.A(n.i0, n.j0), Vr2 = g.A(n.i1, n.j0), Vr3 = g.A(n.i0, n.j1), Vr4 = g.A(n.i1, n.j1);
  const double fx0 = std::floor(double(xr)), fx1 = std::floor(double(xr) + 1.0);
  const double fy0 = std::floor(double(yr)) - double(y_zero), fy1 = std::floor(double(yr) + 1.0) - double(y_zero);
  const R Dr1 = static_cast<R>(std::sqrt(fx0 * fx0 + fy0 * fy0));
  const R Dr2 = static_cast<R>(std::sqrt(fx1 * fx1 + fy0 * fy0));
  const R Dr3 = static_cast<R>(std::sqrt(fx0 * fx0 + fy1 * fy1));
  const R Dr4 = static_cast<R>(std::sqrt(fx1 * fx1 + fy1 * fy1));
  const R Qtt = static_cast<R>((double(Vr1) / double(Dr1) + double(Vr2) / double(Dr2) +
                                double(Vr3) / double(Dr3) + double(Vr4) / double(Dr4)) / 4.0);
  const double dy = double(yr) - double(y_zero);
  return static_cast<R>(std::sqrt(double(xr) * double(xr) + dy * dy) * double(Qtt));
}

// Calls sample(CircFac, xr_in, yr_in, xr_out, yr_out) for every angle, lowest first.
template <class E, class Sample>
void ForEachGaussSample(float g0, float y_zero, Sample sample) {
  using R = typename E::GaussReal;
  const double h = double(E::kGaussHalfStep);
  for (float ts = E::kGaussStart; double(E::kGaussEnd) >= double(ts);
       ts = static_cast<float>(double(ts) + double(E::kGaussStep))) {
    const double t = double(ts);
    const R CircFac = static_cast<R>(std::sin(t + h) - std::sin(t - h));
    const double c = std::cos(t), s = std::sin(t);
    const R xr1 = static_cast<R>(c * (double(g0) - 0.5));
    const R yr1 = static_cast<R>(s * (double(g0) - 0.5) + double(y_zero));
    const R xr2 = static_cast<R>(c * (double(g0) + 0.5));
    const R yr2 = static_cast<R>(s * (double(g0) + 0.5) + double(y_zero));
    sample(CircFac, xr1, yr1, xr2, yr2);
  }
}

// The charge enclosed by the sphere, in coulombs.  Reads the grid only.
template <class E, class Grid>
typename E::GaussReal GaussCharge(const Grid& g, const CoilParametersT<E>& c, const GaussSphere& s) {
  using R = typename E::GaussReal;
  R Et = 0;
  ForEachGaussSample<E>(s.g0, s.y_zero, [&](R CircFac, R xr1, R yr1, R xr2, R yr2) {
    const R vs1 = PotentialAt<E>(g, xr1, yr1, s.y_zero);
    const R vs2 = PotentialAt<E>(g, xr2, yr2, s.y_zero);
    const R vs = static_cast<R>(double(vs1) - double(vs2));
    Et = static_cast<R>(double(Et) + double(CircFac) * double(vs));
  });
  return E::ChargeFromDrop(Et, s.g0, c.AcF, c.Mult);
}

// The smallest and largest node indices the samples read, for the fit check.
struct NodeBounds {
  int64_t min_i, max_i, min_j, max_j;
};
template <class E>
NodeBounds GaussSampleBounds(float g0, float y_zero) {
  using R = typename E::GaussReal;
  NodeBounds b{INT64_MAX, INT64_MIN, INT64_MAX, INT64_MIN};
  auto take = [&b](R xr, R yr) {
    const SampleNodes n = NodesOf(xr, yr);
    b.min_i = std::min({b.min_i, n.i0, n.i1});
    b.max_i = std::max({b.max_i, n.i0, n.i1});
    b.min_j = std::min({b.min_j, n.j0, n.j1});
    b.max_j = std::max({b.max_j, n.j0, n.j1});
  };
  ForEachGaussSample<E>(g0, y_zero, [&](R, R xr1, R yr1, R xr2, R yr2) {
    take(xr1, yr1);
    take(xr2, yr2);
  });
  return b;
}

}  // namespace coilfreq
