// Choosing a plan for the scheduled sweep from a model of its time.
//
// How the cost table was fitted, and how to refit it.  A step of a group
// walks the row once (Wall + L blocks, the lanes trailing a column each), so
// its time is linear in the blocks and in the vectors of the group: per
// block ("column") chain_column + step_column + vectors * vector_column,
// plus `step` for the set-up.  `sweep_bench --benchmark_filter=fit` times one
// thread's groups of exactly 1 to 8 vectors (2 to 16 for AVX-512) on the room
// of array size 1000 and prints, for each kernel, the least-squares line of
// nanoseconds per block of a step against vectors (fitted on the widths of a
// power of two registers, the only ones planned):
// its intercept is chain_column + step_column (step_column, the buffer fills
// and write-back, was taken as about a tenth of it), its slope vector_column.
// The hand-off costs (handoff, handoff_column) are what a two-thread
// pipeline takes per step beyond one thread's step, thread_start the time to
// a new thread's first step, and reference_cell the plain sweep's time per
// update (the "reference" rate of the same benchmark).  Refit after a change
// of kernel or on a processor of another kind: run the benchmark on a quiet
// machine, put the figures in CostsFor, and check with `sweep_bench` that the
// plans chosen (its "threads", "groups" and "tiles" columns) are as fast as the best
// fixed ones.  Only the ratios matter: the model ranks plans, it does not
// predict times.

#include "solver/sweep_plan.h"

#include <algorithm>
#include <vector>

#include "solver/relax_sweeps_kernel.h"

