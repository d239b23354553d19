// The classic edition run as a user meets it.
//
// With answers piped in: the console text and the four files compared byte
// for byte with the expected files kept under tests/data/classic (the run
// report's clock line aside); the end of the input; the grid limit; files
// that cannot be written.  Set COILFREQ_UPDATE_EXPECTED=1 to write the
// expected files afresh from the program (then review the diff).  Its runs in
// a pseudo-terminal are in classic_terminal_test.cpp.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "tests/expected_run.h"
#include "tests/program_runner.h"
#include "tests/run_report.h"

namespace coilfreq::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExpected = fs::path(COILFREQ_TEST_DATA) / "classic";
const char* const kFiles[] = {"output.txt", "Diag.xls", "Voutput.xls", "Soutput.xls"};

ProgramRun RunClassic(const std::string& input, const fs::path& dir) {
  return RunProgram(COILFREQ_CLASSIC_BIN, input, dir);
}

// The run report with its third line, the clock's, replaced by a mark.
std::string WithoutClockLine(const std::string& report) {
  std::size_t start = 0;
  for (int line = 1; line < 3 && start != std::string::npos; ++line) {
    start = report.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (start == std::string::npos) return report;
  const std::size_t end = report.find("\r\n", start);
  return report.substr(0, start) + "<clock>" + report.substr(end);
}

bool IsClockLine(const std::string& report) {
  const std::size_t start = report.find("\r\n  \r\n") + 6;
  const std::string line = report.substr(start, report.find("\r\n", start) - start);
  if (line.size() != 24) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char want = (i == 2 || i == 5) ? ':' : (i >= 8 && i < 14) ? ' ' : (i == 16 || i == 19) ? '-' : '9';
    if (want == '9' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != want) return false;
  }
  return true;
}

void ExpectRunMatches(const std::string& name) {
  // The run report's clock line shows when it ran; the rest is as kept.
  auto compare = [](const std::string& file, const std::string& got, const std::string& kept) {
    if (file != "output.txt") return ExpectSameBytes(file, got, kept);
    EXPECT_TRUE(IsClockLine(got)) << got.substr(0, 120);
    EXPECT_EQ(WithoutClockLine(got), WithoutClockLine(kept));
  };
  const ProgramRun run = testing::ExpectRunMatches(COILFREQ_CLASSIC_BIN, kExpected / name, "classic-" + name,
                                                   {std::begin(kFiles), std::end(kFiles)}, compare);
  // Neither colours nor clearing go to a file or a pipe.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
}

// Centimetres, a terminated coil with a toroid and a sphere above it, a
// flat primary whose inner diameter is an odd number of cells (so only every
// second column of it is drawn), a strike rail, 1000 V; the
// units rejected as 2.5, "abc" and "1,2", the walls as too close, the top
// voltage as 0.5; then "n" and the whole dialogue again, then "y".
TEST(ClassicProgram, TerminatedCoilAfterARestartRunsToItsStop) { ExpectRunMatches("restart_cm"); }

// Inches, a bare coil; the empty answer confirms.
TEST(ClassicProgram, BareCoilRunsToItsStop) { ExpectRunMatches("bare_inches"); }

// The same falling coil in the classic grid: it falls by 4.99 % after the
// second pass and by 0.89 % after the third, which brings the correction,
// and ends on a change of 0 after the eighth.
TEST(ClassicProgram, AFallingCapacitanceRunsOnUntilItSettles) {
  const fs::path dir = FreshDirectory("classic-falling");
  const ProgramRun run =
      RunClassic("3\n2\n96\n60\n20\n6\n24\n20\n0\n0\n20\n10\n4.5\n24\n50\n48\n0\n0\n0\n0\n1\ny\n\n", dir);
  EXPECT_EQ(run.exit_status, 0);
  const std::string fall = " 2000    C= 137.8294         -4.98527            F = 87507.14 \n";
  const std::string correction = " 3000    C= 136.6019         -.8905966           F = 87899.43 \n"
                                 " Secondary Voltage Correction\n";
  const std::string last = " 7000    C= 137.3037         -2.830055E-04       F = 87674.52 \n"
                           " 8000    C= 137.3037          0                  F = 87674.52 \n";
  EXPECT_NE(run.out.find(fall), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(correction), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(last), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find(" 9000 "), std::string::npos);
  fs::remove_all(dir);
}

const std::string kBare = "3\n1\n96\n60\n20\n6\n24\n20\n0\n0\n20\n2.5\n24\n50\n1\n\n";

TEST(ClassicProgram, EndOfInputIsAnErrorUntilTheRunIsComplete) {
  const fs::path dir = FreshDirectory("classic-eof");
  WriteFile(dir / "output.txt", "an earlier run\r\n");
  struct Case {
    std::string input;
    bool run_report_written;
  } const cases[] = {
      {"", false},
      {"3\n1\n96\n", false},
      {kBare.substr(0, kBare.size() - 1), false},  // at the confirmation
      {kBare, true},                               // at the final prompt: the run is complete
  };
  for (const Case& c : cases) {
    const ProgramRun run = RunClassic(c.input, dir);
    EXPECT_EQ(run.exit_status, c.run_report_written ? 0 : 1) << c.input;
    EXPECT_EQ(run.err, c.run_report_written ? "" : "coilfreq-classic: end of input\n") << c.input;
    EXPECT_EQ(ReadFile(dir / "output.txt") != "an earlier run\r\n", c.run_report_written) << c.input;
  }
  fs::remove_all(dir);
}

