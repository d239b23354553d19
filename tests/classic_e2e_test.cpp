// The classic edition run as a user meets it.
//
// With answers piped in: the console text and the four files compared byte
// for byte with the expected files kept under tests/data/classic (the run
// report's clock line aside); the end of the input; the grid limit; files
// that cannot be written.  Set COILFREQ_UPDATE_EXPECTED=1 to write the
// expected files afresh from the program (then review the diff).
//
// In a pseudo-terminal: the colours and the clearing, "Redo from start", the
// banner's key, the pause menu after the pass a key falls in, Ctrl-C and the
// end of the input, and the terminal's modes as they were afterwards.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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

// ---- in a pseudo-terminal

class PtySession {
 public:
  // term: the TERM the program is started with; nullptr for none.
  explicit PtySession(const fs::path& dir, const char* term = "xterm") {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave_, &initial_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      close(master_);
      if (slave_ > 2) close(slave_);
      if (chdir(dir.c_str()) != 0) _exit(126);
      if (term) {
        setenv("TERM", term, 1);
      } else {
        unsetenv("TERM");
      }
      execl(COILFREQ_CLASSIC_BIN, COILFREQ_CLASSIC_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PtySession() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  bool started() const { return pid_ > 0; }

  // Reads until text appears after what the previous Expect matched; the
  // search goes on from its end.  False when it does not come in time.
  bool Expect(const std::string& text, int timeout_ms = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      const std::size_t at = out_.find(text, seen_);
      if (at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(int(left.count()))) return false;
    }
  }

  void Send(const std::string& text) {
    const ssize_t n = write(master_, text.data(), text.size());
    ASSERT_EQ(n, ssize_t(text.size()));
  }

  // Waits for the program to end, taking what it still writes; the exit
  // status, or 128 + the signal that ended it.
  int Wait(int timeout_ms = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) return -1;
      ReadSome(20);
    }
    ended_ = true;
    while (ReadSome(0)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  const std::string& out() const { return out_; }
  std::string rest() const { return out_.substr(seen_); }

  // The terminal's modes now are those it had before the program started.
  bool ModesAsFound() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_iflag == initial_.c_iflag && now.c_oflag == initial_.c_oflag &&
           now.c_lflag == initial_.c_lflag && now.c_cflag == initial_.c_cflag &&
           std::memcmp(now.c_cc, initial_.c_cc, sizeof now.c_cc) == 0;
  }

