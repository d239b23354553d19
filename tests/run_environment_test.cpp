// Both programs among the things a real machine does to them: another run
// in the same directory, answers without end, a console that cannot be
// written, a file size limit, the files of an earlier run, a power cut's
// worth of unsynced data.  Each is done for real (two processes racing,
// /dev/zero and a pipe, /dev/full and a closed descriptor, setrlimit in the
// child, the system calls as strace sees them).
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/background_program.h"
#include "tests/files.h"
#include "tests/program_runner.h"
#include "tests/run_report.h"

namespace coilfreq::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kStandardData = fs::path(COILFREQ_TEST_DATA) / "standard" / "typical50";
const fs::path kClassicData = fs::path(COILFREQ_TEST_DATA) / "classic" / "bare_inches";
const std::string kCoil = " 3 2 96 60 20 6 24 20 0 0 20 4.5 24 50 48 4 16 0 0 0 1 1\n";
const std::string kTypical = "50" + kCoil + "x\n";
const std::string kSlow = "400" + kCoil + "x\n";

// A program started with its standard streams as a test needs them.
struct Started {
  pid_t pid = -1;
  int feed = -1;  // the write end of its input pipe, when asked for
};

enum class Output { ToFile, ToDevFull, Closed };
const std::string kNoInput = "<&-";

// stdin_path empty: a pipe the test writes to (Started::feed); kNoInput:
// started without a standard input.  Standard
// output per out (the file: io/stdout), standard error to io/stderr.
// as_user: run as that user (the test running as root), 0 as this one.
Started Start(const std::string& binary, const fs::path& dir, const fs::path& io, const std::string& stdin_path,
              Output out = Output::ToFile, uid_t as_user = 0) {
  int pipe_fds[2] = {-1, -1};
  if (stdin_path.empty() && ::pipe(pipe_fds) != 0) return {};
  const std::string out_path = (io / "stdout").string(), err_path = (io / "stderr").string();
  Started s;
  s.pid = ::fork();
  if (s.pid == 0) {
    const bool no_input = stdin_path == kNoInput;
    const int in = stdin_path.empty() ? pipe_fds[0] : ::open(no_input ? "/dev/null" : stdin_path.c_str(), O_RDONLY);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(err, 2) < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    if (no_input) ::close(0);
    if (out == Output::Closed) {
      ::close(1);
    } else {
      const int fd = out == Output::ToDevFull ? ::open("/dev/full", O_WRONLY)
                                              : ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::dup2(fd, 1) < 0) ::_exit(127);
      ::close(fd);
    }
    for (int fd = 3; fd < 64; ++fd) ::close(fd);
    if (as_user != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(as_user) != 0 || ::setuid(as_user) != 0))
      ::_exit(126);
    std::signal(SIGPIPE, SIG_DFL);
    char* argv[] = {const_cast<char*>(binary.c_str()), nullptr};
    ::execv(binary.c_str(), argv);
    ::_exit(127);
  }
  if (pipe_fds[0] >= 0) {
    ::close(pipe_fds[0]);
    s.feed = pipe_fds[1];
  }
  return s;
}

struct Ended {
  int status = -1;  // exit status, or 128 + signal
  long peak_kb = 0;
};

Ended WaitFor(pid_t pid) {
  int status = 0;
  rusage usage{};
  Ended e;
  if (::wait4(pid, &status, 0, &usage) != pid) return e;
  e.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  e.peak_kb = usage.ru_maxrss;
  return e;
}

// Writes filler_bytes of filler, then text, into the pipe, and closes it.
void Feed(int fd, char filler, std::size_t filler_bytes, const std::string& text) {
  const auto previous = std::signal(SIGPIPE, SIG_IGN);  // a program that ended early
  const std::string chunk(1 << 20, filler);
  for (std::size_t left = filler_bytes; left > 0;) {
    const std::size_t n = std::min(left, chunk.size());
    if (::write(fd, chunk.data(), n) != ssize_t(n)) break;
    left -= n;
  }
  for (std::size_t from = 0; from < text.size();) {
    const ssize_t n = ::write(fd, text.data() + from, text.size() - from);
    if (n <= 0) break;
    from += std::size_t(n);
  }
  ::close(fd);
  std::signal(SIGPIPE, previous);
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
  return n;
}

