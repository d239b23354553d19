// The sweeps carried out by a plan (sweep_plan.h), bit for bit the plain
// sweep's result.
//
// Why it is fast: the plain sweep is one long dependency chain (each cell
// needs its freshly updated west neighbour, through a division), so a core
// spends most of its time waiting.  Here consecutive sweeps run together,
// each two rows behind the one before (relax_sweeps_kernel.h): a group of up
// to 32 sweeps (64 with AVX-512) fills a core's vector units with independent
// chains, and the
// groups form a pipeline across threads, each group a few rows behind the
// group before.  Every value is computed from the same operands, in the same
// order and with the same roundings as in the plain sweep.

#include <algorithm>
#include <cfenv>
#include <exception>
#include <atomic>
#include <functional>
#include <new>
#include <system_error>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "core/available_threads.h"
#include "grid/field_grid.h"
#include "solver/relax_sweeps.h"
#include "solver/relax_sweeps_kernel.h"
#include "solver/sweep_plan.h"
#include "solver/sweep_scheduler.h"

namespace coilfreq {
namespace sweep {

std::size_t GroupBufferDoubles(int Wall, int vectors) {
  return 2 * (std::size_t(Wall) + 1) * std::size_t(vectors * kLanesPerVector + 1);
}
std::size_t GroupMaskBytes(int Wall, int vectors) {
  return 2 * (std::size_t(Wall) + 1) * std::size_t(vectors * kLanesPerVector + 1);
}

}  // namespace sweep

std::size_t SweepBuffersBytes(int Wall, int threads) {
  // The widest group any kernel takes (RunPlan's `widest`).
  const std::size_t scratch = sweep::GroupBufferDoubles(Wall, sweep::kMaxVectorsWide) * sizeof(double) +
                              sweep::GroupMaskBytes(Wall, sweep::kMaxVectorsWide);
  return std::size_t(threads) * scratch + (std::size_t(Wall) + 1) * sizeof(double);
}

namespace sweep {

void WaitForProgress(const int* progress, int need) {
  // Spin a few microseconds (a step of the group before takes about that
  // long), then give the processor away at every look: the thread we wait
  // for may be sharing it with us.
  for (unsigned spins = 0; __atomic_load_n(progress, __ATOMIC_ACQUIRE) < need; ++spins) {
    if (spins < 128) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    } else {
      std::this_thread::yield();
    }
  }
}


namespace {

int GroupSweeps(int sweeps, int groups, int g) {
  return sweeps / groups + (g < sweeps % groups ? 1 : 0);
}
int VectorsFor(int n) { return (n + kLanesPerVector - 1) / kLanesPerVector; }

}  // namespace

void RunPlan(FieldGrid& grid, int Wall, int Ceil, int sweeps, const Plan& plan) {
  if (sweeps <= 0) return;
  if (plan.reference || Wall < 2 || Ceil < 2) {
    RelaxSweepsReference(grid, Wall, Ceil, sweeps);
    return;
  }
  // A kernel the processor lacks is never called: the next narrower one
  // gives the same bits.
  const Kernel kind = std::min(plan.kernel, BestKernel());
  const int most_sweeps = MaxVectors(kind) * kLanesPerVector;
  const int groups = std::clamp(plan.groups, (sweeps + most_sweeps - 1) / most_sweeps, sweeps);
  const int threads = std::clamp(plan.threads, 1, groups);
  void (*const kernel)(const GroupJob&) =
      kind == Kernel::Avx512 ? RunGroupAvx512 : kind == Kernel::Avx2 ? RunGroupAvx2 : RunGroupPortable;

  // Everything the threads share is taken before any of them starts: where
  // memory is short for it, the plain sweep, which needs none.
  std::vector<double> divisor;
  try {
    divisor.resize(std::size_t(Wall) + 1);
  } catch (const std::bad_alloc&) {
    RelaxSweepsReference(grid, Wall, Ceil, sweeps);
    return;
  }
  for (int x = 0; x <= Wall; ++x) divisor[std::size_t(x)] = double(static_cast<float>(8.0 * double(x)));

  // Scratch for every thread, taken before any thread starts; where memory
  // is short, fewer threads, and without any the plain sweep (it needs none).
  int widest = 1;
  for (int g = 0; g < groups; ++g) widest = std::max(widest, VectorsFor(GroupSweeps(sweeps, groups, g)));
  if (kind == Kernel::Avx512) widest += widest % 2;  // whole vectors of eight lanes
  struct Scratch {
    std::vector<double> buf;
    std::vector<int8_t> mask;
  };
  std::vector<Scratch> scratch;
  try {
    scratch.reserve(std::size_t(threads));
    for (int i = 0; i < threads; ++i)
      scratch.push_back({std::vector<double>(GroupBufferDoubles(Wall, widest)),
                         std::vector<int8_t>(GroupMaskBytes(Wall, widest))});
  } catch (const std::bad_alloc&) {
    if (scratch.empty()) {
      RelaxSweepsReference(grid, Wall, Ceil, sweeps);
      return;
    }
  }

  // One progress counter a group, each on its own cache line.  Threads take
  // the groups in order as they become free; a group follows the one before
  // it, which is already under way, so any number of threads makes progress.
  struct alignas(64) Progress {
    int rows;
  };
  std::unique_ptr<Progress[]> progress(new (std::nothrow) Progress[std::size_t(groups)]);
  if (!progress) {
    RelaxSweepsReference(grid, Wall, Ceil, sweeps);
    return;
  }
  for (int g = 0; g < groups; ++g) progress[std::size_t(g)].rows = 0;
  std::atomic<int> next_group{0};
  const bool threaded = scratch.size() > 1;

  auto worker = [&](Scratch& mine) {
    for (int g; (g = next_group.fetch_add(1, std::memory_order_relaxed)) < groups;) {
      GroupJob job;
      job.a = grid.a.data();
      job.p = grid.p.data();
      job.stride = std::ptrdiff_t(grid.stride);
      job.Wall = Wall;
      job.Ceil = Ceil;
      job.sweeps = GroupSweeps(sweeps, groups, g);
      job.vectors = VectorsFor(job.sweeps);
      job.buf = mine.buf.data();
      job.mask = mine.mask.data();
      job.divisor = divisor.data();
      job.wait_for = threaded && g > 0 ? &progress[std::size_t(g - 1)].rows : nullptr;
      job.progress = threaded ? &progress[std::size_t(g)].rows : nullptr;
      kernel(job);
    }
  };
  // Helpers compute under the caller's floating-point environment (rounding
  // mode, treatment of tiny numbers), as the plain sweep would.
  std::fenv_t environment;
  std::fegetenv(&environment);
  auto helper = [&](Scratch& mine) {
    std::fesetenv(&environment);
    worker(mine);
  };
  std::vector<std::thread> helpers;
  try {
    helpers.reserve(scratch.size() - 1);
    for (std::size_t i = 1; i < scratch.size(); ++i) helpers.emplace_back(helper, std::ref(scratch[i]));
  } catch (const std::exception&) {
    // No more threads (or memory for them) to be had: those running and
    // this one do the work.
  }
  worker(scratch[0]);
  for (auto& h : helpers) h.join();
}

}  // namespace sweep

void RelaxSweepsFast(FieldGrid& g, int Wall, int Ceil, int sweeps, int threads) {
  SweepScheduler(threads).Sweep(g, Wall, Ceil, sweeps);
}

}  // namespace coilfreq
