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

#include "core/conversion.h"
#include "evaluation/evaluate_pass.h"
#include "evaluation/gauss_charge.h"
#include "evaluation/gauss_sphere.h"
#include "grid/rasterize.h"
#include "output/field_maps.h"
#include "output/output_format.h"
#include "run/main_sequence.h"
#include "solver/relax_sweeps.h"
#include "tests/typical_coil.h"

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
};

Run MakeRun(float Acc) {
  Run r;
  CoilParameters& c = r.c;
  c = testing::TypicalCoil<E>();
  c.Acc = Acc;
  c.AcF = E::FirstScale(c.Acc, c.Ceil, c.Wall);
  c = ConvertedCopy(c);
  r.sphere = PlaceGaussSphere(c);
  r.grid = *AllocateFieldGrid(c.Wall, c.Ceil);
  RasterizeElectrodes<E>(r.grid, c);
  MarkGaussCircle<E>(r.grid, r.sphere.g0, r.sphere.y_zero);
  // Start from a field a few passes on, as most passes of a run do.
  for (int i = 0; i < 3; ++i) RelaxSweeps(r.grid, c, r.s);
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

void PassFast(benchmark::State& state) {
  Run& r = TheRun();
  QuietConsole con;
  for (auto _ : state) {
    RelaxSweeps(r.grid, r.c, r.s);
    EvaluateAndReport(r);
    WriteFieldMaps<E>(con, r.grid, r.c);
  }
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

// The parts of the fast pass on their own.
void MapsFast(benchmark::State& state) {
  Run& r = TheRun();
  QuietConsole con;
  for (auto _ : state) WriteFieldMaps<E>(con, r.grid, r.c);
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
// the run's end (against MapsFast, the maps alone).
void MapsFastThenSynced(benchmark::State& state) {
  Run& r = TheRun();
  QuietConsole con;
  std::string error;
  for (auto _ : state) {
    WriteFieldMaps<E>(con, r.grid, r.c);
    SyncFiles({F::kGeometryDump, F::kPotentialMap, F::kGradientMap}, &error);
  }
}
void Charge(benchmark::State& state) {
  Run& r = TheRun();
  for (auto _ : state) benchmark::DoNotOptimize(GaussCharge<E>(r.grid, r.c, r.sphere));
}

BENCHMARK(PassFast)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(PassPlain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(MapsFast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MapsStraightforward)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MapsFastThenSynced)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordDurable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordBuffered)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Charge)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace coilfreq

BENCHMARK_MAIN();
