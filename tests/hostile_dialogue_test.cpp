// Hostile but well-formed dialogues run through the whole standard program on
// a small grid: electrodes at the ceiling, below the floor, at and beyond the
// wall and the grid's margin, terminals bigger than the room, parts of no
// size, sizes near the ends of the float range, the largest array size, the
// walls at the edge of the ceiling rule.  Each either runs to its stop, or is
// refused at the confirmation, before anything is drawn or written, with one
// line saying what does not fit, and goes back to the dialogue.  Built with
// the sanitizers, the runs also show that nothing is touched outside the grid.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <ostream>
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
  SentBack,  // <message> at the confirmation, back to the dialogue (whose input then ends), no file
};

struct Expect {
  Outcome outcome;
  std::string message = {};
};

struct Case {
  const char* name;
  std::string answers;  // the array size to the top voltage; the confirmation follows
  Expect standard;
  // The classic edition, given the same answers but the array size, one a
  // line: its grid of 14400 room cells is finer than the standard's at 50.
  Expect classic;
};

// The test list shows, after a case's name, what each edition is expected to
// do with it (not the bytes of the struct).
const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::Runs: return "runs";
    case Outcome::SentBack: return "sent back";
  }
  return "?";
}
void PrintTo(const Case& c, std::ostream* os) {
  *os << "standard " << OutcomeName(c.standard.outcome) << ", classic " << OutcomeName(c.classic.outcome);
}

// Array size 50, inches, terminated, ceiling 96, walls 60: at the final scale
// of 0.444 cells an inch the room is 27 by 43 cells and the grid 31 by 47
// points (the classic edition: 1.333 cells an inch, 80 by 128 cells).  The
// typical coil, answer by answer:
//   primary 20 6 24 20, strike rail 0 0, secondary 20 4.5 24, 50 mH,
//   terminal 1: 48 4 16, terminal 2: 0 0 0, top voltage 1.
const std::string kRoom = "50 3 2 96 60 ";
const Expect kRuns{Outcome::Runs};
Expect SentBack(const std::string& message) { return {Outcome::SentBack, message}; }
// What does not fit, told as a sentence at the confirmation.
Expect Refused(const std::string& problem) {
  std::string sentence = " " + problem + "!\n";
  sentence[1] = char(std::toupper(static_cast<unsigned char>(sentence[1])));
  return SentBack(sentence);
}
const std::string kAboveCeiling = " does not fit in the grid: it reaches above the ceiling";
const std::string kBelowFloor = " does not fit in the grid: it reaches below the floor";
const std::string kBeyondWalls = " does not fit in the grid: it reaches beyond the walls";

