// Choosing a plan for the scheduled sweep from a model of its time.
//
// How the cost table was fitted, and how to refit it.  A step of a group
// walks the row once, so its time is linear in the columns and in the
// vectors of the group: per column chain_column + step_column + vectors *
// vector_column, plus `step` for the set-up.  `sweep_bench
// --benchmark_filter=fit` times one thread's groups of exactly 1 to 8 vectors
// on the room of array size 1000 and prints, for each kernel, the
// least-squares line of nanoseconds per column of a step against vectors:
// its intercept is chain_column + step_column (step_column, the buffer fills
// and write-back, was taken as about a tenth of it), its slope vector_column.
// The hand-off costs (handoff, handoff_column) are what a two-thread
// pipeline takes per step beyond one thread's step, thread_start the time to
// a new thread's first step, and reference_cell the plain sweep's time per
// update (the "reference" rate of the same benchmark).  Refit after a change
// of kernel or on a processor of another kind: run the benchmark on a quiet
// machine, put the figures in CostsFor, and check with `sweep_bench` that the
// plans chosen (its "threads" and "groups" columns) are as fast as the best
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
    case Kernel::Avx512: return {10.5, 0.9, 1.5, 40.0, 500.0, 0.5, 50000.0, 11.0};
    case Kernel::Avx2: return {12.0, 1.4, 1.5, 40.0, 500.0, 0.5, 50000.0, 11.0};
    case Kernel::Portable: break;
  }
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
  for (int T = lo_threads; T <= hi_threads; ++T) {
    for (int v = step_vectors; v <= most_vectors; v += step_vectors) {
      const int lanes = v * kLanesPerVector;
      int G = (sweeps + lanes - 1) / lanes;
      // Either the fewest groups of this width, or as many more as make
      // every thread's share equal.
      for (const bool balance : {false, true}) {
        if (balance) {
          const int balanced = (G + T - 1) / T * T;
          if (balanced == G || balanced > sweeps) break;
          G = balanced;
        }
        if (G < min_groups) continue;
        const int used = std::min(T, G);
        if (threads == 0 && used < T) continue;  // the smaller count is tried on its own
        // A little extra for every thread, so that of two plans about as
        // fast the one with fewer threads wins.
        const double time = PlanTime(c, Wall, Ceil, sweeps, used, G) * (1.0 + 0.01 * (used - 1));
        if (best_time < 0 || time < best_time) {
          best_time = time;
          best = Plan{false, kernel, used, G};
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