namespace coilfreq::sweep {
namespace {

// Nanoseconds.  Each column costs one chain's latency (add, add, add,
// multiply, rounding, add, rounding: the vectors' chains overlap) plus a
// share per vector for the throughput, the division above all.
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

Costs CostsFor(Kernel kernel) {
  switch (kernel) {
    case Kernel::Avx512: return {10.7, 0.53, 1.2, 40.0, 500.0, 0.5, 50000.0, 11.0};
    case Kernel::Avx2: return {11.9, 0.87, 1.3, 40.0, 500.0, 0.5, 50000.0, 11.0};
    case Kernel::Portable: break;
  }
  return {14.0, 6.0, 1.5, 40.0, 500.0, 0.5, 50000.0, 11.0};
}

// A step walks Wall + L blocks (the lanes trail one column each), shared
// by the group's tiles; each tile hands its step on to the next.
double StepTime(const Costs& costs, int Wall, int vectors, bool threaded, int tiles) {
  const double blocks = double(Wall) + double(vectors) * kLanesPerVector;
  return (blocks * (costs.chain_column + vectors * costs.vector_column) + blocks * costs.step_column) / tiles +
         costs.step + (threaded ? costs.handoff + double(Wall) * costs.handoff_column / tiles : 0.0) +
         (tiles > 1 ? costs.handoff : 0.0);
}

// Finish time of the last job when `threads` threads take the jobs (each
// group's `tiles` tiles, group by group) in order as they become free, as
// RunPlan's threads do.  A tile may start one step after the tile before it
// has started, the first tile of a group once the group before is as many
// steps ahead as it has sweeps and the group that used its buffer is done; a
// tile cannot end before the one it follows has ended and it has done its
// last steps.  A group of n sweeps takes rows + n steps, each lane a row
// behind the one before.
double PlanTime(const Costs& costs, int Wall, int Ceil, int sweeps, int threads, int groups, int tiles) {
  const int rows = Ceil - 1;
  const bool threaded = threads > 1;
  const int buffers = GroupBuffers(threads, groups);
  std::vector<double> free_at(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) free_at[std::size_t(i)] = costs.thread_start * i;
  const std::size_t jobs = static_cast<std::size_t>(groups) * static_cast<std::size_t>(tiles);
  std::vector<double> start(jobs), finish(jobs);
  double last = 0;
  for (int group = 0; group < groups; ++group) {
    const int group_sweeps = GroupSweeps(sweeps, groups, group);
    const double step_time = StepTime(costs, Wall, VectorsFor(group_sweeps), threaded, tiles);
    for (int tile = 0; tile < tiles; ++tile) {
      const std::size_t job = std::size_t(group) * tiles + tile;
      auto free_thread = std::min_element(free_at.begin(), free_at.end());
      double start_at = *free_thread, finish_at = 0;  // the earliest each may be
      if (tile > 0) {
        start_at = std::max(start_at, start[job - 1] + step_time);
        finish_at = finish[job - 1] + step_time;
      } else if (group > 0) {
        const int sweeps_before = GroupSweeps(sweeps, groups, group - 1);
        const double step_time_before = StepTime(costs, Wall, VectorsFor(sweeps_before), threaded, tiles);
        start_at = std::max(start_at, start[job - 1] + double(sweeps_before) * step_time_before);
        finish_at = finish[job - 1] + double(group_sweeps) * step_time;
        if (group >= buffers) start_at = std::max(start_at, finish[std::size_t(group - buffers) * tiles + tiles - 1]);
      }
      start[job] = start_at;
      finish[job] = std::max(finish_at, start_at + double(rows + group_sweeps) * step_time);
      *free_thread = finish[job];
      last = std::max(last, finish[job]);
    }
  }
  return last;
}

}  // namespace

Kernel BestKernel() {
  if (HaveAvx512Kernel()) return Kernel::Avx512;
  if (HaveAvx2Kernel()) return Kernel::Avx2;
  return Kernel::Portable;
}

int MaxVectors(Kernel k) { return k == Kernel::Avx512 ? kMaxVectorsWide : kMaxVectors; }

const char* KernelName(Kernel k) {
  switch (k) {
    case Kernel::Avx512: return "avx512";
    case Kernel::Avx2: return "avx2";
    case Kernel::Portable: break;
  }
  return "portable";
}

Plan PlanSweeps(int Wall, int Ceil, int sweeps, int threads, int max_threads, Kernel kernel) {
  Plan best{.kernel = kernel};
  if (sweeps <= 0 || Wall < 2 || Ceil < 2) {
    best.reference = true;
    return best;
  }
  const Costs costs = CostsFor(kernel);
  const int most_vectors = MaxVectors(kernel);
  const int step_vectors = KernelVectors(kernel, 1);  // eight lanes a vector for AVX-512
  const int min_groups = FewestGroups(sweeps, kernel);
  const int fewest_threads = threads > 0 ? threads : 1;
  const int most_threads = threads > 0 ? threads : std::max(1, max_threads);
  double best_time = -1;
  for (int thread_count = fewest_threads; thread_count <= most_threads; ++thread_count) {
    for (int tiles = 1; tiles <= std::min(thread_count, MostTiles(Wall)); ++tiles) {
      const int slots = std::max(1, thread_count / tiles);  // groups under way at once
      // Widths of a power of two registers only: the others measure slower
      // per lane than the next power of two (the kernel's loads and stores
      // of a block then split unevenly), so they never pay.
      for (int vectors = step_vectors; vectors <= most_vectors; vectors *= 2) {
        const int lanes = vectors * kLanesPerVector;
        int groups = (sweeps + lanes - 1) / lanes;
        // Either the fewest groups of this width, or as many more as make
        // every slot's share equal.
        for (const bool balance : {false, true}) {
          if (balance) {
            const int balanced = (groups + slots - 1) / slots * slots;
            if (balanced == groups || balanced > sweeps) break;
            const int width = KernelVectors(kernel, VectorsFor((sweeps + balanced - 1) / balanced));
            if ((width & (width - 1)) != 0) break;  // see above
            groups = balanced;
          }
          if (groups < min_groups) continue;
          const int used = std::min(thread_count, groups * tiles);
          if (threads == 0 && used < thread_count) continue;  // the smaller count is tried on its own
          // A little extra for every thread, so that of two plans about as
          // fast the one with fewer threads wins.
          const double time = PlanTime(costs, Wall, Ceil, sweeps, used, groups, tiles) * (1.0 + 0.01 * (used - 1));
          if (best_time < 0 || time < best_time) {
            best_time = time;
            best = Plan{.kernel = kernel, .threads = used, .groups = groups, .tiles = tiles};
          }
        }
      }
    }
  }
  if (threads == 0) {
    const double reference = costs.reference_cell * double(sweeps) * double(Ceil - 1) * double(Wall);
    if (reference <= best_time) best.reference = true;
  }
  return best;
}

}  // namespace coilfreq::sweep