 private:
  bool ReadSome(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    out_.append(buf, std::size_t(n));
    return true;
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios initial_{};
  std::string out_;
  std::size_t seen_ = 0;
};

const std::string kBannerEnd = " V5.50HS  June 6, 2000  Tamrovel\r\n\r\n";
const std::string kStartOfRunEnd = "Fcalc (Hz)\r\n\r\n";
const std::string kMenu = " 0 = STOP \r\n 1 = CONTINUE \r\n? ";
// The centimetre coil of restart_cm, answered at once; a run of several passes.
const char* const kCentimetreCoil[] = {"2", "240", "150", "50", "15", "60", "50", "62",  "120", "50",
                                       "6", "60",  "30",  "120", "10", "40", "135", "15", "0",   "1000"};

TEST(ClassicTerminal, DialogueAndPauseMenu) {
  const fs::path dir = FreshDirectory("classic-pty");
  PtySession s(dir);
  ASSERT_TRUE(s.started());
  // Yellow on blue, then a cleared screen, before anything else.
  ASSERT_TRUE(s.Expect(kBannerEnd));
  EXPECT_EQ(s.out().rfind("\x1b[93;44m\x1b[2J\x1b[H\r\n\r\n RESOCAL - Tesla Coil", 0), 0u);
  // The key that cuts the banner short is taken: it does not begin the answer.
  s.Send("x");
  ASSERT_TRUE(s.Expect("\x1b[2J\x1b[H\r\n\r\n Input the measurement UNITs you are using.\r\n"));
  ASSERT_TRUE(s.Expect(" Units ? "));
  s.Send("abc\n");
  ASSERT_TRUE(s.Expect("abc\r\nRedo from start\r\n Units ? "));
  s.Send("1,2\n");
  ASSERT_TRUE(s.Expect("1,2\r\nRedo from start\r\n Units ? "));
  s.Send("3\n");
  ASSERT_TRUE(s.Expect("\x1b[2J\x1b[H\r\n Is the secondary BARE or TERMINATED?"));
  for (const char* answer : kCentimetreCoil) {
    ASSERT_TRUE(s.Expect("? ")) << answer;
    s.Send(std::string(answer) + "\n");
  }
  ASSERT_TRUE(s.Expect("\x1b[2J\x1b[H Scale Multiplier =  1 \r\n"));
  ASSERT_TRUE(s.Expect(" Is this correct (y/n) ? "));
  s.Send("y\n");
  ASSERT_TRUE(s.Expect("\x1b[2J\x1b[H\r\n Calculations are now under way!\r\n"));
  ASSERT_TRUE(s.Expect(kStartOfRunEnd));
  // A key while the first pass runs: the menu follows that pass's line and
  // files.
  s.Send("k");
  ASSERT_TRUE(s.Expect(" 1000    C="));
  ASSERT_TRUE(s.Expect(kMenu));
  EXPECT_EQ(s.rest(), "");
  EXPECT_TRUE(fs::exists(dir / "Voutput.xls"));
  EXPECT_TRUE(fs::exists(dir / "Soutput.xls"));
  // 1 goes on; the key typed with it pauses the next pass.
  s.Send("1\nk");
  ASSERT_TRUE(s.Expect(" 2000    C="));
  ASSERT_TRUE(s.Expect(kMenu));
  // 0 with blanks round it ends the program at once, without the final prompt.
  s.Send(" 0 \n");
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_EQ(s.out().find(" 3000    C="), std::string::npos);
  EXPECT_EQ(s.out().find("Press Return"), std::string::npos);
  // Banner, 21 questions, the review and the start of the run: each on a
  // cleared screen.
  std::size_t clears = 0;
  for (std::size_t at = 0; (at = s.out().find("\x1b[2J\x1b[H", at)) != std::string::npos; ++at) ++clears;
  EXPECT_EQ(clears, 24u);
  const std::string reset = "\x1b[0m";
  ASSERT_GE(s.out().size(), reset.size());
  EXPECT_EQ(s.out().substr(s.out().size() - reset.size()), reset);
  EXPECT_TRUE(s.ModesAsFound());
  fs::remove_all(dir);
}

// A terminal that takes no control sequences (TERM=dumb, or no TERM at all)
// gets the text alone, from the banner to the final prompt, as a file would;
// the keyboard still pauses the run.
TEST(ClassicTerminal, DumbTerminalGetsNoColoursOrClearing) {
  for (const char* term : {"dumb", static_cast<const char*>(nullptr)}) {
    const fs::path dir = FreshDirectory("classic-pty-dumb");
    PtySession s(dir, term);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.Expect(kBannerEnd));
    EXPECT_EQ(s.out().rfind("\r\n\r\n RESOCAL - Tesla Coil", 0), 0u) << s.out();
    s.Send(" ");
    std::string answers = LongRoom(20);
    answers.resize(answers.size() - 1);
    for (std::size_t from = 0, end; (end = answers.find('\n', from)) != std::string::npos; from = end + 1) {
      ASSERT_TRUE(s.Expect("? "));
      s.Send(answers.substr(from, end - from + 1));
    }
    ASSERT_TRUE(s.Expect(kStartOfRunEnd));
    s.Send("k");
    ASSERT_TRUE(s.Expect(kMenu));
    s.Send("1\n");
    ASSERT_TRUE(s.Expect("Press Return? "));
    s.Send("\n");
    EXPECT_EQ(s.Wait(), 0);
    EXPECT_EQ(s.out().find('\x1b'), std::string::npos) << (term ? term : "no TERM");
    EXPECT_TRUE(s.ModesAsFound());
    fs::remove_all(dir);
  }
}

