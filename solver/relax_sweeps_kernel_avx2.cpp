// The group kernel built for AVX2 (four doubles a register).  Only the kernel
// is compiled for it; the scheduler calls it only where the processor has it.
// GCC switches the target for the region with a pragma; clang gives every
// function defined in the region the target attribute, which its intrinsics
// ask of their callers.
#include "solver/relax_sweeps_kernel.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <cstdint>

namespace coilfreq::sweep {
bool HaveAvx2Kernel() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
}  // namespace coilfreq::sweep

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace coilfreq::sweep {
namespace {

constexpr int V = kLanesPerVector;
typedef __m256d VecD;
typedef int32_t Bits;  // four mask bytes

inline VecD LoadD(const double* p) { return _mm256_loadu_pd(p); }
inline void StoreD(double* p, VecD v) { _mm256_storeu_pd(p, v); }
inline VecD Splat(double d) { return _mm256_set1_pd(d); }
inline VecD Round(VecD v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }
inline VecD Select(Bits held, VecD old, VecD fresh) {
  const __m256d m = _mm256_castsi256_pd(_mm256_cvtepi8_epi64(_mm_cvtsi32_si128(held)));
  return _mm256_blendv_pd(fresh, old, m);
}

}  // namespace
}  // namespace coilfreq::sweep

#define COILFREQ_KERNEL_ENTRY RunGroupAvx2
#include "solver/relax_sweeps_kernel.inc"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace coilfreq::sweep {
void RunGroupAvx2(const GroupJob& job) { RunGroupPortable(job); }
bool HaveAvx2Kernel() { return false; }
}  // namespace coilfreq::sweep

#endif
