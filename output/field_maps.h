#pragma once
// The potential map and the gradient map, rewritten after every pass in the
// geometry dump's layout (ceiling row first, each row wall .. axis .. wall).
// The gradient of a point is the mean absolute difference to its four
// neighbours, volts per cell, scaled by AcF to volts per user unit; it covers
// the inner rows 1 .. Ceil-1 and columns 1 .. Wall-1, so the column of radius
// 1 stands twice in the middle and the axis not at all.

#include <algorithm>
#include <cmath>
#include <string>

#include "grid/field_grid.h"
#include "output/output_format.h"
#include "output/parallel_rows.h"
#include "output/text_file.h"

namespace coilfreq {

// Str of (x, y) before scaling, summed in the order west, east, north, south.
inline float GradientStrength(const FieldGrid& g, int x, int y) {
  const double a = g.A(x, y);
  return static_cast<float>((std::fabs(a - double(g.A(x - 1, y))) + std::fabs(a - double(g.A(x + 1, y))) +
                             std::fabs(a - double(g.A(x, y + 1))) + std::fabs(a - double(g.A(x, y - 1)))) /
                            4.0);
}

template <class E>
bool WritePotentialMap(const FieldGrid& g, int Wall, int Ceil, std::string* error) {
  using F = OutputFormat<E>;
  TextFile file = TextFile::Create(F::kPotentialMap);
  // Row i of the file is the height Ceil - i.
  WriteRowsInOrder(file, Ceil + 1, std::size_t(2 * Wall + 1), [&](int i, std::string& row) {
    const int y = Ceil - i;
    for (int x = Wall; x >= 0; --x) F::AppendPotential(row, g.A(x, y));
    for (int x = 1; x <= Wall; ++x) F::AppendPotential(row, g.A(x, y));
    row += F::kRowEnd;
  });
  if (file.Close()) return true;
  if (error) *error = file.Error();
  return false;
}

template <class E>
bool WriteGradientMap(const FieldGrid& g, int Wall, int Ceil, typename E::Scale AcF, std::string* error) {
  using F = OutputFormat<E>;
  TextFile file = TextFile::Create(F::kGradientMap);
  // Row i of the file is the height Ceil - 1 - i.
  WriteRowsInOrder(file, std::max(0, Ceil - 1), std::size_t(std::max(0, 2 * (Wall - 1))), [&](int i, std::string& row) {
    const int y = Ceil - 1 - i;
    for (int x = Wall - 1; x >= 1; --x) F::AppendGradient(row, GradientStrength(g, x, y), AcF);
    for (int x = 1; x <= Wall - 1; ++x) F::AppendGradient(row, GradientStrength(g, x, y), AcF);
    row += F::kRowEnd;
  });
  if (file.Close()) return true;
  if (error) *error = file.Error();
  return false;
}

}  // namespace coilfreq
