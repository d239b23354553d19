// The classic edition in a pseudo-terminal, as a user at a terminal meets
// it: the colours and the clearing, "Redo from start", the banner's key, the
// pause menu after the pass a key falls in, Ctrl-C and the end of the input,
// and the terminal's modes as they were afterwards.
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
#include <string>

#include "tests/files.h"

namespace coilfreq::testing {
namespace {

namespace fs = std::filesystem;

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

  // Answers the questions one line each: waits for a question's "? ", then
  // sends the next line of answers, its line end included.  False when a
  // question does not come in time.
  bool Answer(const std::string& answers) {
    for (std::size_t from = 0, end; (end = answers.find('\n', from)) != std::string::npos; from = end + 1) {
      if (!Expect("? ")) return false;
      Send(answers.substr(from, end - from + 1));
    }
    return true;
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

// The answers of the 480 by 20 room of the grid-limit test (classic_e2e_test.cpp),
// in inches: a grid of 11616 points, quick to run.  The final prompt's Return
// is each test's own.
const std::string kLongRoom = "3\n1\n20\n480\n1\n0\n4\n1\n0\n0\n2\n2\n6\n10\n1\ny\n";
const std::string kBannerEnd = " V5.50HS  June 6, 2000  Tamrovel\r\n\r\n";
const std::string kStartOfRunEnd = "Fcalc (Hz)\r\n\r\n";
const std::string kMenu = " 0 = STOP \r\n 1 = CONTINUE \r\n? ";
// The centimetre coil of restart_cm, answered at once; a run of several passes.
const std::string kCentimetreCoil = "2\n240\n150\n50\n15\n60\n50\n62\n120\n50\n6\n60\n30\n120\n10\n40\n135\n15\n0\n1000\n";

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
  ASSERT_TRUE(s.Answer(kCentimetreCoil));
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
    ASSERT_TRUE(s.Answer(kLongRoom));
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
  ASSERT_TRUE(s.Answer(kLongRoom));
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
    ASSERT_TRUE(s.Answer("3\n" + kCentimetreCoil));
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
