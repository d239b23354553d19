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

int GroupSweeps(int sweeps, int groups, int g) {
  return sweeps / groups + (g < sweeps % groups ? 1 : 0);
}
int VectorsFor(int n) { return (n + kLanesPerVector - 1) / kLanesPerVector; }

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
double StepTime(const Costs& c, int Wall, int vectors, bool threaded, int tiles) {
  const double blocks = double(Wall) + double(vectors) * kLanesPerVector;
  return (blocks * (c.chain_column + vectors * c.vector_column) + blocks * c.step_column) / tiles + c.step +
         (threaded ? c.handoff + double(Wall) * c.handoff_column / tiles : 0.0) + (tiles > 1 ? c.handoff : 0.0);
}

// Finish time of the last job when `threads` threads take the jobs (each
// group's `tiles` tiles, group by group) in order as they become free, as
// RunPlan's threads do.  A tile may start one step after the tile before it
// has started, the first tile of a group once the group before is n steps
// ahead and the group that used its buffer is done; a tile cannot end before
// the one it follows has ended and it has done its last steps.
double PlanTime(const Costs& c, int Wall, int Ceil, int sweeps, int threads, int groups, int tiles) {
  const int R = Ceil - 1;
  const int buffers = threads > 1 ? std::min(groups, threads + 1) : 1;
  std::vector<double> free_at(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) free_at[std::size_t(i)] = c.thread_start * i;
  const std::size_t jobs = static_cast<std::size_t>(groups) * static_cast<std::size_t>(tiles);
  std::vector<double> start(jobs), finish(jobs);
  double last = 0;
  for (int g = 0; g < groups; ++g) {
    const int n = GroupSweeps(sweeps, groups, g);
    const double tau = StepTime(c, Wall, VectorsFor(n), threads > 1, tiles);
    for (int k = 0; k < tiles; ++k) {
      const std::size_t j = std::size_t(g) * tiles + k;
      auto thread = std::min_element(free_at.begin(), free_at.end());
      double s = *thread, f = 0;
      if (k > 0) {
        s = std::max(s, start[j - 1] + tau);
        f = finish[j - 1] + tau;
      } else if (g > 0) {
        const int np = GroupSweeps(sweeps, groups, g - 1);
        const double taup = StepTime(c, Wall, VectorsFor(np), threads > 1, tiles);
        s = std::max(s, start[j - 1] + double(np) * taup);
        f = finish[j - 1] + double(n) * tau;
        if (g >= buffers) s = std::max(s, finish[std::size_t(g - buffers) * tiles + tiles - 1]);
      }
      start[j] = s;
      finish[j] = std::max(f, s + double(R + n) * tau);
      *thread = finish[j];
      last = std::max(last, finish[j]);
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
  Plan best{false, kernel, 1, 1};
  if (sweeps <= 0 || Wall < 2 || Ceil < 2) {
    best.reference = true;
    return best;
  }
  const Costs c = CostsFor(kernel);
  const int most_vectors = MaxVectors(kernel);
  const int step_vectors = kernel == Kernel::Avx512 ? 2 : 1;  // eight lanes a vector
  const int min_groups = (sweeps + most_vectors * kLanesPerVector - 1) / (most_vectors * kLanesPerVector);
  const int lo_threads = threads > 0 ? threads : 1;
  const int hi_threads = threads > 0 ? threads : std::max(1, max_threads);
  double best_time = -1;
  // As RunPlan: tiles of at least kMostLanes columns.
  const int most_tiles = std::max(1, Wall / kMostLanes);
  for (int T = lo_threads; T <= hi_threads; ++T) {
    for (int K = 1; K <= std::min(T, most_tiles); ++K) {
      const int slots = std::max(1, T / K);
      // Widths of a power of two registers only: the others measure slower
      // per lane than the next power of two (the kernel's loads and stores
      // of a block then split unevenly), so they never pay.
      for (int v = step_vectors; v <= most_vectors; v *= 2) {
        const int lanes = v * kLanesPerVector;
        int G = (sweeps + lanes - 1) / lanes;
        // Either the fewest groups of this width, or as many more as make
        // every slot's share equal.
        for (const bool balance : {false, true}) {
          if (balance) {
            const int balanced = (G + slots - 1) / slots * slots;
            if (balanced == G || balanced > sweeps) break;
            int width = VectorsFor((sweeps + balanced - 1) / balanced);
            width += width % step_vectors;
            if ((width & (width - 1)) != 0) break;  // see above
            G = balanced;
          }
          if (G < min_groups) continue;
          const int used = std::min(T, G * K);
          if (threads == 0 && used < T) continue;  // the smaller count is tried on its own
          // A little extra for every thread, so that of two plans about as
          // fast the one with fewer threads wins.
          const double time = PlanTime(c, Wall, Ceil, sweeps, used, G, K) * (1.0 + 0.01 * (used - 1));
          if (best_time < 0 || time < best_time) {
            best_time = time;
            best = Plan{false, kernel, used, G, K};
          }
        }
      }
    }
  }
  if (threads == 0) {
    const double reference = c.reference_cell * double(sweeps) * double(Ceil - 1) * double(Wall);
    if (reference <= best_time) best.reference = true;
  }
  return best;
}

}  // namespace coilfreq::sweep