const Case kCases[] = {
    // At the ceiling, and in the three rows of margin above it.
    {"TerminalAtTheCeiling", kRoom + "20 6 24 20 0 0 20 4.5 24 50 96 4 16 0 0 0 1", kRuns,
     Refused("the Gauss sphere" + kAboveCeiling)},
    {"SecondTerminalAtTheCeiling", kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 4 16 96 6 0 1", kRuns,
     Refused("the second terminal" + kAboveCeiling)},
    {"StrikeRailAtTheCeiling", kRoom + "20 6 24 20 96 10 20 4.5 24 50 48 4 16 0 0 0 1", kRuns, kRuns},
    {"SecondaryUpToTheCeiling", kRoom + "20 6 24 20 0 0 20 4.5 76 50 0 4 16 0 0 0 1", kRuns,
     Refused("the Gauss sphere" + kAboveCeiling)},
    {"TerminalTopInTheLastRow", kRoom + "0 6 24 0 0 0 20 4.5 24 50 101.25 4 0 0 0 0 1", kRuns,
     Refused("the column up to the first terminal" + kAboveCeiling)},
    {"TerminalTopPastTheLastRow", kRoom + "0 6 24 0 0 0 20 4.5 24 50 103.5 4 0 0 0 0 1",
     Refused("the first terminal" + kAboveCeiling), Refused("the column up to the first terminal" + kAboveCeiling)},
    {"PrimaryAtTheCeiling", kRoom + "96 6 24 96 0 0 20 4.5 24 50 48 4 16 0 0 0 1",
     Refused("the Gauss sphere" + kAboveCeiling), Refused("the Gauss sphere" + kAboveCeiling)},
    // Below the floor.
    {"ToroidJustAboveTheFloor", kRoom + "20 6 24 20 0 0 2 4.5 24 50 3 10 16 0 0 0 1", kRuns,
     Refused("the first terminal" + kBelowFloor)},
    {"SphereBelowTheFloor", kRoom + "0 6 24 0 0 0 0 4.5 24 50 1 10 0 0 0 0 1", Refused("the first terminal" + kBelowFloor),
     Refused("the first terminal" + kBelowFloor)},
    // At and beyond the wall.
    {"SecondaryAtTheWall", kRoom + "20 6 24 20 0 0 20 120 24 50 48 4 16 0 0 0 1", kRuns, kRuns},
    {"PrimaryOutToTheWall", kRoom + "20 6 126 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1", kRuns,
     Refused("the primary" + kBeyondWalls)},
    {"PrimaryPastTheMargin", kRoom + "20 6 144 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1", Refused("the primary" + kBeyondWalls),
     Refused("the primary" + kBeyondWalls)},
    {"SecondaryBeyondTheWall", kRoom + "20 6 24 20 0 0 20 130 24 50 48 4 16 0 0 0 1",
     Refused("the secondary" + kBeyondWalls), Refused("the secondary" + kBeyondWalls)},
    {"ToroidBeyondTheWall", kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 4 150 0 0 0 1",
     Refused("the first terminal" + kBeyondWalls), Refused("the first terminal" + kBeyondWalls)},
    // Terminals bigger than the room.
    {"SphereBiggerThanTheRoom", kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 500 0 0 0 0 1",
     Refused("the first terminal" + kBelowFloor), Refused("the first terminal" + kBelowFloor)},
    {"ToroidBiggerThanTheRoom", kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 300 300 0 0 0 1",
     Refused("the first terminal" + kBeyondWalls), Refused("the first terminal" + kBeyondWalls)},
    // Parts of no size.
    {"NoPrimaryNoTerminalSizes", kRoom + "0 0 0 0 0 0 20 4.5 24 50 0 0 0 0 0 0 1", kRuns, kRuns},
    {"EveryZeroNegative", kRoom + "-0 -0 -0 -0 -0 -0 -0 4.5 24 50 -0 -0 -0 -0 -0 -0 1", kRuns, kRuns},
    {"PrimaryEndsAtTheSecondary", kRoom + "20 4.5 4.5 30 0 0 20 4.5 24 50 48 4 16 0 0 0 1", kRuns, kRuns},
    {"SecondaryOfNoLength", kRoom + "20 6 24 20 0 0 20 4.5 0 50 48 4 16 0 0 0 1",
     SentBack(" The secondary's length is less than one grid cell: use a larger length or array size!\n"),
     SentBack(" The secondary's length is less than one grid cell: use a larger length or a smaller room!\n")},
    {"SecondaryOfNoDiameter", kRoom + "20 6 24 20 0 0 20 0 24 50 48 4 16 0 0 0 1",
     SentBack(" The secondary's radius is less than one grid cell: use a larger diameter or array size!\n"),
     SentBack(" The secondary's radius is less than one grid cell: use a larger diameter or a smaller room!\n")},
    // Huge and tiny units: the same coil in metres times 10^36 and in
    // millimetres times 10^-36 is the same coil in cells.
    {"HugeNumbers",
     "50 5 2 96e36 60e36 20e36 6e36 24e36 20e36 0 0 20e36 4.5e36 24e36 50 48e36 4e36 16e36 0 0 0 1", kRuns, kRuns},
    {"TinyNumbers",
     "50 1 2 96e-36 60e-36 20e-36 6e-36 24e-36 20e-36 0 0 20e-36 4.5e-36 24e-36 50 48e-36 4e-36 16e-36 0 0 0 1", kRuns,
     kRuns},
    {"LargestFloats", "50 3 2 3.4e38 3.4e38 0 0 0 0 0 0 0 3.4e38 3.4e38 1e38 0 3.4e38 3.4e38 3.4e38 3.4e38 3.4e38 3.4e38",
     Refused("the first terminal" + kAboveCeiling), Refused("the first terminal" + kAboveCeiling)},
    // The classic edition's 32-bit scale overflows for a room this small.
    {"SmallestFloats", "50 3 2 1e-45 1e-45 0 1e-45 1e-45 0 1e-45 1e-45 0 1e-45 1e-45 50 1e-45 1e-45 1e-45 1e-45 1e-45 1e-45 1",
     Refused("the Gauss sphere" + kAboveCeiling), Refused("the room is too small or too large to be divided into grid cells")},
    // Walls 10^78 times farther than the ceiling is high: more cells than a float holds.
    {"RoomTooLongForTheGrid", "50 3 2 1e-40 3e38 0 0 0 0 0 0 0 4.5e30 24 50 0 0 0 0 0 0 1",
     Refused("the room is too small or too large to be divided into grid cells"),
     Refused("the room is too small or too large to be divided into grid cells")},
    // A part typed out of all proportion to the room: hundreds of millions of
    // cells or more, beyond what an index or a float loop can count.
    {"PrimaryFarAboveTheCeiling", kRoom + "1e29 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1",
     Refused("the primary" + kAboveCeiling), Refused("the primary" + kAboveCeiling)},
    {"PrimaryFarBeyondTheWall", kRoom + "20 6 1e37 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1",
     Refused("the primary" + kBeyondWalls), Refused("the primary" + kBeyondWalls)},
    {"SecondaryFarTooLong", kRoom + "20 6 24 20 0 0 20 4.5 1e20 50 48 4 16 0 0 0 1",
     Refused("the secondary" + kAboveCeiling), Refused("the secondary" + kAboveCeiling)},
    {"TerminalFarAboveTheCeiling", kRoom + "20 6 24 20 0 0 20 4.5 24 50 1e30 4 16 0 0 0 1",
     Refused("the column up to the first terminal" + kAboveCeiling),
     Refused("the column up to the first terminal" + kAboveCeiling)},
    {"TerminalCordOfTheLargestFloat", kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 3e38 16 0 0 0 1",
     Refused("the first terminal" + kBelowFloor), Refused("the first terminal" + kBelowFloor)},
    // The walls at the edge of the ceiling rule: half the ceiling is accepted,
    // a hair less is not (the walls are asked again and answered 48).
    {"WallsHalfTheCeiling", "50 3 2 96 48 20 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1", kRuns, kRuns},
    {"WallsJustUnderHalfTheCeiling", "50 3 2 96 47.99999 48 20 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1", kRuns,
     kRuns},
    // A word of a million letters where a number belongs: one refusal.
    {"MillionLetterWord", std::string(1000000, 'w') + " " + kRoom + "20 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1",
     kRuns, kRuns},
};

