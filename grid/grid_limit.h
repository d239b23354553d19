#pragma once
// The edition's limit on the number of grid points.  The classic edition
// keeps each array within 65536 bytes, so a room of (Wall + 4) x (Ceil + 4)
// points above 16384 cannot be created and the program stops with its
// run-time error; the standard edition is limited only by memory (checked
// where the grid is allocated).

#include <cstdint>
#include <string_view>

namespace coilfreq {

inline constexpr std::string_view kGridLimitError = "Subscript out of range";

// True when a room of Wall by Ceil whole cells fits the edition's limit.
template <class E>
bool WithinGridLimit(float Wall, float Ceil) {
  if constexpr (E::kMaxGridPoints == 0) {
    return true;
  } else {
    return (double(Wall) + 4.0) * (double(Ceil) + 4.0) <= double(E::kMaxGridPoints);
  }
}

}  // namespace coilfreq
