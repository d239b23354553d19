// The sweeps scheduled for speed, bit for bit the plain sweep's result.
//
// Why it is fast: the plain sweep is one long dependency chain (each cell
// needs its freshly updated west neighbour, through a division), so a core
// spends most of its time waiting.  Here consecutive sweeps run together,
// each two rows behind the one before (relax_sweeps_kernel.h): a group of up
// to 32 sweeps fills a core's vector units with independent chains, and the
// groups form a pipeline across threads, each group a few rows behind the
// group before.  Every value is computed from the same operands, in the same
// order and with the same roundings as in the plain sweep.

#include <algorithm>
#include <cfenv>
#include <chrono>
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
  const std::size_t scratch = sweep::GroupBufferDoubles(Wall, sweep::kMaxVectors) * sizeof(double) +
                              sweep::GroupMaskBytes(Wall, sweep::kMaxVectors);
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

constexpr int kMaxGroupSweeps = kMaxVectors * kLanesPerVector;

int GroupSweeps(int sweeps, int groups, int g) {
  return sweeps / groups + (g < sweeps % groups ? 1 : 0);
}
int VectorsFor(int n) { return (n + kLanesPerVector - 1) / kLanesPerVector; }

// Time model of a plan, in nanoseconds, fitted to the kernels' timings.  A
// step of a group walks the row once; each column costs one chain's latency
// (add, add, add, multiply, rounding, add, rounding: the vectors' chains
// overlap) plus a share per vector for the throughput.
struct Costs {
  double chain_column;    // one column, latency of a chain
  double vector_column;   // one column, each vector on top
  double step_column;     // per column and step: buffer fills and write-back
  double step;            // per step: set-up
  double handoff;         // per step with threads: the progress hand-off
  double handoff_column;  // per column and step with threads: the row from another core
  double thread_start;    // starting one more thread
  double reference_cell;  // one update of the plain sweep
};

Costs CostsFor(bool avx2) {
  if (avx2) return {12.0, 1.4, 1.5, 40.0, 500.0, 0.5, 50000.0, 11.0};
  return {14.0, 6.0, 1.5, 40.0, 500.0, 0.5, 50000.0, 11.0};
}

double StepTime(const Costs& c, int Wall, int vectors, bool threaded) {
  return double(Wall - 1) * (c.chain_column + vectors * c.vector_column) + double(Wall) * c.step_column +
         c.step + (threaded ? c.handoff + double(Wall) * c.handoff_column : 0.0);
}

// Finish time of the last group when `threads` threads take the `groups`
// groups in order (in the steady state, round-robin).  Group g may start when
// a thread is free and the group before is 2n steps ahead; it cannot end
// before the group before has ended and it has done its last 2n steps.
double PlanTime(const Costs& c, int Wall, int Ceil, int sweeps, int threads, int groups) {
  const int R = Ceil - 1;
  std::vector<double> start(groups), finish(groups);
  double last = 0;
  for (int g = 0; g < groups; ++g) {
    const int n = GroupSweeps(sweeps, groups, g);
    const double tau = StepTime(c, Wall, VectorsFor(n), threads > 1);
    double s = g >= threads ? finish[g - threads] : c.thread_start * (g % threads);
    double f = 0;
    if (g >= 1) {
      const int np = GroupSweeps(sweeps, groups, g - 1);
      const double taup = StepTime(c, Wall, VectorsFor(np), threads > 1);
      s = std::max(s, start[g - 1] + 2.0 * np * taup);
      f = finish[g - 1] + 2.0 * n * tau;
    }
    start[g] = s;
    finish[g] = std::max(f, s + double(R + 2 * (n - 1)) * tau);
    last = std::max(last, finish[g]);
  }
  return last;
}

}  // namespace

Plan PlanSweeps(int Wall, int Ceil, int sweeps, int threads, int max_threads, bool avx2) {
  Plan best{false, avx2, 1, 1};
  if (sweeps <= 0 || Wall < 2 || Ceil < 2) {
    best.reference = true;
    return best;
  }
  const Costs c = CostsFor(avx2);
  const int min_groups = (sweeps + kMaxGroupSweeps - 1) / kMaxGroupSweeps;
  const int lo_threads = threads > 0 ? threads : 1;
  const int hi_threads = threads > 0 ? threads : std::max(1, max_threads);
  double best_time = -1;
  for (int T = lo_threads; T <= hi_threads; ++T) {
    for (int v = 1; v <= kMaxVectors; ++v) {
      const int lanes = v * kLanesPerVector;
      int G = (sweeps + lanes - 1) / lanes;
      // Either the fewest groups of this width, or as many more as make
      // every thread's share equal.
      for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
          const int rounded = (G + T - 1) / T * T;
          if (rounded == G || rounded > sweeps) break;
          G = rounded;
        }
        if (G < min_groups) continue;
        const int used = std::min(T, G);
        if (threads == 0 && used < T) continue;  // the smaller count is tried on its own
        // A little extra for every thread, so that of two plans about as
        // fast the one with fewer threads wins.
        const double time = PlanTime(c, Wall, Ceil, sweeps, used, G) * (1.0 + 0.01 * (used - 1));
        if (best_time < 0 || time < best_time) {
          best_time = time;
          best = Plan{false, avx2, used, G};
        }
      }
    }
  }
  if (threads == 0) {
    const double reference =
        c.reference_cell * double(sweeps) * double(Ceil - 1) * double(Wall);
    if (reference <= best_time) best.reference = true;
  }
  return best;
}

