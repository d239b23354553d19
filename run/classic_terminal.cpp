#include "run/classic_terminal.h"

#include "core/number_reader.h"  // kMaxAnswerLength

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>

namespace coilfreq {

namespace {

// What the signal handlers need to put the terminal back; written only while
// no handler can run on it, read by the handlers.
struct SavedTerminal {
  int in_fd = -1, out_fd = -1;
  bool have_modes = false;
  termios modes{};
  volatile sig_atomic_t modes_changed = 0;
  volatile sig_atomic_t colours_set = 0;
};
SavedTerminal g_saved;

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
struct sigaction g_previous[sizeof kEndingSignals / sizeof kEndingSignals[0]];

// Async-signal-safe: tcsetattr and write only.
void RestoreSaved() {
  if (g_saved.have_modes && g_saved.modes_changed) {
    tcsetattr(g_saved.in_fd, TCSANOW, &g_saved.modes);
    g_saved.modes_changed = 0;
  }
  if (g_saved.colours_set) {
    const std::string_view reset = screen::kNormalColours;
    const ssize_t ignored = write(g_saved.out_fd, reset.data(), reset.size());
    (void)ignored;
    g_saved.colours_set = 0;
  }
}

// Puts the terminal back, then lets the signal end the program as its
// default action would (the handler was reset to it on entry).
void OnEndingSignal(int sig) {
  const int saved_errno = errno;
  RestoreSaved();
  raise(sig);  // delivered, with the default action, when the handler returns
  errno = saved_errno;
}

}  // namespace

ClassicTerminal::ClassicTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
  in_tty_ = isatty(in_fd) == 1;
  out_tty_ = isatty(out_fd) == 1;
  const char* term = std::getenv("TERM");
  colours_ = out_tty_ && term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
  g_saved.in_fd = in_fd;
  g_saved.out_fd = out_fd;
  g_saved.have_modes = in_tty_ && tcgetattr(in_fd, &g_saved.modes) == 0;
  if (!g_saved.have_modes) in_tty_ = false;
  g_saved.modes_changed = 0;
  g_saved.colours_set = 0;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
    // A signal the program was started to ignore stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    sigaction(kEndingSignals[i], &action, nullptr);
  }
}

ClassicTerminal::~ClassicTerminal() {
  Restore();
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &g_previous[i], nullptr);
}

std::string_view ClassicTerminal::SetColours() {
  if (!colours_) return {};
  g_saved.colours_set = 1;
  return screen::kYellowOnBlue;
}

std::string_view ClassicTerminal::Clear() const { return colours_ ? screen::kClear : std::string_view{}; }

void ClassicTerminal::KeyMode() {
  if (!in_tty_ || key_mode_) return;
  termios keys = g_saved.modes;
  keys.c_lflag &= ~tcflag_t(ICANON | ECHO);
  keys.c_cc[VMIN] = 0;  // a read takes what is waiting and never blocks
  keys.c_cc[VTIME] = 0;
  g_saved.modes_changed = 1;
  tcsetattr(in_fd_, TCSANOW, &keys);
  key_mode_ = true;
}

void ClassicTerminal::LineMode() {
  if (!in_tty_ || !key_mode_) return;
  tcsetattr(in_fd_, TCSANOW, &g_saved.modes);
  g_saved.modes_changed = 0;
  key_mode_ = false;
}

bool ClassicTerminal::TakeKeyPress(int timeout_ms) {
  if (!in_tty_) return false;
  KeyMode();
  pollfd p{in_fd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, timeout_ms);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0 || !(p.revents & POLLIN)) return false;
  // The key (some keys send several characters) and whatever else was typed
  // with it: none of it belongs to the next answer.
  char buf[256];
  for (int rounds = 0; rounds < 64; ++rounds) {
    const ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n <= 0) break;
  }
  pending_.clear();
  return true;
}

ClassicTerminal::Line ClassicTerminal::ReadLine(std::string& line) {
  LineMode();
  std::size_t searched = 0;  // pending_ up to here holds no line end
  for (;;) {
    const std::size_t end = pending_.find('\n', searched);
    if (end != std::string::npos) {
      if (skip_to_line_end_) {
        // The end of a line refused for its length: what follows is new.
        pending_.erase(0, end + 1);
        skip_to_line_end_ = false;
        searched = 0;
        continue;
      }
      if (end > kMaxAnswerLength) {
        pending_.erase(0, end + 1);
        return Line::TooLong;
      }
      line.assign(pending_, 0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Line::Read;
    }
    if (skip_to_line_end_) {
      pending_.clear();
    } else if (pending_.size() > kMaxAnswerLength) {
      pending_.clear();
      skip_to_line_end_ = true;
      return Line::TooLong;
    }
    searched = pending_.size();
    char buf[4096];
    const ssize_t n = read(in_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The end of the input (or a terminal that has gone): a last line
      // without its line end still counts.
      if (pending_.empty()) return Line::EndOfInput;
      line.swap(pending_);
      pending_.clear();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return Line::Read;
    }
    pending_.append(buf, std::size_t(n));
  }
}

void ClassicTerminal::Restore() {
  key_mode_ = false;
  RestoreSaved();
}

}  // namespace coilfreq