// ---- another run in the same directory

TEST(SharedDirectory, OneRunAtATimeInADirectory) {
  const fs::path dir = FreshDirectory("shared"), other = FreshDirectory("shared-other");
  // Two runs started together: one of them is refused at once, before its
  // first question; the other runs.
  BackgroundProgram a(COILFREQ_BIN, kSlow, dir), b(COILFREQ_BIN, kSlow, dir);
  BackgroundProgram* loser = nullptr;
  BackgroundProgram* winner = nullptr;
  ASSERT_TRUE(a.WaitFor([&] { return !a.Running() || !b.Running(); }, std::chrono::seconds(60)));
  if (!a.Running()) {
    loser = &a, winner = &b;
  } else {
    loser = &b, winner = &a;
  }
  EXPECT_EQ(loser->Wait(), 1);
  const std::string holder = ReadFile(dir / "coilfreq.lock");
  ASSERT_TRUE(std::regex_match(holder, std::regex("[0-9]+\n"))) << holder;
  const std::string refusal = "another run is under way in this directory (process " +
                              holder.substr(0, holder.size() - 1) + ")\n";
  EXPECT_EQ(loser->Err(), "coilfreq: " + refusal);
  EXPECT_EQ(loser->Out(), "");
  ASSERT_TRUE(winner->Running()) << winner->Err();

#ifdef COILFREQ_CLASSIC_BIN
  // The classic edition shares the run report's name, and so the lock.
  const ProgramRun classic = RunProgram(COILFREQ_CLASSIC_BIN, ReadFile(kClassicData / "input.txt"), dir);
  EXPECT_EQ(classic.exit_status, 1);
  EXPECT_EQ(classic.err, "coilfreq-classic: " + refusal);
  EXPECT_EQ(classic.out, "");
#endif
  // A run in a directory of its own is not held up.
  const ProgramRun elsewhere = RunProgram(COILFREQ_BIN, kTypical, other);
  EXPECT_EQ(elsewhere.exit_status, 0) << elsewhere.err;
  EXPECT_EQ(ReadFile(other / "output.txt"), ReadFile(kStandardData / "output.txt"));

  // The run that holds the directory wrote alone: its header, its records.
  ASSERT_TRUE(winner->WaitFor([&] { return ReadFile(dir / "output.txt").find("C=") != std::string::npos; }));
  winner->Signal(SIGINT);
  EXPECT_EQ(winner->Wait(), 128 + SIGINT);
  std::string header;
  std::vector<std::string> records;
  EXPECT_TRUE(SplitReport(ReadFile(dir / "output.txt"), &header, &records));
  EXPECT_NE(header.find(" Grid Size = 400.000000\r\n"), std::string::npos);

  // Ctrl-C left the lock file, but no process holds it: it does not block,
  // and a run that ends normally removes it.
  ASSERT_TRUE(fs::exists(dir / "coilfreq.lock"));
  const ProgramRun after = RunProgram(COILFREQ_BIN, kTypical, dir);
  EXPECT_EQ(after.exit_status, 0) << after.err;
  EXPECT_EQ(ReadFile(dir / "output.txt"), ReadFile(kStandardData / "output.txt"));
  EXPECT_FALSE(fs::exists(dir / "coilfreq.lock"));
  fs::remove_all(dir);
  fs::remove_all(other);
}

