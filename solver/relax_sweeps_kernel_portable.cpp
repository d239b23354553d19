// The group kernel for any processor, in the compiler's generic vectors: it
// maps them onto whatever the baseline instruction set offers.
#include <cstdint>

#include "solver/relax_sweeps_kernel.h"

// The vectors never cross a call boundary that another unit sees, so the
// ABI of passing them (which changes with the instruction set) is moot; both
// compilers warn of it all the same.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace coilfreq::sweep {
namespace {

constexpr int V = kLanesPerVector;
typedef double VecD __attribute__((vector_size(32)));
typedef int64_t VecL __attribute__((vector_size(32)));
typedef uint32_t Bits;  // four mask bytes

inline VecD LoadD(const double* p) {
  VecD v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
inline void StoreD(double* p, VecD v) { __builtin_memcpy(p, &v, sizeof v); }
inline VecD Splat(double d) { return VecD{d, d, d, d}; }
inline VecD Round(VecD v) {
  return VecD{double(static_cast<float>(v[0])), double(static_cast<float>(v[1])),
              double(static_cast<float>(v[2])), double(static_cast<float>(v[3]))};
}
inline VecD Select(Bits held, VecD old, VecD fresh) {
  int8_t b[4];
  __builtin_memcpy(b, &held, 4);
  const VecL m = {b[0], b[1], b[2], b[3]};
  VecL o, f;
  __builtin_memcpy(&o, &old, sizeof o);
  __builtin_memcpy(&f, &fresh, sizeof f);
  const VecL r = (o & m) | (f & ~m);
  VecD out;
  __builtin_memcpy(&out, &r, sizeof out);
  return out;
}

}  // namespace
}  // namespace coilfreq::sweep

#define COILFREQ_KERNEL_ENTRY RunGroupPortable
#include "solver/relax_sweeps_kernel.inc"
