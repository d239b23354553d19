#pragma once
// The potential map and the gradient map, rewritten after every pass in the
// geometry dump's layout (ceiling row first, each row wall .. axis .. wall).
// The gradient of a point is the mean absolute difference to its four
// neighbours, volts per cell, scaled by AcF to volts per user unit; it covers
// the inner rows 1 .. Ceil-1 and columns 1 .. Wall-1, so the column of radius
// 1 stands twice in the middle and the axis not at all.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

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

// Appends the texts of x = hi down to lo, then of x = again up to hi once
// more: a map row mirrors at the axis, so each value is formatted once and
// its text copied for the other side.
template <class AppendValue>
void AppendMirroredRow(std::string& row, int hi, int lo, int again, AppendValue append_value) {
  if (hi < lo) return;
  std::vector<std::size_t> begin(std::size_t(hi - lo + 1));
  for (int x = hi; x >= lo; --x) {
    begin[std::size_t(x - lo)] = row.size();
    append_value(row, x);
  }
  const std::size_t first_end = row.size();
  // The text of x ends where that of x - 1 begins.
  auto end_of = [&](int x) { return x == lo ? first_end : begin[std::size_t(x - 1 - lo)]; };
  row.reserve(first_end + (first_end - begin[std::size_t(hi - lo)]));  // no reallocation below
  for (int x = std::max(again, lo); x <= hi; ++x) {
    const std::size_t from = begin[std::size_t(x - lo)];
    row.append(row.data() + from, end_of(x) - from);
  }
}

// A map written with up to `threads` threads formatting its rows besides the
// calling one (parallel_rows.h); when memory runs short with them, it is
// made again on the calling thread alone.
// place_after, when given, is waited for just before the map takes its name
// (TextFile::PlaceAfter).
template <class FormatRow>
bool WriteMap(const char* name, int rows, std::size_t values_per_row, int threads, FormatRow format_row,
              std::string* error, const std::function<void()>& place_after = {}) {
  for (;;) {
    TextFile file = TextFile::Create(name);
    if (place_after) file.PlaceAfter(place_after);
    const bool retry = !WriteRowsInOrder(file, rows, values_per_row, threads, format_row) && threads > 0;
    if (file.Close()) return true;
    if (!retry) {
      if (error) *error = file.Error();
      return false;
    }
    threads = 0;
  }
}

template <class E>
bool WritePotentialMap(const FieldGrid& g, int Wall, int Ceil, int threads, std::string* error) {
  using F = OutputFormat<E>;
  // Row i of the file is the height Ceil - i.
  return WriteMap(F::kPotentialMap, Ceil + 1, std::size_t(2 * Wall + 1), threads,
                  [&](int i, std::string& row) {
                    const int y = Ceil - i;
                    AppendMirroredRow(row, Wall, 0, 1, [&](std::string& out, int x) { F::AppendPotential(out, g.A(x, y)); });
                    row += F::kRowEnd;
                  },
                  error);
}

template <class E>
bool WriteGradientMap(const FieldGrid& g, int Wall, int Ceil, typename E::Scale AcF, int threads,
                      std::string* error, const std::function<void()>& place_after = {}) {
  using F = OutputFormat<E>;
  // Row i of the file is the height Ceil - 1 - i.
  return WriteMap(F::kGradientMap, std::max(0, Ceil - 1), std::size_t(std::max(0, 2 * (Wall - 1))), threads,
                  [&](int i, std::string& row) {
                    const int y = Ceil - 1 - i;
                    AppendMirroredRow(row, Wall - 1, 1, 1, [&](std::string& out, int x) {
                      F::AppendGradient(out, GradientStrength(g, x, y), AcF);
                    });
                    row += F::kRowEnd;
                  },
                  error, place_after);
}

}  // namespace coilfreq