// A key that falls in the pass meeting the stop rule brings no menu and is
// not taken for the answer to the final prompt, which follows; an empty line
// then ends the program.
TEST(ClassicTerminal, NoMenuAfterTheLastPass) {
  const fs::path dir = FreshDirectory("classic-pty-last");
  PtySession s(dir);
  ASSERT_TRUE(s.started());
  ASSERT_TRUE(s.Expect(kBannerEnd));
  s.Send(" ");
  // The 480 by 20 room settles in its second pass.
  std::string answers = LongRoom(20);
  answers.resize(answers.size() - 1);  // the final prompt's Return comes later
  for (std::size_t from = 0, end; (end = answers.find('\n', from)) != std::string::npos; from = end + 1) {
    ASSERT_TRUE(s.Expect("? "));
    s.Send(answers.substr(from, end - from + 1));
  }
  ASSERT_TRUE(s.Expect(kStartOfRunEnd));
  s.Send("k");
  ASSERT_TRUE(s.Expect(kMenu));
  // The key pressed during the second pass is Return.
  s.Send("1\n\n");
  ASSERT_TRUE(s.Expect(" 2000    C="));
  ASSERT_TRUE(s.Expect("Press Return? "));
  EXPECT_EQ(s.out().find("STOP", s.out().find(" 2000    C=")), std::string::npos);
  // That Return asked for a pause; it does not answer the final prompt.
  EXPECT_EQ(s.Wait(300), -1);
  s.Send("\n");
  EXPECT_EQ(s.Wait(), 0);
  EXPECT_TRUE(s.ModesAsFound());
  fs::remove_all(dir);
}

// Ctrl-C during the banner's wait (single keys, no echo) and the end of the
// input at a question or at the pause menu: the terminal gets its modes and
// colours back; Ctrl-C then ends the program as its default does.
TEST(ClassicTerminal, InterruptAndEndOfInputRestoreTheTerminal) {
  const fs::path dir = FreshDirectory("classic-pty-end");
  {
    PtySession s(dir);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.Expect(kBannerEnd));
    s.Send("\x03");
    EXPECT_EQ(s.Wait(), 128 + SIGINT);
    EXPECT_EQ(s.rest(), "\x1b[0m");
    EXPECT_TRUE(s.ModesAsFound());
  }
  {
    PtySession s(dir);
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.Expect(" Units ? "));
    s.Send("\x04");  // Ctrl-D on an empty line
    EXPECT_EQ(s.Wait(), 1);
    EXPECT_EQ(s.rest(), "\r\n\x1b[0mcoilfreq-classic: end of input\r\n");
    EXPECT_TRUE(s.ModesAsFound());
  }
  {
    PtySession s(dir);
    ASSERT_TRUE(s.started());
    std::string answers = "3\n";
    for (const char* answer : kCentimetreCoil) answers += std::string(answer) + "\n";
    for (std::size_t from = 0, end; (end = answers.find('\n', from)) != std::string::npos; from = end + 1) {
      ASSERT_TRUE(s.Expect("? "));
      s.Send(answers.substr(from, end - from + 1));
    }
    ASSERT_TRUE(s.Expect(" Is this correct (y/n) ? "));
    s.Send("\n");
    ASSERT_TRUE(s.Expect(kStartOfRunEnd));
    s.Send("k");
    ASSERT_TRUE(s.Expect(kMenu));
    s.Send("\x04");
    EXPECT_EQ(s.Wait(), 1);
    EXPECT_EQ(s.rest(), "\r\n\x1b[0mcoilfreq-classic: end of input\r\n");
    EXPECT_TRUE(s.ModesAsFound());
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace coilfreq::testing
