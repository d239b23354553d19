// Time of one whole pass at array size 1000 for the usual coil (inches,
// terminated, ceiling 96, walls 60): 1000 sweeps, the charge, the figures,
// the pass line and its record (synced to the disk), and both field maps.  The fast pass is the
// program's; the plain pass uses the plain sweep and writes the maps value by
// value with fprintf, the straightforward way.  Run in a scratch directory:
// it writes the run report and the maps there.
//
//   cd $(mktemp -d) && /path/to/build/bench/pass_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/example_coil.h"
#include "core/conversion.h"
#include "evaluation/evaluate_pass.h"
#include "evaluation/gauss_charge.h"
#include "evaluation/gauss_sphere.h"
#include "grid/rasterize.h"
#include "output/field_map_writer.h"
#include "output/field_maps.h"
#include "output/output_format.h"
#include "run/main_sequence.h"
#include "solver/relax_sweeps.h"

namespace coilfreq {
namespace {

using E = StandardEdition;
using F = OutputFormat<E>;

struct QuietConsole {
  static constexpr int kConsoleWidth = 0;
  void PassLine(const std::string&) {}
  void Warn(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
  int Fail(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
  }
};

struct Run {
  CoilParameters c;
  GaussSphere sphere;
  FieldGrid grid;
  RunState<E> s;
  SweepScheduler scheduler;
};

Run MakeRun(float Acc) {
  Run r;
  CoilParameters& c = r.c;
  c = ConvertedCopy(bench::ExampleCoil(Acc));
  r.sphere = PlaceGaussSphere(c);
  r.grid = *AllocateFieldGrid(c.Wall, c.Ceil);
  RasterizeElectrodes<E>(r.grid, c);
  MarkGaussCircle<E>(r.grid, {r.sphere.g0, r.sphere.y_zero}, GroundedCellsOf(c));
  // Start from a field a few passes on, as most passes of a run do.
  for (int i = 0; i < 3; ++i) RelaxSweeps(r.scheduler, r.grid, c, r.s);
  TextFile::Create(F::kRunReport).Close();
  return r;
}

Run& TheRun() {
  static Run r = MakeRun(1000);
  return r;
}

// The evaluation and the record, shared by both passes.
void EvaluateAndReport(Run& r) {
  QuietConsole con;
  const double Qt = GaussCharge<E>(r.grid, r.c, r.sphere);
  const PassFigures f = EvaluatePass<E>(Qt, r.c, r.s.Cap1);
  std::string error;
  ReportPass<E>(con, r.s.count, f, &error);
  r.s.Cap1 = f.Cap;
  benchmark::DoNotOptimize(f);
}

void CheckMaps(const FieldMapWriter<E>::Outcome& o) {
  if (!o.potential_error.empty()) std::fprintf(stderr, "%s\n", o.potential_error.c_str());
  if (!o.gradient_error.empty()) std::fprintf(stderr, "%s\n", o.gradient_error.c_str());
}

// The maps written value by value through stdio.
void WriteMapsStraightforwardly(const FieldGrid& g, int Wall, int Ceil, double AcF) {
  std::FILE* vo = std::fopen(F::kPotentialMap, "wb");
  for (int y = Ceil; y >= 0; --y) {
    for (int x = Wall; x >= 0; --x) std::fprintf(vo, "%lf ", double(g.A(x, y)));
    for (int x = 1; x <= Wall; ++x) std::fprintf(vo, "%lf ", double(g.A(x, y)));
    std::fputs("\r\n", vo);
  }
  std::fclose(vo);
  std::FILE* so = std::fopen(F::kGradientMap, "wb");
  for (int y = Ceil - 1; y >= 1; --y) {
    for (int x = Wall - 1; x >= 1; --x) std::fprintf(so, "%lf ", AcF * double(GradientStrength(g, x, y)));
    for (int x = 1; x <= Wall - 1; ++x) std::fprintf(so, "%lf ", AcF * double(GradientStrength(g, x, y)));
    std::fputs("\r\n", so);
  }
  std::fclose(so);
}

// The program's pass, as the pass loop runs it: the sweeps (the maps of the
// pass before written meanwhile), the evaluation and the record, the maps
// begun.
void PassFast(benchmark::State& state) {
  Run& r = TheRun();
  FieldMapWriter<E> maps;
  for (auto _ : state) {
    RelaxSweeps(r.scheduler, r.grid, r.c, r.s);
    CheckMaps(maps.Finish());
    EvaluateAndReport(r);
    maps.Begin(r.grid, int(r.c.Wall), int(r.c.Ceil), r.c.AcF);
  }
  CheckMaps(maps.Finish());
}

void PassPlain(benchmark::State& state) {
  Run& r = TheRun();
  for (auto _ : state) {
    RelaxSweepsReference(r.grid, int(r.c.Wall), int(r.c.Ceil), RunState<E>::CountInc);
    r.s.count += RunState<E>::CountInc;
    EvaluateAndReport(r);
    WriteMapsStraightforwardly(r.grid, int(r.c.Wall), int(r.c.Ceil), r.c.AcF);
  }
}

// The parts of the fast pass on their own.  MapsFast is what the maps cost
// a pass: waiting for the pass before's maps after the sweeps, and beginning
// this pass's (the copy of the grid); the sweeps in between are not timed.
// MapsWhole is the time from beginning both maps to their being whole, with
// nothing else running.
void MapsFast(benchmark::State& state) {
  Run& r = TheRun();
  FieldMapWriter<E> maps;
  for (auto _ : state) {
    CheckMaps(maps.Finish());
    maps.Begin(r.grid, int(r.c.Wall), int(r.c.Ceil), r.c.AcF);
    state.PauseTiming();
    RelaxSweeps(r.scheduler, r.grid, r.c, r.s);
    state.ResumeTiming();
  }
  CheckMaps(maps.Finish());
}
void MapsWhole(benchmark::State& state) {
  Run& r = TheRun();
  FieldMapWriter<E> maps;
  for (auto _ : state) {
    maps.Begin(r.grid, int(r.c.Wall), int(r.c.Ceil), r.c.AcF);
    CheckMaps(maps.Finish());
  }
}
void MapsStraightforward(benchmark::State& state) {
  Run& r = TheRun();
  for (auto _ : state) WriteMapsStraightforwardly(r.grid, int(r.c.Wall), int(r.c.Ceil), r.c.AcF);
}
// The record as the program appends it, on the disk before the next pass
// (fdatasync), against the same append left to the system's write-back.
void RecordDurable(benchmark::State& state) {
  Run& r = TheRun();
  for (auto _ : state) EvaluateAndReport(r);
}
void RecordBuffered(benchmark::State& state) {
  Run& r = TheRun();
  for (auto _ : state) {
    const double Qt = GaussCharge<E>(r.grid, r.c, r.sphere);
    const PassFigures f = EvaluatePass<E>(Qt, r.c, r.s.Cap1);
    TextFile file = TextFile::Append(F::kRunReport, Sync::Buffered);
    file.Write(F::PassLine(r.s.count, f, 0, F::kFileLineEnd));
    file.Close();
    r.s.Cap1 = f.Cap;
  }
}
// Once a run: both maps written, then the dump and the maps synced, as at
// the run's end (against MapsWhole, the maps alone).
void MapsWholeThenSynced(benchmark::State& state) {
  Run& r = TheRun();
  FieldMapWriter<E> maps;
  std::string error;
  for (auto _ : state) {
    maps.Begin(r.grid, int(r.c.Wall), int(r.c.Ceil), r.c.AcF);
    CheckMaps(maps.Finish());
    SyncFiles({F::kGeometryDump, F::kPotentialMap, F::kGradientMap}, &error);
  }
}
void Sweeps(benchmark::State& state) {
  Run& r = TheRun();
  for (auto _ : state) RelaxSweeps(r.scheduler, r.grid, r.c, r.s);
}
void Charge(benchmark::State& state) {
  Run& r = TheRun();
  for (auto _ : state) benchmark::DoNotOptimize(GaussCharge<E>(r.grid, r.c, r.sphere));
}

BENCHMARK(PassFast)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(PassPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(MapsFast)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(MapsWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MapsStraightforward)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MapsWholeThenSynced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordDurable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordBuffered)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sweeps)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(Charge)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace coilfreq

BENCHMARK_MAIN();