TEST(SharedDirectory, StaleLockOfAnotherUserGivesWay) {
  // A directory all may write to, where a run of one user was stopped and
  // left its lock file (which no one else may write): another user's run
  // is not held up by it, whether or not the directory lets it remove the
  // file (the sticky bit of /tmp lets only the owner do so).
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  constexpr uid_t kNobody = 65534;
  for (const bool sticky : {false, true}) {
    const fs::path dir = FreshDirectory(sticky ? "shared-sticky" : "shared-open"), io = FreshDirectory("shared-io");
    fs::permissions(dir, fs::perms::all | (sticky ? fs::perms::sticky_bit : fs::perms::none));
    fs::permissions(io, fs::perms::all);
    WriteFile(dir / "coilfreq.lock", "1\n");
    fs::permissions(dir / "coilfreq.lock", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                               fs::perms::others_read);
    WriteFile(io / "stdin", kTypical);
    const Started s =
        Start(ProgramAnyUserMayRun(COILFREQ_BIN), dir, io, (io / "stdin").string(), Output::ToFile, kNobody);
    ASSERT_GT(s.pid, 0);
    EXPECT_EQ(WaitFor(s.pid).status, 0) << ReadFile(io / "stderr");
    EXPECT_EQ(ReadFile(dir / "output.txt"), ReadFile(kStandardData / "output.txt"));
    // Removed and replaced by the run's own where it could be; else kept.
    EXPECT_EQ(fs::exists(dir / "coilfreq.lock"), sticky);
    fs::remove_all(dir);
    fs::remove_all(io);
  }
}

// ---- answers without end

struct Edition {
  const char* name;
  std::string binary;
  std::string answers;    // a whole run, the final word included
  std::string rejection;  // what an over-long answer gets
};

std::vector<Edition> Editions() {
  std::vector<Edition> editions = {{"standard", COILFREQ_BIN, kTypical, " That is not a number!\n"}};
#ifdef COILFREQ_CLASSIC_BIN
  editions.push_back({"classic", COILFREQ_CLASSIC_BIN, ReadFile(kClassicData / "input.txt"), "Redo from start\n"});
#endif
  return editions;
}