// Every line of the run report ends with CR LF, and the dump and the maps
// are whole grids of numbers of matching sizes.
void ExpectWholeFiles(const fs::path& dir, const std::string& dump, const std::string& potential,
                      const std::string& gradient) {
  const std::string report = ReadFile(dir / "output.txt");
  EXPECT_TRUE(report.size() > 2 && report.substr(report.size() - 2) == "\r\n");
  EXPECT_NE(report.find("C="), std::string::npos);
  const std::size_t rows = WholeMapLines(ReadFile(dir / dump));
  EXPECT_GT(rows, 2u);
  EXPECT_EQ(WholeMapLines(ReadFile(dir / potential)), rows);
  EXPECT_EQ(WholeMapLines(ReadFile(dir / gradient)), rows - 2);
}

void ExpectOutcome(const Expect& e, const ProgramRun& run, const fs::path& dir, const std::string& program,
                   const std::string& final_prompt, const std::string& first_question) {
  switch (e.outcome) {
    case Outcome::Runs:
      EXPECT_EQ(run.exit_status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_NE(run.out.find(final_prompt), std::string::npos);
      break;
    case Outcome::SentBack: {
      EXPECT_EQ(run.exit_status, 1);
      EXPECT_EQ(run.err, program + ": end of input\n");
      const std::size_t at = run.out.find(e.message);
      ASSERT_NE(at, std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("Calculations are now under way"), std::string::npos);
      EXPECT_NE(run.out.find(first_question, at), std::string::npos);
      EXPECT_TRUE(fs::is_empty(dir));
      break;
    }
  }
}

class HostileDialogue : public ::testing::TestWithParam<Case> {};

TEST_P(HostileDialogue, StandardRunsToItsStopOrSaysWhatDoesNotFit) {
  const Case& c = GetParam();
  const fs::path dir = FreshDirectory(std::string("hostile-") + c.name);
  const ProgramRun run = RunProgram(COILFREQ_BIN, c.answers + " 1\nx\n", dir);
  ExpectOutcome(c.standard, run, dir, "coilfreq", " type any key and press return ?\n", " Input an ARRAY SIZE");
  if (c.standard.outcome == Outcome::Runs) {
    std::string header;
    std::vector<std::string> records;
    EXPECT_TRUE(SplitReport(ReadFile(dir / "output.txt"), &header, &records));
    ExpectWholeFiles(dir, "diag.xls", "voutput.xls", "soutput.xls");
  }
  if (c.answers.size() > 100000) {
    EXPECT_EQ(run.out.find(" That is not a number!\n"), run.out.rfind(" That is not a number!\n"));
  }
  fs::remove_all(dir);
}

TEST_P(HostileDialogue, ClassicRunsToItsStopOrSaysWhatDoesNotFit) {
  const Case& c = GetParam();
  // One answer a line, without the array size; yes, and Return at the end.
  std::string lines;
  bool array_size = true;
  for (std::size_t from = 0; from < c.answers.size();) {
    std::size_t end = c.answers.find(' ', from);
    if (end == std::string::npos) end = c.answers.size();
    const std::string answer = c.answers.substr(from, end - from);
    if (array_size && answer == "50") {
      array_size = false;
    } else if (!answer.empty()) {
      lines += answer + "\n";
    }
    from = end + 1;
  }
  const fs::path dir = FreshDirectory(std::string("hostile-classic-") + c.name);
  const ProgramRun run = RunProgram(COILFREQ_CLASSIC_BIN, lines + "y\n\n", dir);
  ExpectOutcome(c.classic, run, dir, "coilfreq-classic", "Press Return? ", " Input the measurement UNITs");
  if (c.classic.outcome == Outcome::Runs) ExpectWholeFiles(dir, "Diag.xls", "Voutput.xls", "Soutput.xls");
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Both, HostileDialogue, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(HostileDialogue, LargestArraySizeIsSentBackForMemory) {
  // About 10^10 grid points, 50 GB: more than a test machine has.
  if (FieldGridBytes(100004, 100004) < AvailableMemoryBytes()) GTEST_SKIP() << "this machine could hold the grid";
  const fs::path dir = FreshDirectory("hostile-largest");
  const ProgramRun run =
      RunProgram(COILFREQ_BIN, "100000 " + kRoom.substr(3) + "20 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1 1\nx\n", dir);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "coilfreq: end of input\n");
  EXPECT_NE(run.out.find("MB of memory available!\n Input an ARRAY SIZE"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace coilfreq::testing