void RunPlan(FieldGrid& grid, int Wall, int Ceil, int sweeps, const Plan& plan) {
  if (sweeps <= 0) return;
  if (plan.reference || Wall < 2 || Ceil < 2) {
    RelaxSweepsReference(grid, Wall, Ceil, sweeps);
    return;
  }
  const int groups = std::clamp(plan.groups, (sweeps + kMaxGroupSweeps - 1) / kMaxGroupSweeps, sweeps);
  const int threads = std::clamp(plan.threads, 1, groups);
  void (*const kernel)(const GroupJob&) =
      plan.avx2 && HaveAvx2Kernel() ? RunGroupAvx2 : RunGroupPortable;

  std::vector<double> divisor(std::size_t(Wall) + 1);
  for (int x = 0; x <= Wall; ++x) divisor[std::size_t(x)] = double(static_cast<float>(8.0 * double(x)));

  // Scratch for every thread, taken before any thread starts; where memory
  // is short, fewer threads, and without any the plain sweep (it needs none).
  int widest = 1;
  for (int g = 0; g < groups; ++g) widest = std::max(widest, VectorsFor(GroupSweeps(sweeps, groups, g)));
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
  std::unique_ptr<Progress[]> progress(new Progress[std::size_t(groups)]);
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
  helpers.reserve(scratch.size() - 1);
  try {
    for (std::size_t i = 1; i < scratch.size(); ++i) helpers.emplace_back(helper, std::ref(scratch[i]));
  } catch (const std::system_error&) {
    // No more threads to be had: those running and this one do the work.
  }
  worker(scratch[0]);
  for (auto& h : helpers) h.join();
}

}  // namespace sweep

namespace {

// The plans for one room, and how long each took last time.  Every pass asks
// for the same sweeps, so planning (about a tenth of a millisecond) is done
// once.  Where the plan uses several threads, fewer may do better when other
// programs keep some processors busy: a pipeline of threads goes at the pace
// of its slowest.  So the plans for three quarters and half of the threads
// are tried too, each once, and the fastest is used from then on; when it
// becomes much slower than it was, the others are tried again.
struct Tuner {
  int Wall = -1, Ceil = -1, sweeps = -1, threads = -1, available = -1;
  std::vector<sweep::Plan> plans;
  std::vector<double> seconds;  // last time of each plan, < 0: not yet tried

  bool Matches(int w, int c, int s, int t, int a) const {
    return Wall == w && Ceil == c && sweeps == s && threads == t && available == a;
  }
  void Reset(int w, int c, int s, int t, int a, bool avx2) {
    Wall = w, Ceil = c, sweeps = s, threads = t, available = a;
    plans.assign(1, sweep::PlanSweeps(w, c, s, t, a, avx2));
    const int most = plans[0].reference ? 1 : plans[0].threads;
    if (t == 0 && most > 2) {
      for (int fewer : {most * 3 / 4, most / 2}) {
        if (fewer < 2 || fewer >= plans.back().threads) continue;
        plans.push_back(sweep::PlanSweeps(w, c, s, fewer, fewer, avx2));
      }
    }
    seconds.assign(plans.size(), -1.0);
  }
  // The plan for the next call: one not yet tried, else the fastest.
  std::size_t Choose() const {
    std::size_t best = 0;
    for (std::size_t i = 0; i < plans.size(); ++i) {
      if (seconds[i] < 0) return i;
      if (seconds[i] < seconds[best]) best = i;
    }
    return best;
  }
  void Record(std::size_t i, double s) {
    const double before = seconds[i];
    seconds[i] = s;
    if (plans.size() > 1 && before > 0 && s > 1.3 * before) {
      for (std::size_t j = 0; j < plans.size(); ++j)
        if (j != i) seconds[j] = -1.0;
    }
  }
};

}  // namespace

namespace sweep {
namespace {
thread_local Plan last_plan{true, false, 1, 1};
}  // namespace
Plan LastPlanUsed() { return last_plan; }
}  // namespace sweep

void RelaxSweepsFast(FieldGrid& g, int Wall, int Ceil, int sweeps, int threads) {
  if (sweeps <= 0) return;
  static const bool avx2 = sweep::HaveAvx2Kernel();
  const int available = threads == 0 ? AvailableThreads() : threads;
  thread_local Tuner tuner;
  if (!tuner.Matches(Wall, Ceil, sweeps, threads, available))
    tuner.Reset(Wall, Ceil, sweeps, threads, available, avx2);
  const std::size_t i = tuner.Choose();
  sweep::last_plan = tuner.plans[i];
  if (tuner.plans.size() == 1) {
    sweep::RunPlan(g, Wall, Ceil, sweeps, tuner.plans[0]);
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  sweep::RunPlan(g, Wall, Ceil, sweeps, tuner.plans[i]);
  tuner.Record(i, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace coilfreq
