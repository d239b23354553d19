// Cell updates per second of the plain and the scheduled relaxation sweep.
//
// The room is the usual one, ceiling 96 by walls 60, at array sizes 200, 1000
// and 2000 (Wall = Acc * sqrt(60/96) cells, Ceil = Acc * sqrt(96/60)), with a
// held secondary column on the axis, a primary ring, a toroid, a strike rail
// and the Gauss circle marks, and a smooth starting field.  The scheduled
// sweep runs whole passes (1000 sweeps, as the program does) on 1, 2, 4, 8
// and 15 threads and as the program chooses (every thread the process may
// use, tuned); the plain sweep runs a few sweeps an iteration, its rate does
// not depend on how many.  At the end the ratios to the plain sweep and the
// rates by thread count are printed, and the fit of the planner's costs
// (solver/sweep_plan.cpp) from the "fit" benchmarks.
//
//   build/bench/sweep_bench [--benchmark_repetitions=3] [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/available_threads.h"
#include "grid/field_grid.h"
#include "solver/relax_sweeps.h"
#include "solver/relax_sweeps_kernel.h"
#include "solver/sweep_plan.h"

namespace coilfreq {
namespace {

struct Room {
  FieldGrid grid;
  int Wall = 0;
  int Ceil = 0;
  double UpdatesPerSweep() const { return double(Wall - 1) * double(Ceil - 1) + double(Ceil - 1); }
};

Room MakeRoom(int Acc) {
  Room r;
  r.Wall = int(std::lround(Acc * std::sqrt(60.0 / 96.0)));
  r.Ceil = int(std::lround(Acc * std::sqrt(96.0 / 60.0)));
  r.grid = *AllocateFieldGrid(float(r.Wall), float(r.Ceil));
  FieldGrid& g = r.grid;
  const double cells_per_inch = double(r.Ceil) / 96.0;
  auto cells = [&](double inches) { return int(std::lround(inches * cells_per_inch)); };
  const double pi = 3.14159265358979;
  // A field part of the way to the solution: no cell starts at exactly 0.
  for (int y = 1; y < r.Ceil; ++y)
    for (int x = 0; x < r.Wall; ++x)
      g.A(x, y) = float(0.5 * (1.0 - double(x) / r.Wall) * std::sin(pi * y / r.Ceil));
  auto hold = [&](int x, int y, float v) {
    if (x < 0 || y < 1 || x >= r.Wall || y >= r.Ceil) return;
    g.A(x, y) = v;
    g.P(x, y) = 1;
  };
  // Secondary: 6 in across, from 30 in to 60 in, rising linearly to 1 V.
  const int sb = cells(30), st = cells(60), sr = cells(3);
  for (int y = sb; y <= st; ++y)
    for (int x = 0; x <= sr; ++x) hold(x, y, float(double(y - sb) / double(st - sb)));
  // Primary: a flat ring at 28 in, radius 5 in to 15 in, grounded.
  for (int x = cells(5); x <= cells(15); ++x) hold(x, cells(28), 0.0f);
  // Strike rail: one cell ring at 31 in, radius 17 in.
  hold(cells(17), cells(31), 0.0f);
  // Toroid at 64 in: 8 in from the axis, 3 in tube radius, at the top voltage.
  const int tx = cells(8), ty = cells(64), tr = cells(3);
  for (int y = ty - tr; y <= ty + tr; ++y)
    for (int x = tx - tr; x <= tx + tr; ++x)
      if ((x - tx) * (x - tx) + (y - ty) * (y - ty) <= tr * tr) hold(x, y, 1.0f);
  for (int y = st; y <= ty; ++y) hold(0, y, 1.0f);
  // Gauss circle: radius 30 in round the point 48 in up the axis.
  const int gy = cells(48), gr = cells(30);
  for (double a = -pi / 2; a <= pi / 2; a += 0.5 / std::max(1, gr)) {
    const int x = int(std::lround(gr * std::cos(a))), y = gy + int(std::lround(gr * std::sin(a)));
    if (x >= 0 && y >= 1 && x < r.Wall && y < r.Ceil) g.P(x, y) = -1;
  }
  return r;
}

Room& CachedRoom(int Acc) {
  static std::map<int, Room> rooms;
  auto it = rooms.find(Acc);
  if (it == rooms.end()) it = rooms.emplace(Acc, MakeRoom(Acc)).first;
  return it->second;
}

// Sweeps an iteration of the plain sweep: about 40 ms of work.
int ReferenceSweeps(const Room& r) {
  return std::max(1, int(40e-3 / (11e-9 * r.UpdatesPerSweep())));
}

void SweepReference(benchmark::State& state, int Acc) {
  Room& r = CachedRoom(Acc);
  const int sweeps = ReferenceSweeps(r);
  for (auto _ : state) RelaxSweepsReference(r.grid, r.Wall, r.Ceil, sweeps);
  state.counters["upd/s"] = benchmark::Counter(r.UpdatesPerSweep() * sweeps, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["sweeps"] = sweeps;
}

void SweepFast(benchmark::State& state, int Acc, int threads) {
  Room& r = CachedRoom(Acc);
  const int sweeps = 1000;
  SweepScheduler scheduler(threads);
  // The first passes of a run try the thread counts worth trying (at most
  // four); the rate measured is the one the rest of the run gets.
  if (threads == 0)
    for (int i = 0; i < 4; ++i) scheduler.Sweep(r.grid, r.Wall, r.Ceil, sweeps);
  for (auto _ : state) scheduler.Sweep(r.grid, r.Wall, r.Ceil, sweeps);
  state.counters["upd/s"] = benchmark::Counter(r.UpdatesPerSweep() * sweeps, benchmark::Counter::kIsIterationInvariantRate);
  const sweep::Plan plan = scheduler.LastPlan();
  state.counters["threads"] = plan.reference ? 1 : plan.threads;
  state.counters["groups"] = plan.reference ? 0 : plan.groups;
  state.counters["tiles"] = plan.reference ? 0 : plan.tiles;
}

constexpr int kThreadCounts[] = {1, 2, 4, 8, 15};

// The cost model's fit (solver/sweep_plan.cpp): one thread, groups of exactly
// `vectors` vectors, nanoseconds per column of a step.
void FitStep(benchmark::State& state, int vectors, sweep::Kernel kernel) {
  Room& r = CachedRoom(1000);
  const int groups = 2, sweeps = groups * vectors * sweep::kLanesPerVector;
  const sweep::Plan plan{.kernel = kernel, .threads = 1, .groups = groups};
  for (auto _ : state) sweep::RunPlan(r.grid, r.Wall, r.Ceil, sweeps, plan);
  const int n = sweeps / groups;
  // A step walks Wall + L blocks (the lanes trail one column each), R + n steps a group.
  const double column_steps =
      double(groups) * double(r.Ceil - 1 + n) * double(r.Wall + vectors * sweep::kLanesPerVector);
  state.counters["ns/col"] =
      benchmark::Counter(column_steps * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Keeps each benchmark's best rate for the summary (with repetitions, the
// run least disturbed by whatever else the machine is doing).
class Collector : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> rate;
  std::map<std::string, double> column_ns;  // fit/<kernel>/<vectors>: least over repetitions
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto ns = run.counters.find("ns/col");
      if (ns != run.counters.end() && run.run_type == Run::RT_Iteration) {
        auto [at, fresh] = column_ns.emplace(run.run_name.function_name, ns->second.value);
        if (!fresh) at->second = std::min(at->second, ns->second.value);
      }
      auto it = run.counters.find("upd/s");
      if (it != run.counters.end() && run.run_type == Run::RT_Iteration)
        rate[run.run_name.function_name] = std::max(rate[run.run_name.function_name], it->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace
}  // namespace coilfreq

int main(int argc, char** argv) {
  using namespace coilfreq;
  const int sizes[] = {200, 1000, 2000};
  for (int Acc : sizes) {
    const std::string n = std::to_string(Acc);
    benchmark::RegisterBenchmark(("sweep/reference/" + n).c_str(), SweepReference, Acc)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("sweep/fast_1_thread/" + n).c_str(), SweepFast, Acc, 1)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("sweep/fast_all_threads/" + n).c_str(), SweepFast, Acc, 0)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    // Fixed thread counts, the scaling of the pipeline.
    for (int threads : kThreadCounts)
      if (threads > 1 && threads <= AvailableThreads())
        benchmark::RegisterBenchmark(("sweep/fast_threads_" + std::to_string(threads) + "/" + n).c_str(), SweepFast,
                                     Acc, threads)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  for (sweep::Kernel kernel : {sweep::Kernel::Portable, sweep::Kernel::Avx2, sweep::Kernel::Avx512}) {
    if (kernel > sweep::BestKernel()) continue;
    // The eight-lane kernel takes its vectors in pairs.
    for (int v = kernel == sweep::Kernel::Avx512 ? 2 : 1; v <= sweep::MaxVectors(kernel); v += kernel == sweep::Kernel::Avx512 ? 2 : 1)
      benchmark::RegisterBenchmark(("fit/" + std::string(sweep::KernelName(kernel)) + "/" + std::to_string(v)).c_str(),
                                   FitStep, v, kernel)
          ->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  std::printf("\nCell updates per second (millions), %d threads available\n", AvailableThreads());
  std::printf("%6s %7s %5s %10s %10s %10s %8s %8s\n", "size", "Wall", "Ceil", "reference", "fast 1 th",
              "fast all", "1 th x", "all x");
  for (int Acc : sizes) {
    const std::string n = std::to_string(Acc);
    auto get = [&](const std::string& name) {
      auto it = collector.rate.find("sweep/" + name + "/" + n);
      return it == collector.rate.end() ? 0.0 : it->second;
    };
    const double ref = get("reference"), one = get("fast_1_thread"), all = get("fast_all_threads");
    if (ref == 0 && one == 0 && all == 0) continue;
    const Room& r = CachedRoom(Acc);
    std::printf("%6d %7d %5d %10.1f %10.1f %10.1f %8.1f %8.1f\n", Acc, r.Wall, r.Ceil, ref / 1e6, one / 1e6,
                all / 1e6, ref > 0 ? one / ref : 0.0, ref > 0 ? all / ref : 0.0);
  }
  std::printf("\nCell updates per second (millions) with a fixed number of threads\n%6s", "size");
  for (int threads : kThreadCounts) std::printf(" %9d", threads);
  std::printf("\n");
  for (int Acc : sizes) {
    std::printf("%6d", Acc);
    for (int threads : kThreadCounts) {
      const std::string name = threads == 1 ? "fast_1_thread" : "fast_threads_" + std::to_string(threads);
      auto it = collector.rate.find("sweep/" + name + "/" + std::to_string(Acc));
      std::printf(" %9.1f", it == collector.rate.end() ? 0.0 : it->second / 1e6);
    }
    std::printf("\n");
  }
  // The least-squares line of the step's time per column against vectors.
  for (const char* kernel : {"portable", "avx2", "avx512"}) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int v = 1; v <= sweep::kMaxVectorsWide; ++v) {
      auto it = collector.column_ns.find("fit/" + std::string(kernel) + "/" + std::to_string(v));
      if (it == collector.column_ns.end()) continue;
      n += 1, sx += v, sy += it->second, sxx += double(v) * v, sxy += v * it->second;
    }
    if (n < 2) continue;
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx), intercept = (sy - slope * sx) / n;
    std::printf("\n%s kernel, ns per column of a step: %.2f + %.2f per vector "
                "(chain_column + step_column, vector_column)\n", kernel, intercept, slope);
  }
  return 0;
}
