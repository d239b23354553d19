// A run killed at any moment, above all while its maps are being written,
// leaves files a program writing everything in place and in order could have
// left: the header and whole records 1 .. n; maps that are whole and of pass
// n or n - 1, the potential map never older than the gradient map (it is
// written first).  The maps of each pass are worked out here with the same
// library, pass by pass, and the records tell which pass the run had reached.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/conversion.h"
#include "evaluation/evaluate_pass.h"
#include "evaluation/gauss_charge.h"
#include "evaluation/gauss_sphere.h"
#include "grid/rasterize.h"
#include "output/field_maps.h"
#include "output/output_format.h"
#include "solver/relax_sweeps.h"
#include "solver/secondary_correction.h"
#include "tests/background_program.h"
#include "tests/program_runner.h"
#include "tests/run_report.h"
#include "tests/temp_dir.h"
#include "tests/typical_coil.h"

namespace coilfreq::testing {
namespace {

namespace fs = std::filesystem;
using E = StandardEdition;
using F = OutputFormat<E>;

// Large enough for the maps to be written while the next pass sweeps.
constexpr int kArraySize = 400;
const std::string kInput = std::to_string(kArraySize) + " 3 2 96 60 20 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1 1\nx\n";

// Each pass's record and maps, as the program makes them.
struct Pass {
  std::string record;
  std::size_t potential, gradient;  // hashes of the maps' texts
};

// True while a new text of the file `name` is being written beside it (its
// temporary file, named from it and ending in ".partial", is there).
bool BeingWritten(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string e = entry.path().filename().string();
    if (e.size() > name.size() && e.compare(0, name.size() + 1, name + ".") == 0 && e.ends_with(".partial"))
      return true;
  }
  return false;
}

class KilledDuringMaps : public InTempDir {
 protected:
  std::vector<Pass> WorkOutPasses(int passes) {
    CoilParameters c = TypicalCoil<E>();
    c.Acc = kArraySize;
    c.AcF = E::FirstScale(c.Acc, c.Ceil, c.Wall);
    c = ConvertedCopy(c);
    const GaussSphere sphere = PlaceGaussSphere(c);
    FieldGrid g = *AllocateFieldGrid(c.Wall, c.Ceil);
    RasterizeElectrodes<E>(g, c);
    MarkGaussCircle<E>(g, {sphere.g0, sphere.y_zero}, GroundedCellsOf(c));
    RunState<E> s;
    SweepScheduler scheduler;
    std::vector<Pass> out;
    const std::hash<std::string> hash;
    for (int k = 0; k < passes; ++k) {
      RelaxSweeps(scheduler, g, c, s);
      CorrectSecondaryVoltage(g, c, s, [] {});
      const PassFigures f = EvaluatePass<E>(double(GaussCharge<E>(g, c, sphere)), c, s.Cap1);
      s.Erp = f.Erp;
      ++s.passes;
      s.Cap1 = f.Cap;
      std::string error;
      EXPECT_TRUE(WritePotentialMap<E>(g, int(c.Wall), int(c.Ceil), 0, &error)) << error;
      EXPECT_TRUE(WriteGradientMap<E>(g, int(c.Wall), int(c.Ceil), c.AcF, 0, &error)) << error;
      out.push_back({F::PassLine(s.count, f, 0, F::kFileLineEnd), hash(Slurp(F::kPotentialMap)),
                     hash(Slurp(F::kGradientMap))});
    }
    return out;
  }
};

TEST_F(KilledDuringMaps, LeavesOnlyStatesOfTheInOrderProgram) {
  const std::vector<Pass> passes = WorkOutPasses(40);
  const std::hash<std::string> hash;
  std::mt19937 rng(20261224);
  for (int round = 0; round < 12; ++round) {
    const fs::path dir = FreshDirectory("killed-" + std::to_string(round));
    BackgroundProgram run(COILFREQ_BIN, kInput, dir);
    // Half the rounds kill as soon as a map is being written (its temporary
    // file is there), the others at a random moment of a pass.
    const int records_first = 1 + round % 4;
    auto records_seen = [&] {
      std::string header;
      std::vector<std::string> records;
      SplitReport(ReadFile(dir / "output.txt"), &header, &records);
      return records.size();
    };
    ASSERT_TRUE(run.WaitFor([&] { return records_seen() >= std::size_t(records_first); })) << run.Err();
    if (round % 2 == 0) {
      const std::string map = round % 4 == 0 ? "voutput.xls" : "soutput.xls";
      ASSERT_TRUE(run.WaitFor([&] { return BeingWritten(dir, map); })) << map;
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(rng)));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(rng)));
    }
    run.Signal(round % 3 == 0 ? SIGINT : SIGKILL);
    run.Wait();
    EXPECT_EQ(run.Err(), "");

    std::string header;
    std::vector<std::string> records;
    ASSERT_TRUE(SplitReport(ReadFile(dir / "output.txt"), &header, &records)) << "a half record";
    const std::size_t n = records.size();
    ASSERT_GE(n, 1u);
    ASSERT_LE(n, passes.size()) << "more passes than worked out";
    for (std::size_t k = 0; k < n; ++k) ASSERT_EQ(records[k], passes[k].record) << "record " << k + 1;
    // Which pass each map is of: n or n - 1 (0: none yet).
    auto pass_of = [&](std::size_t Pass::*which, const char* name) -> int {
      if (!fs::exists(dir / name)) return 0;
      const std::size_t h = hash(ReadFile(dir / name));
      for (std::size_t k = n; k + 2 > n && k >= 1; --k)
        if (passes[k - 1].*which == h) return int(k);
      return -1;
    };
    const int potential = pass_of(&Pass::potential, "voutput.xls");
    const int gradient = pass_of(&Pass::gradient, "soutput.xls");
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(n) + " records, potential map of pass " +
                 std::to_string(potential) + ", gradient map of pass " + std::to_string(gradient));
    EXPECT_GE(potential, int(n) - 1);
    EXPECT_GE(gradient, int(n) - 1);
    EXPECT_GE(potential, gradient);
    fs::remove_all(dir);
  }
}

