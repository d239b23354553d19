// Hostile but well-formed dialogues run through the whole standard program on
// a small grid: electrodes at the ceiling, below the floor, at and beyond the
// wall and the grid's margin, terminals bigger than the room, parts of no
// size, sizes near the ends of the float range, the largest array size, the
// walls at the edge of the ceiling rule.  Each either runs to its stop, or
// stops before anything is drawn or written with one line saying what does
// not fit.  Built with the sanitizers, the runs also show that nothing is
// touched outside the grid.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "grid/field_grid.h"
#include "tests/program_runner.h"
#include "tests/run_report.h"

namespace coilfreq::testing {
namespace {

namespace fs = std::filesystem;

enum class Outcome {
  Runs,      // to its stop and the final prompt, every file whole
  Refused,   // "coilfreq: <message>" on the error stream, exit 1, no file
  SentBack,  // <message> at the confirmation, back to the dialogue (whose input then ends)
};

struct Case {
  const char* name;
  std::string answers;  // the array size to the top voltage; the confirmation follows
  Outcome outcome;
  std::string message = {};
};

// Array size 50, inches, terminated, ceiling 96, walls 60: at the final scale
// of 0.444 cells an inch the room is 27 by 43 cells and the grid 31 by 47
// points.  The typical coil, answer by answer:
//   primary 20 6 24 20, strike rail 0 0, secondary 20 4.5 24, 50 mH,
//   terminal 1: 48 4 16, terminal 2: 0 0 0, top voltage 1.
const std::string kRoom = "50 3 2 96 60 ";

const Case kCases[] = {
    // At the ceiling, and in the three rows of margin above it.
    {"TerminalAtTheCeiling", kRoom + "20 6 24 20 0 0 20 4.5 24 50 96 4 16 0 0 0 1", Outcome::Runs},
    {"SecondTerminalAtTheCeiling", kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 4 16 96 6 0 1", Outcome::Runs},
    {"StrikeRailAtTheCeiling", kRoom + "20 6 24 20 96 10 20 4.5 24 50 48 4 16 0 0 0 1", Outcome::Runs},
    {"SecondaryUpToTheCeiling", kRoom + "20 6 24 20 0 0 20 4.5 76 50 0 4 16 0 0 0 1", Outcome::Runs},
    {"TerminalTopInTheLastRow", kRoom + "0 6 24 0 0 0 20 4.5 24 50 101.25 4 0 0 0 0 1", Outcome::Runs},
    {"TerminalTopPastTheLastRow", kRoom + "0 6 24 0 0 0 20 4.5 24 50 103.5 4 0 0 0 0 1", Outcome::Refused,
     "the first terminal does not fit in the grid: it reaches above the ceiling"},
    {"PrimaryAtTheCeiling", kRoom + "96 6 24 96 0 0 20 4.5 24 50 48 4 16 0 0 0 1", Outcome::Refused,
     "the Gauss sphere does not fit in the grid: it reaches above the ceiling"},
    // Below the floor.
    {"ToroidJustAboveTheFloor", kRoom + "20 6 24 20 0 0 2 4.5 24 50 3 10 16 0 0 0 1", Outcome::Runs},
    {"SphereBelowTheFloor", kRoom + "0 6 24 0 0 0 0 4.5 24 50 1 10 0 0 0 0 1", Outcome::Refused,
     "the first terminal does not fit in the grid: it reaches below the floor"},
    // At and beyond the wall.
    {"SecondaryAtTheWall", kRoom + "20 6 24 20 0 0 20 120 24 50 48 4 16 0 0 0 1", Outcome::Runs},
    {"PrimaryOutToTheWall", kRoom + "20 6 126 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1", Outcome::Runs},
    {"PrimaryPastTheMargin", kRoom + "20 6 144 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1", Outcome::Refused,
     "the primary does not fit in the grid: it reaches beyond the walls"},
    {"SecondaryBeyondTheWall", kRoom + "20 6 24 20 0 0 20 130 24 50 48 4 16 0 0 0 1", Outcome::Refused,
     "the secondary does not fit in the grid: it reaches beyond the walls"},
    {"ToroidBeyondTheWall", kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 4 150 0 0 0 1", Outcome::Refused,
     "the first terminal does not fit in the grid: it reaches beyond the walls"},
    // Terminals bigger than the room.
    {"SphereBiggerThanTheRoom", kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 500 0 0 0 0 1", Outcome::Refused,
     "the first terminal does not fit in the grid: it reaches below the floor"},
    {"ToroidBiggerThanTheRoom", kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 300 300 0 0 0 1", Outcome::Refused,
     "the first terminal does not fit in the grid: it reaches beyond the walls"},
    // Parts of no size.
    {"NoPrimaryNoTerminalSizes", kRoom + "0 0 0 0 0 0 20 4.5 24 50 0 0 0 0 0 0 1", Outcome::Runs},
    {"EveryZeroNegative", kRoom + "-0 -0 -0 -0 -0 -0 -0 4.5 24 50 -0 -0 -0 -0 -0 -0 1", Outcome::Runs},
    {"PrimaryEndsAtTheSecondary", kRoom + "20 4.5 4.5 30 0 0 20 4.5 24 50 48 4 16 0 0 0 1", Outcome::Runs},
    {"SecondaryOfNoLength", kRoom + "20 6 24 20 0 0 20 4.5 0 50 48 4 16 0 0 0 1", Outcome::SentBack,
     " The secondary's length is less than one grid cell: use a larger length or array size!\n"},
    {"SecondaryOfNoDiameter", kRoom + "20 6 24 20 0 0 20 0 24 50 48 4 16 0 0 0 1", Outcome::SentBack,
     " The secondary's radius is less than one grid cell: use a larger diameter or array size!\n"},
    // Huge and tiny units: the same coil in metres times 10^36 and in
    // millimetres times 10^-36 is the same coil in cells.
    {"HugeNumbers",
     "50 5 2 96e36 60e36 20e36 6e36 24e36 20e36 0 0 20e36 4.5e36 24e36 50 48e36 4e36 16e36 0 0 0 1", Outcome::Runs},
    {"TinyNumbers",
     "50 1 2 96e-36 60e-36 20e-36 6e-36 24e-36 20e-36 0 0 20e-36 4.5e-36 24e-36 50 48e-36 4e-36 16e-36 0 0 0 1",
     Outcome::Runs},
    {"LargestFloats", "50 3 2 3.4e38 3.4e38 0 0 0 0 0 0 0 3.4e38 3.4e38 1e38 0 3.4e38 3.4e38 3.4e38 3.4e38 3.4e38 3.4e38",
     Outcome::Refused, "the first terminal does not fit in the grid: it reaches above the ceiling"},
    {"SmallestFloats", "50 3 2 1e-45 1e-45 0 1e-45 1e-45 0 1e-45 1e-45 0 1e-45 1e-45 50 1e-45 1e-45 1e-45 1e-45 1e-45 1e-45 1",
     Outcome::Refused, "the Gauss sphere does not fit in the grid: it reaches above the ceiling"},
    // A part typed out of all proportion to the room: hundreds of millions of
    // cells or more, beyond what an index or a float loop can count.
    {"PrimaryFarAboveTheCeiling", kRoom + "1e29 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1", Outcome::Refused,
     "the primary does not fit in the grid: it reaches above the ceiling"},
    {"PrimaryFarBeyondTheWall", kRoom + "20 6 1e37 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1", Outcome::Refused,
     "the primary does not fit in the grid: it reaches beyond the walls"},
    {"SecondaryFarTooLong", kRoom + "20 6 24 20 0 0 20 4.5 1e20 50 48 4 16 0 0 0 1", Outcome::Refused,
     "the secondary does not fit in the grid: it reaches above the ceiling"},
    {"TerminalFarAboveTheCeiling", kRoom + "20 6 24 20 0 0 20 4.5 24 50 1e30 4 16 0 0 0 1", Outcome::Refused,
     "the column up to the first terminal does not fit in the grid: it reaches above the ceiling"},
    {"TerminalCordOfTheLargestFloat", kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 3e38 16 0 0 0 1", Outcome::Refused,
     "the first terminal does not fit in the grid: it reaches below the floor"},
    // The walls at the edge of the ceiling rule: half the ceiling is accepted,
    // a hair less is not.
    {"WallsHalfTheCeiling", "50 3 2 96 48 20 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1", Outcome::Runs},
    {"WallsJustUnderHalfTheCeiling", "50 3 2 96 47.99999 48 20 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1",
     Outcome::Runs},
    // A word of a million letters where a number belongs: one refusal.
    {"MillionLetterWord", std::string(1000000, 'w') + " " + kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1",
     Outcome::Runs},
};

class HostileDialogue : public ::testing::TestWithParam<Case> {};

TEST_P(HostileDialogue, RunsToItsStopOrSaysWhatDoesNotFit) {
  const Case& c = GetParam();
  const fs::path dir = FreshDirectory(std::string("hostile-") + c.name);
  const ProgramRun run = RunProgram(COILFREQ_BIN, c.answers + " 1\nx\n", dir);
  switch (c.outcome) {
    case Outcome::Runs: {
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_NE(run.out.find(" type any key and press return ?\n"), std::string::npos);
      std::string header;
      std::vector<std::string> records;
      EXPECT_TRUE(SplitReport(ReadFile(dir / "output.txt"), &header, &records));
      EXPECT_GE(records.size(), 1u);
      const std::size_t rows = WholeMapLines(ReadFile(dir / "diag.xls"));
      EXPECT_GT(rows, 2u);
      EXPECT_EQ(WholeMapLines(ReadFile(dir / "voutput.xls")), rows);
      EXPECT_EQ(WholeMapLines(ReadFile(dir / "soutput.xls")), rows - 2);
      break;
    }
    case Outcome::Refused:
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err, "coilfreq: " + c.message + "\n");
      EXPECT_EQ(run.out.find("Calculations are now under way"), std::string::npos);
      EXPECT_TRUE(fs::is_empty(dir));
      break;
    case Outcome::SentBack: {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err, "coilfreq: end of input\n");
      const std::size_t at = run.out.find(c.message);
      ASSERT_NE(at, std::string::npos);
      EXPECT_EQ(run.out.substr(at + c.message.size()).rfind(" Input an ARRAY SIZE", 0), 0u);
      EXPECT_TRUE(fs::is_empty(dir));
      break;
    }
  }
  if (c.answers.size() > 100000)
    EXPECT_EQ(run.out.find(" That is not a number!\n"), run.out.rfind(" That is not a number!\n"));
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Standard, HostileDialogue, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(HostileDialogue, LargestArraySizeIsRefusedForMemory) {
  // About 10^10 grid points, 50 GB: more than a test machine has.
  if (FieldGridBytes(100004, 100004) < AvailableMemoryBytes()) GTEST_SKIP() << "this machine could hold the grid";
  const fs::path dir = FreshDirectory("hostile-largest");
  const ProgramRun run = RunProgram(COILFREQ_BIN, "100000 " + kRoom.substr(3) + "20 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1 1\nx\n", dir);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err.rfind("coilfreq: the grid of ", 0), 0u) << run.err;
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace coilfreq::testing