TEST(ClassicProgram, SecondaryUnderOneCellIsRefusedAndAskedAgain) {
  const fs::path dir = FreshDirectory("classic-tiny");
  std::string tiny = kBare;
  tiny.replace(tiny.find("2.5\n"), 4, "0.5\n");
  const ProgramRun run = RunClassic(tiny + "\n" + kBare + "\n", dir);
  EXPECT_EQ(run.exit_status, 0);
  const std::string refusal =
      " Is this correct (y/n) ?  The secondary's radius is less than one grid cell: use a larger diameter or "
      "a smaller room!\nPress Return? \n\n Input the measurement UNITs you are using.\n";
  EXPECT_NE(run.out.find(refusal), std::string::npos) << run.out;
  EXPECT_NE(ReadFile(dir / "output.txt").find(" Secondary Diameter =  2.5 \r\n"), std::string::npos);
  fs::remove_all(dir);
}

// A room of 480 by 30 cells needs 484 x 34 = 16456 grid points, over the
// 16384 an array of 65536 bytes holds; 480 by 20 (11616 points) fits.  The
// refusal comes where the grid is created: after the run report's header and
// the start-of-run screen, before the dump.
std::string LongRoom(int ceiling) {
  return "3\n1\n" + std::to_string(ceiling) + "\n480\n1\n0\n4\n1\n0\n0\n2\n2\n6\n10\n1\ny\n\n";
}

TEST(ClassicProgram, GridOverSixteenThousandPointsIsOutOfRange) {
  const fs::path dir = FreshDirectory("classic-limit");
  ProgramRun run = RunClassic(LongRoom(30), dir);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "coilfreq-classic: Subscript out of range\n");
  const std::string screen_end = " Pass    Ccalc (pF)          % Change            Fcalc (Hz)\n\n";
  ASSERT_GE(run.out.size(), screen_end.size());
  EXPECT_EQ(run.out.substr(run.out.size() - screen_end.size()), screen_end);
  EXPECT_NE(ReadFile(dir / "output.txt").find(" Ceiling Distance =  30 \r\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "Diag.xls"));

  run = RunClassic(LongRoom(20), dir);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // 21 rows of 961 values, 6 x 480 + 7 bytes each.
  EXPECT_EQ(ReadFile(dir / "Diag.xls").size(), 21u * (6 * 480 + 7));
  fs::remove_all(dir);
}

// A strike rail whose one cell lies on the Gauss circle is held there, not
// erased by the circle's mark: against the typical coil without a rail
// (25.80863 pF, which such a rail used to read as well) the dump changes at
// the rail's cell alone, on both halves (and the floor point that stands for
// no rail goes), and the figure falls as for a rail inside the sphere.
TEST(ClassicProgram, StrikeRailOnTheGaussCircleIsHeld) {
  auto typical = [](const std::string& rail) {
    return "3\n2\n96\n60\n20\n6\n24\n20\n" + rail + "\n20\n4.5\n24\n50\n48\n4\n16\n0\n0\n0\n1\ny\n\n";
  };
  const fs::path dir = FreshDirectory("classic-rail-on-circle");
  ASSERT_EQ(RunClassic(typical("0\n0"), dir).exit_status, 0);
  const std::string no_rail = ReadFile(dir / "Diag.xls");
  EXPECT_EQ(LastLine(ReadFile(dir / "output.txt")), " 12000   C= 25.80863         -6.721485E-06       F = 140104.7 \r\n");
  struct Case {
    const char* rail;  // height, diameter (inches)
    long x, y;         // its cell
    const char* last_record;
  } const cases[] = {
      {"40\n54", 36, 53, " 10000   C= 23.97223          2.170917E-05       F = 145372 \r\n"},
      {"65\n46", 30, 87, " 11000   C= 21.01708          0                  F = 155256.2 \r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.rail);
    ASSERT_EQ(RunClassic(typical(k.rail), dir).exit_status, 0);
    const std::vector<DumpChange> held = {{-k.x, k.y, "-1", "1"}, {k.x, k.y, "-1", "1"}, {0, 0, "1", "0"}};
    EXPECT_EQ(DumpChanges(no_rail, ReadFile(dir / "Diag.xls")), held);
    EXPECT_EQ(LastLine(ReadFile(dir / "output.txt")), k.last_record);
  }
  fs::remove_all(dir);
}

// A directory in the place of a file cannot be opened as one, even by root.
// Whichever file it is, the program stops there with a message naming it.
TEST(ClassicProgram, FileThatCannotBeWrittenStopsTheProgram) {
  struct Case {
    const char* blocked;
    int records;  // pass records in the run report when it stops
  } const cases[] = {{"output.txt", -1}, {"Diag.xls", 0}, {"Voutput.xls", 1}, {"Soutput.xls", 1}};
  for (const Case& c : cases) {
    const fs::path dir = FreshDirectory("classic-unwritable");
    fs::create_directory(dir / c.blocked);
    const ProgramRun run = RunClassic(kBare + "\n", dir);
    EXPECT_EQ(run.exit_status, 1) << c.blocked;
    EXPECT_EQ(run.err, std::string("coilfreq-classic: ") + c.blocked + ": Is a directory\n");
    EXPECT_EQ(run.out.find("Press Return"), std::string::npos) << c.blocked;
    if (c.records >= 0) {
      const std::string report = ReadFile(dir / "output.txt");
      std::size_t records = 0;
      for (std::size_t at = 0; (at = report.find("C=", at)) != std::string::npos; ++at) ++records;
      EXPECT_EQ(records, std::size_t(c.records)) << c.blocked;
    } else {
      EXPECT_EQ(run.out.find("Calculations are now under way"), std::string::npos);
    }
    fs::remove_all(dir);
  }
}

}  // namespace
}  // namespace coilfreq::testing