// The text a run writes into the named pipe at fifo, read to its end.  The
// pipe is opened without waiting for a writer, so that a run that has ended
// (and will never open it) fails the test instead of holding it for ever.
std::string ReadPipeFrom(BackgroundProgram& run, const fs::path& fifo) {
  const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot open " + fifo.string();
  std::string text;
  bool writer_seen = false;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, std::size_t(n));
      writer_seen = true;
    } else if (n < 0 && errno == EAGAIN) {
      writer_seen = true;  // open at the other end, nothing yet
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else if (n == 0 && writer_seen) {
      break;  // the writer closed it: the map is whole
    } else if (n == 0 && run.Running()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no writer yet
    } else {
      text = "the run ended before writing " + fifo.string() + ": " + run.Err();
      break;
    }
  }
  ::close(fd);
  return text;
}

// The order itself, step by step: with a named pipe in the potential map's
// place, writing that map waits until the test reads it, and until then the
// run must show and write nothing of the next pass, nor put the gradient map
// in place.
TEST(MapsInOrder, NoNextRecordUntilTheMapsAreWhole) {
  const fs::path dir = FreshDirectory("maps-fifo");
  ASSERT_EQ(::mkfifo((dir / "voutput.xls").c_str(), 0644), 0);
  BackgroundProgram run(COILFREQ_BIN, kInput, dir);
  auto records_seen = [&] {
    std::string header;
    std::vector<std::string> records;
    SplitReport(ReadFile(dir / "output.txt"), &header, &records);
    return records.size();
  };
  for (std::size_t k = 1; k <= 3; ++k) {
    ASSERT_TRUE(run.WaitFor([&] { return records_seen() >= k; })) << run.Err();
    // Several passes' time: the run is held at the map of pass k.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(records_seen(), k);
    EXPECT_EQ(run.Out().find(std::to_string(1000 * (k + 1)) + "   C="), std::string::npos) << "pass line " << k + 1;
    // The gradient map is written beside the potential map but takes its
    // name only after it: none yet while the first potential map waits.
    if (k == 1) {
      EXPECT_FALSE(fs::exists(dir / "soutput.xls")) << "gradient map in place before the potential map";
    }
    const std::string map = ReadPipeFrom(run, dir / "voutput.xls");  // the map of pass k, whole
    EXPECT_EQ(WholeMapLines(map), WholeMapLines(ReadFile(dir / "diag.xls"))) << "pass " << k;
  }
  run.Signal(SIGKILL);
  run.Wait();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace coilfreq::testing