TEST(EndlessInput, AnswerWithoutEndIsRefusedAtOnce) {
  for (const Edition& e : Editions()) {
    const fs::path dir = FreshDirectory(std::string("zero-") + e.name), io = FreshDirectory("zero-io");
    const Started s = Start(e.binary, dir, io, "/dev/zero");
    ASSERT_GT(s.pid, 0);
    // The first answer never ends; it is refused all the same.
    bool refused = false;
    for (int i = 0; i < 3000 && !refused; ++i) {
      refused = ReadFile(io / "stdout").find(e.rejection) != std::string::npos;
      if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(refused) << e.name;
    ::kill(s.pid, SIGKILL);
    WaitFor(s.pid);
    fs::remove_all(dir);
    fs::remove_all(io);
  }
}

TEST(EndlessInput, LongAnswerCostsNoMemoryAndTheDialogueGoesOn) {
  // 32 MB of one answer, then the whole dialogue: one refusal, a run like
  // any other, and the program's peak memory that of a run without it.
  constexpr std::size_t kLong = std::size_t(32) << 20;
  for (const Edition& e : Editions()) {
    long peak_kb[2] = {};
    for (int with_long_answer = 0; with_long_answer < 2; ++with_long_answer) {
      const fs::path dir = FreshDirectory(std::string("long-") + e.name), io = FreshDirectory("long-io");
      const Started s = Start(e.binary, dir, io, "");
      ASSERT_GT(s.pid, 0);
      Feed(s.feed, 'w', with_long_answer ? kLong : 0, with_long_answer ? "\n" + e.answers : e.answers);
      const Ended end = WaitFor(s.pid);
      EXPECT_EQ(end.status, 0) << e.name << ReadFile(io / "stderr");
      EXPECT_EQ(Count(ReadFile(io / "stdout"), e.rejection), std::size_t(with_long_answer)) << e.name;
      EXPECT_NE(ReadFile(dir / "output.txt").find("C="), std::string::npos) << e.name;
      peak_kb[with_long_answer] = end.peak_kb;
      fs::remove_all(dir);
      fs::remove_all(io);
    }
    EXPECT_LT(peak_kb[1] - peak_kb[0], 16 * 1024) << e.name << ": " << peak_kb[0] << " kB, then " << peak_kb[1];
  }
}

// ---- a console that cannot be written

TEST(ConsoleOutput, FailureIsReportedAtTheEndAndTheFilesAreWhole) {
  struct Case {
    Output out;
    const char* reason;
  } const cases[] = {{Output::ToDevFull, "No space left on device"}, {Output::Closed, "Bad file descriptor"}};
  for (const Edition& e : Editions()) {
    for (const Case& c : cases) {
      const fs::path dir = FreshDirectory(std::string("console-") + e.name), io = FreshDirectory("console-io");
      WriteFile(io / "stdin", e.answers);
      const Started s = Start(e.binary, dir, io, (io / "stdin").string(), c.out);
      ASSERT_GT(s.pid, 0);
      const Ended end = WaitFor(s.pid);
      EXPECT_EQ(end.status, 1) << e.name << " " << c.reason;
      EXPECT_EQ(ReadFile(io / "stderr"), std::string(e.binary == COILFREQ_BIN ? "coilfreq" : "coilfreq-classic") +
                                              ": standard output: " + c.reason + "\n");
      // A closed output lends its number to no file: the report holds no
      // console text, and the run's files are those of any run.
      const std::string report = ReadFile(dir / "output.txt");
      EXPECT_EQ(report.find("Units"), std::string::npos) << e.name;
      if (e.binary == COILFREQ_BIN) {
        EXPECT_EQ(report, ReadFile(kStandardData / "output.txt"));
        EXPECT_EQ(ReadFile(dir / "voutput.xls"), ReadFile(kStandardData / "voutput.xls"));
      } else {
        EXPECT_EQ(ReadFile(dir / "Voutput.xls"), ReadFile(kClassicData / "Voutput.xls"));
      }
      fs::remove_all(dir);
      fs::remove_all(io);
    }
  }
}

TEST(StandardStreams, StartedWithoutInputTheInputHasEnded) {
  // No file the run opens takes the missing input's place (the lock file
  // would be read as the answers).
  for (const Edition& e : Editions()) {
    const fs::path dir = FreshDirectory(std::string("no-input-") + e.name), io = FreshDirectory("no-input-io");
    const Started s = Start(e.binary, dir, io, kNoInput);
    ASSERT_GT(s.pid, 0);
    EXPECT_EQ(WaitFor(s.pid).status, 1) << e.name;
    EXPECT_EQ(ReadFile(io / "stderr"),
              std::string(e.binary == COILFREQ_BIN ? "coilfreq" : "coilfreq-classic") + ": end of input\n");
    EXPECT_TRUE(fs::is_empty(dir)) << e.name;
    fs::remove_all(dir);
    fs::remove_all(io);
  }
}

// ---- limits and leftovers

#ifdef COILFREQ_CLASSIC_BIN
TEST(FileSizeLimit, ClassicStopsNamingTheFileAndLeavesNoPartialFile) {
  // The header fits under the limit, the dump does not: the write fails
  // ("File too large") instead of the signal ending the program.
  const fs::path dir = FreshDirectory("classic-fsize");
  BackgroundProgram run(COILFREQ_CLASSIC_BIN, ReadFile(kClassicData / "input.txt"), dir, {.file_size_limit = 16384});
  EXPECT_EQ(run.Wait(), 1);
  const std::string err = run.Err();
  EXPECT_EQ(err.rfind("coilfreq-classic: Diag.xls: File too large\n", 0), 0u) << err;
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"output.txt"});
  fs::remove_all(dir);
}

