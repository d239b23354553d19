#include "grid/field_grid.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <new>
#include <sstream>

namespace coilfreq {

double FieldGridBytes(double xsize, double ysize) {
  return xsize * ysize * double(sizeof(float) + sizeof(int8_t));
}

double AvailableMemoryBytes() {
  // MemAvailable is what can be had without swapping others out; fall back
  // to the physical memory where /proc is not there.
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024.0;
  }
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page_size > 0) return double(pages) * double(page_size);
  return 0;
}

double AddressSpaceLeftBytes() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<double>::infinity();
  // The first figure of statm is the address space mapped now, in pages:
  // the program, its libraries, the heap and the stacks.
  double pages = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages;
  const long page_size = sysconf(_SC_PAGE_SIZE);
  const double used = statm && page_size > 0 ? pages * double(page_size) : 0;
  const double left = double(limit.rlim_cur) - used;
  return left > 0 ? left : 0;
}

bool GridFitsInMemory(double xsize, double ysize, double bytes, double least_bytes, std::string* error) {
  const double available = AvailableMemoryBytes();
  char text[200];
  if (!(xsize <= 2147483647.0 && ysize <= 2147483647.0 && bytes <= available)) {
    std::snprintf(text, sizeof text,
                  "the grid of %.0f by %.0f points needs %.0f MB, more than the %.0f MB of memory available", xsize,
                  ysize, bytes / 1e6, available / 1e6);
    if (error) *error = text;
    return false;
  }
  // A run under an address-space limit makes do with fewer threads where it
  // must, so only what one thread needs is held against the limit.
  const double left = AddressSpaceLeftBytes();
  if (least_bytes <= left) return true;
  std::snprintf(text, sizeof text,
                "the grid of %.0f by %.0f points needs %.0f MB, more than the %.0f MB the process's memory limit "
                "(ulimit -v) leaves it",
                xsize, ysize, least_bytes / 1e6, left / 1e6);
  if (error) *error = text;
  return false;
}

std::optional<FieldGrid> AllocateFieldGrid(float Wall, float Ceil, std::string* error) {
  const double xs = double(Wall) + 4.0;
  const double ys = double(Ceil) + 4.0;
  if (!GridFitsInMemory(xs, ys, FieldGridBytes(xs, ys), FieldGridBytes(xs, ys), error)) return std::nullopt;
  if (!(xs >= 4 && ys >= 4)) {
    if (error) *error = "the room has no cells";
    return std::nullopt;
  }
  FieldGrid g;
  g.xsize = static_cast<int32_t>(xs);
  g.ysize = static_cast<int32_t>(ys);
  g.stride = std::size_t(g.xsize);
  try {
    g.a.assign(g.stride * std::size_t(g.ysize), 0.0f);
    g.p.assign(g.stride * std::size_t(g.ysize), int8_t{0});
  } catch (const std::bad_alloc&) {
    if (error) *error = "the grid could not be allocated";
    return std::nullopt;
  }
  return g;
}

}  // namespace coilfreq
