#pragma once
// The axisymmetric room: potentials `a` and the fixed-cell mask `p`.
//
// x is the radius (0 on the coil's axis), y the height (0 at the floor).
// Both arrays are xsize = Wall + 4 by ysize = Ceil + 4 points; rows of constant
// height are contiguous (element (x, y) at y * stride + x), which suits the
// sweep's order, rows upwards and each row outwards.  The mask needs only
// 1 (fixed), 0 (free) and -1 (Gauss circle marker): one byte a point.
// A point is fixed if and only if its mask entry is greater than 0.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace coilfreq {

struct FieldGrid {
  int32_t xsize = 0;
  int32_t ysize = 0;
  std::size_t stride = 0;     // elements from one row to the next (>= xsize)
  std::vector<float> a;       // volts
  std::vector<int8_t> p;      // 1 fixed, 0 free, -1 Gauss circle marker

  float& A(int64_t x, int64_t y) { return a[std::size_t(y) * stride + std::size_t(x)]; }
  float A(int64_t x, int64_t y) const { return a[std::size_t(y) * stride + std::size_t(x)]; }
  int8_t& P(int64_t x, int64_t y) { return p[std::size_t(y) * stride + std::size_t(x)]; }
  int8_t P(int64_t x, int64_t y) const { return p[std::size_t(y) * stride + std::size_t(x)]; }
  bool Contains(int64_t x, int64_t y) const {
    return x >= 0 && y >= 0 && x < xsize && y < ysize;
  }
};

// Bytes the two arrays of a grid of xsize by ysize points take.
double FieldGridBytes(double xsize, double ysize);

// Memory the process may still use, in bytes (the machine's available memory).
double AvailableMemoryBytes();

// Address space the process may still take before its own limit (RLIMIT_AS,
// a shell's ulimit -v) stops it, in bytes: the limit less what it holds now;
// infinity when it has no limit.
double AddressSpaceLeftBytes();

// True when a grid of xsize by ysize points can be had: its extents fit in
// 32-bit indices, the bytes it takes (the arrays, or the whole run's memory)
// fit in the available memory, and the least the run can make do with
// (least_bytes: the arrays, and one thread's buffers) fit under the
// process's address-space limit.  Otherwise false, with the sentence that
// says why not in *error.
bool GridFitsInMemory(double xsize, double ysize, double bytes, double least_bytes, std::string* error);

// Creates the grid for a room of Wall by Ceil cells (whole numbers), every
// potential 0 and every mask entry 0.  Returns nothing, with the reason in
// *error, when the grid would not fit in the memory the machine has.
std::optional<FieldGrid> AllocateFieldGrid(float Wall, float Ceil, std::string* error = nullptr);

}  // namespace coilfreq