TEST(EarlierRun, ItsMapsDumpAndPartialFilesGoWithTheNewReport) {
  // The classic edition stops after the new header when the room's grid is
  // over its limit (480 by 30 cells): no dump or map of this run is
  // written, and none of the earlier run may stand beside its header.
  const fs::path dir = FreshDirectory("earlier-run");
  for (const char* name : {"diag.xls", "voutput.xls", "soutput.xls", "Diag.xls", "Voutput.xls", "Soutput.xls",
                           "voutput.xls.partial", "Diag.xls.4242.partial", "output.txt.77.partial"})
    WriteFile(dir / name, "an earlier run\r\n");
  WriteFile(dir / "notes.txt", "the user's\r\n");
  WriteFile(dir / "voutput.xls.old.partial", "the user's\r\n");
  fs::create_symlink("/dev/null", dir / "soutput.xls.link");
  fs::remove(dir / "soutput.xls");
  fs::create_symlink("/dev/null", dir / "soutput.xls");  // the user's choice to throw that map away
  const std::string answers = "3\n1\n30\n480\n1\n0\n4\n1\n0\n0\n2\n2\n6\n10\n1\ny\n\n";
  const ProgramRun run = RunProgram(COILFREQ_CLASSIC_BIN, answers, dir);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "coilfreq-classic: Subscript out of range\n");
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"notes.txt", "output.txt", "soutput.xls", "soutput.xls.link",
                                                    "voutput.xls.old.partial"}));
  EXPECT_TRUE(fs::is_symlink(dir / "soutput.xls"));
  fs::remove_all(dir);
}
#endif

// ---- durability

TEST(Durability, ReportAfterEachWriteMapsAndDumpAtTheEnd) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs strace";
  const fs::path dir = FreshDirectory("durable");
  const fs::path trace = dir.parent_path() / (dir.filename().string() + ".trace");
  WriteFile(dir.parent_path() / (dir.filename().string() + ".stdin"), kTypical);
  // The leak checker of a sanitized build cannot work under a tracer.
  const std::string command = "cd '" + dir.string() +
                              "' && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
                              "strace -f -qq -y -e trace=fdatasync,rename -o '" +
                              trace.string() + "' '" + COILFREQ_BIN + "' < ../" + dir.filename().string() +
                              ".stdin > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The synced and renamed files, in order, with the process number taken
  // out of the partial names.
  std::vector<std::string> calls;
  const std::string text = ReadFile(trace);
  const std::regex sync_call(R"(fdatasync\(\d+</.*/([^/>]+)>\) = 0)"), rename_call(R"re(rename\("([^"]+)", .*\) = 0)re");
  const std::regex process(R"(\.\d+\.partial$)");
  for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
    const std::string line = text.substr(from, end - from);
    std::smatch m;
    if (std::regex_search(line, m, sync_call)) calls.push_back("sync " + std::regex_replace(m[1].str(), process, ".partial"));
    if (std::regex_search(line, m, rename_call)) calls.push_back("rename " + std::regex_replace(m[1].str(), process, ".partial"));
  }
  std::string header;
  std::vector<std::string> records;
  ASSERT_TRUE(SplitReport(ReadFile(dir / "output.txt"), &header, &records));
  ASSERT_GE(calls.size(), 5u);
  // The header on the disk under its partial name before it takes its place.
  EXPECT_EQ(calls[0], "sync output.txt.partial");
  EXPECT_EQ(calls[1], "rename output.txt.partial");
  // Every record as it is appended.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "sync output.txt"), std::ptrdiff_t(records.size()));
  // The dump and the maps once, after their last rewrite.
  std::vector<std::string> last(calls.end() - 3, calls.end());
  std::sort(last.begin(), last.end());
  EXPECT_EQ(last, (std::vector<std::string>{"sync diag.xls", "sync soutput.xls", "sync voutput.xls"}));
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("sync", 0) == 0; }),
            std::ptrdiff_t(1 + records.size() + 3));
  fs::remove_all(dir);
  fs::remove(trace);
  fs::remove(dir.parent_path() / (dir.filename().string() + ".stdin"));
}

}  // namespace
}  // namespace coilfreq::testing
