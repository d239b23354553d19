// The group kernel built for AVX-512 (eight doubles a register).  On
// processors whose divider takes eight doubles as fast as four, it does a
// step's divisions, the bound of the sweep, in half the instructions.  Only
// the kernel is compiled for it; the scheduler calls it only where the
// processor has it.
#include "solver/relax_sweeps_kernel.h"

#if defined(__x86_64__) && defined(__GNUC__)

#include <immintrin.h>

#include <cstdint>

namespace coilfreq::sweep {
bool HaveAvx512Kernel() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}
}  // namespace coilfreq::sweep

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq")
// The intrinsics' "any value" operands (_mm512_undefined_pd and its kin) are
// uninitialised on purpose; GCC warns of them once inlined under the pragma.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace coilfreq::sweep {
namespace {

constexpr int V = 8;
typedef __m512d VecD;
typedef int64_t Bits;  // eight mask bytes

inline VecD LoadD(const double* p) { return _mm512_loadu_pd(p); }
inline void StoreD(double* p, VecD v) { _mm512_storeu_pd(p, v); }
inline VecD Splat(double d) { return _mm512_set1_pd(d); }
inline VecD Round(VecD v) { return _mm512_cvtps_pd(_mm512_cvtpd_ps(v)); }
inline VecD Select(Bits held, VecD old, VecD fresh) {
  const __mmask8 keep = _mm512_movepi64_mask(_mm512_cvtepi8_epi64(_mm_cvtsi64_si128(held)));
  return _mm512_mask_blend_pd(keep, fresh, old);
}

}  // namespace
}  // namespace coilfreq::sweep

#define COILFREQ_KERNEL_ENTRY RunGroupAvx512
#include "solver/relax_sweeps_kernel.inc"

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace coilfreq::sweep {
void RunGroupAvx512(const GroupJob& job) { RunGroupPortable(job); }
bool HaveAvx512Kernel() { return false; }
}  // namespace coilfreq::sweep

#endif
