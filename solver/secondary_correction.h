#pragma once
// Once per run, when the capacitance has nearly settled (the previous pass
// changed it by at most 1 %), the secondary column's assumed profile is
// replaced by the mean of its radial neighbours, as the relaxed field
// suggests, scaled so that its top is again at TermV.  The mask is not read.

#include <cmath>
#include <cstdint>

#include "core/coil_parameters.h"
#include "grid/field_grid.h"

namespace coilfreq {

inline constexpr const char* kSecondaryVoltageCorrection = " Secondary Voltage Correction";

// The cells the correction rewrites: the secondary's column xs from the
// winding's base row yb to its top row yt (each position plus 0.5, cut
// towards zero, in both editions).  It reads the columns xs - 1 and xs + 1.
struct CorrectionColumn {
  int64_t xs, yb, yt;
};
template <class E>
CorrectionColumn SecondaryCorrectionColumn(const CoilParametersT<E>& c) {
  return {static_cast<int64_t>(std::trunc(double(c.SecD) / 2.0 + 0.5)),
          static_cast<int64_t>(std::trunc(double(c.SecB) + 0.5)),
          static_cast<int64_t>(std::trunc(double(c.SecL) + double(c.SecB) + 0.5))};
}

// Returns true when the correction ran (the caller prints its line first:
// it is returned before the grid is touched through announce()).
template <class E, class Announce>
bool CorrectSecondaryVoltage(FieldGrid& g, const CoilParametersT<E>& c, RunState<E>& s, Announce announce) {
  // Due once the last change, rise or fall, is at most 1 % in size: a fall
  // no longer ends the run, and a steep one is the field still moving.
  if (!(s.Cf1 == 0 && std::fabs(s.Erp) <= 1 && ChangeIsAgainstAPass(s))) return false;
  announce();
  const auto [xs, yb, yt] = SecondaryCorrectionColumn(c);
  for (int64_t y = yb; y <= yt; ++y)
    g.A(xs, y) = static_cast<float>((double(g.A(xs + 1, y)) + double(g.A(xs - 1, y))) / 2.0);
  const float top = g.A(xs, yt);
  if (top == 0) {
    // No field has reached the top yet: keep the averaged profile as it is.
    s.Cf1 = 1;
    return true;
  }
  s.Cf1 = static_cast<float>(double(c.TermV) / double(top));
  for (int64_t y = yb; y <= yt; ++y) g.A(xs, y) = static_cast<float>(double(s.Cf1) * double(g.A(xs, y)));
  return true;
}

// The same correction once on a converged field (the grid's own fixed
// point, in double): each cell of the secondary's column takes the mean of
// its radial neighbours, then the column is scaled so that its top is at
// TermV.  Returns the factor (1 when no field has reached the top).
template <class E, class Field>
double CorrectSecondaryProfile(Field& f, const CoilParametersT<E>& c) {
  const auto [xs, yb, yt] = SecondaryCorrectionColumn(c);
  for (int64_t y = yb; y <= yt; ++y) f.A(xs, y) = (f.A(xs + 1, y) + f.A(xs - 1, y)) / 2.0;
  const double top = f.A(xs, yt);
  if (top == 0) return 1.0;
  const double factor = double(c.TermV) / top;
  for (int64_t y = yb; y <= yt; ++y) f.A(xs, y) = factor * f.A(xs, y);
  return factor;
}

}  // namespace coilfreq
