#include "web/runs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "output/pass_record.h"
#include "web/zip_file.h"

namespace coilfreq::web {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

const std::vector<std::string>& RunFileNames() {
  static const std::vector<std::string> names = {"output.txt",   "diag.xls",      "voutput.xls", "soutput.xls",
                                                 "geometry.png", "potential.png", "field.png"};
  return names;
}

const std::vector<std::string>& StudyFileNames() {
  static const std::vector<std::string> names = {"study.csv", "study.png", "study.txt"};
  return names;
}

std::vector<std::vector<std::string>> CsvRecords(const std::string& text, bool whole) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
      continue;
    }
    if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      continue;  // the line end's first half
    } else if (c == '\n') {
      record.push_back(std::move(field));
      records.push_back(std::move(record));
      field.clear();
      record.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (whole && any && !quoted) {
    if (!field.empty() && field.back() == '\r') field.pop_back();
    record.push_back(std::move(field));
    records.push_back(std::move(record));
  }
  return records;
}

std::string RandomId() {
  unsigned char bytes[16] = {};
  std::ifstream random("/dev/urandom", std::ios::binary);
  random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  if (!random) throw std::runtime_error("/dev/urandom cannot be read");
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += hex[b >> 4];
    id += hex[b & 15];
  }
  return id;
}

struct Runs::Run {
  std::string id;
  fs::path dir;
  bool converged = false;
  std::optional<StudyOptions> study;  // a study, not a run of the calculator
  enum class State { Queued, Running, Ended } state = State::Queued;
  pid_t pid = -1;
  bool stop = false;  // Stop or Leave was asked
  bool left = false;  // the page has gone: remove the directory once ended
  bool ended_files = false;
  std::vector<std::string> events;
  Clock::time_point ended_at;
  std::string outcome;
};


pid_t StartProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
                   const fs::path& input_file, const fs::path& error_file, int& out_fd) {
  // Everything the child needs is made before the fork: the server has other
  // threads, one of which may hold the allocator's lock at the fork, so the
  // child allocates nothing between fork and exec.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string cannot_run = program + ": cannot be run\n";
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    const int in = ::open(input_file.c_str(), O_RDONLY);
    const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(dir.c_str()) != 0)
      ::_exit(127);
    ::setpgid(0, 0);
    // The signals as a program started from a terminal has them: the server
    // blocks the ones it waits for.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(program.c_str(), argv.data());
    if (::write(2, cannot_run.data(), cannot_run.size()) < 0) {}
    ::_exit(127);
  }
  // Also here, so that the group is there for a signal sent at once.
  ::setpgid(pid, pid);
  ::close(fds[1]);
  out_fd = fds[0];
  return pid;
}

namespace {

// Ctrl-C as a terminal gives it: to the program's process group.
void Interrupt(pid_t pid) { ::kill(-pid, SIGINT); }

// A line of the run's console output as an event: a pass line with its
// figures (the program's own digits, read as the run report's records are),
// the converged mode's bounds, or any other line.
json LineEvent(const std::string& line) {
  if (PassRecord r; ParsePassRecord<StandardEdition>(line, r))
    return {{"type", "pass"}, {"line", line}, {"sweeps", std::to_string(r.sweeps)}, {"C", r.C}, {"change", r.Err}, {"F", r.F}};
  static const std::regex bounds(
      R"(^\s*([CF]) = (\S+) (pF|Hz), between (\S+) and (\S+) on neighbouring grids\s*$)");
  static const std::regex electrostatic(R"(^\s*Electrostatic C=\s*(\S+) pF\s+F=\s*(\S+) Hz\s*$)");
  std::smatch m;
  if (std::regex_match(line, m, bounds))
    return {{"type", "bounds"}, {"line", line}, {"of", m[1]}, {"value", m[2]}, {"low", m[4]}, {"high", m[5]}};
  if (std::regex_match(line, m, electrostatic))
    return {{"type", "electrostatic"}, {"line", line}, {"C", m[1]}, {"F", m[2]}};
  return {{"type", "line"}, {"line", line}};
}

// Waits for pid, up to limit; then SIGKILL.  The exit status as waitpid gives it.
int WaitWithLimit(pid_t pid, std::chrono::seconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return status;
    if (Clock::now() > end) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

Runs::Runs(RunsConfig config) : config_(std::move(config)) {}

void Runs::Close() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  for (auto& [id, run] : runs_) {
    run->stop = true;
    if (run->pid > 0) Interrupt(run->pid);
  }
  changed_.notify_all();
}

Runs::~Runs() {
  Close();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return workers_ == 0; });
  std::error_code ec;
  for (auto& [id, run] : runs_) fs::remove_all(run->dir, ec);
}

std::optional<std::string> Runs::Start(const std::string& answers_file, bool converged) {
  auto run = std::make_shared<Run>();
  run->converged = converged;
  return Add(answers_file, run);
}

std::optional<std::string> Runs::StartStudy(const std::string& answers_file, const StudyOptions& study) {
  if (config_.study.empty()) return std::nullopt;
  auto run = std::make_shared<Run>();
  run->study = study;
  return Add(answers_file, run);
}

std::optional<std::string> Runs::Add(const std::string& answers_file, std::shared_ptr<Run> run) {
  Sweep();
  std::lock_guard lock(mutex_);
  if (closing_ || runs_.size() >= config_.max_runs) return std::nullopt;
  run->id = RandomId();
  run->dir = config_.base / run->id;
  std::error_code ec;
  fs::create_directory(run->dir, ec);
  if (ec) return std::nullopt;
  fs::permissions(run->dir, fs::perms::owner_all, ec);
  {
    std::ofstream answers(run->dir / "answers.txt", std::ios::binary);
    answers << answers_file;
  }
  runs_[run->id] = run;
  queue_.push_back(run->id);
  ++workers_;
  std::thread([this, run] {
    Work(run);
    std::lock_guard done(mutex_);
    --workers_;
    changed_.notify_all();
  }).detach();
  return run->id;
}

void Runs::Publish(Run& run, std::string event) {
  run.events.push_back(std::move(event));
  changed_.notify_all();
}

void Runs::PublishPlaces() {
  for (size_t place = 0; place < queue_.size(); ++place)
    if (auto it = runs_.find(queue_[place]); it != runs_.end())
      Publish(*it->second, json{{"type", "queued"}, {"place", place + 1}}.dump());
}

struct Runs::ProgramEnd {
  bool started = false;
  int error = 0;   // why it could not start, as errno
  int status = 0;  // as waitpid gives it
  bool timed_out = false;
};

Runs::ProgramEnd Runs::RunProgram(Run& run, const std::string& program, const std::vector<std::string>& args,
                                  const char* input, const char* error_file, std::chrono::milliseconds every,
                                  const std::function<void(std::string_view)>& take,
                                  const std::function<void()>& look) {
  ProgramEnd end;
  int out = -1;
  const pid_t pid = StartProgram(program, args, run.dir, run.dir / input, run.dir / error_file, out);
  end.error = errno;
  std::unique_lock lock(mutex_);
  run.pid = pid;
  if (pid > 0 && run.stop) Interrupt(pid);
  lock.unlock();
  if (pid < 0) return end;
  end.started = true;
  const Clock::time_point deadline = Clock::now() + config_.time_limit;
  char buf[4096];
  for (;;) {
    pollfd p{out, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(every.count()));
    if (ready < 0 && errno != EINTR) break;
    if (!end.timed_out && Clock::now() > deadline) {
      end.timed_out = true;
      Interrupt(pid);
    }
    look();
    if (ready <= 0) continue;
    const ssize_t n = ::read(out, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    take(std::string_view(buf, size_t(n)));
  }
  ::close(out);
  while (::waitpid(pid, &end.status, 0) < 0 && errno == EINTR) {}
  lock.lock();
  run.pid = -1;
  return end;
}

void Runs::Work(std::shared_ptr<Run> run) {
  std::unique_lock lock(mutex_);
  PublishPlaces();
  changed_.wait(lock, [&] {
    return closing_ || run->stop || (!queue_.empty() && queue_.front() == run->id && running_ < config_.slots);
  });
  queue_.erase(std::remove(queue_.begin(), queue_.end(), run->id), queue_.end());
  if (closing_ || run->stop) {
    run->outcome = "stopped";
  } else {
    ++running_;
    run->state = Run::State::Running;
    Publish(*run, json{{"type", "started"}, {"converged", run->study ? run->study->converged : run->converged}}.dump());
  }
  PublishPlaces();
  lock.unlock();
  if (run->study) return WorkStudy(run);

  std::string message;
  int passes = 0;
  std::string last_C, last_F;
  json between = json::object();  // the converged mode's bounds, by figure
  if (run->state == Run::State::Running) {
    std::vector<std::string> args;
    if (run->converged) args.push_back("--converged");
    std::string pending;
    bool forwarding = false;  // from the column heads on: the run's own lines
    const ProgramEnd ran = RunProgram(
        *run, config_.coilfreq, args, "answers.txt", "coilfreq.err", std::chrono::milliseconds(200),
        [&](std::string_view piece) {
          pending.append(piece);
          for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!forwarding) {
              forwarding = line.find("Ccalc (pF)") != std::string::npos;
              continue;
            }
            if (line.find("type any key and press return") != std::string::npos) continue;
            json event = LineEvent(line);
            if (event["type"] == "pass") {
              ++passes;
              last_C = event["C"];
              last_F = event["F"];
            } else if (event["type"] == "bounds") {
              // The converged figure stands in the pass's place, with its doubt.
              (event["of"] == "C" ? last_C : last_F) = event["value"];
              between[event["of"].get<std::string>()] = {event["low"], event["high"]};
            }
            lock.lock();
            Publish(*run, event.dump());
            lock.unlock();
          }
        },
        [] {});
    lock.lock();
    if (!ran.started) {
      run->outcome = "failed";
      message = "cannot start " + config_.coilfreq + ": " + std::strerror(ran.error);
    } else if (run->stop) {
      run->outcome = "stopped";
    } else if (ran.timed_out) {
      run->outcome = "time limit";
    } else if (WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0) {
      run->outcome = "settled";
    } else {
      run->outcome = "failed";
      message = FirstLine(run->dir / "coilfreq.err");
      if (message.empty()) message = "coilfreq ended without a figure";
    }
    --running_;
    changed_.notify_all();
    const bool pictures = passes > 0 && !config_.plot.empty() && !run->left && !closing_;
    lock.unlock();

    // The pictures of whatever the run wrote, by the plot program as it is.
    json picture_names = json::array();
    if (pictures) {
      int plot_out = -1;
      fs::path empty = run->dir / "plot.in";
      { std::ofstream touch(empty); }
      const pid_t plot = StartProgram(config_.plot, {"."}, run->dir, empty, run->dir / "plot.err", plot_out);
      if (plot > 0) {
        // Its standard output is not needed; the pipe is drained so it never blocks.
        std::thread drain([plot_out] {
          char b[512];
          while (::read(plot_out, b, sizeof b) > 0) {}
          ::close(plot_out);
        });
        WaitWithLimit(plot, std::chrono::seconds(120));
        drain.join();
      }
      for (const char* name : {"geometry.png", "potential.png", "field.png"})
        if (fs::exists(run->dir / name)) picture_names.push_back(name);
      if (picture_names.empty()) {
        const std::string why = FirstLine(run->dir / "plot.err");
        if (!why.empty()) message += (message.empty() ? "" : "; ") + why;
      }
    }
    std::vector<fs::path> files;
    for (const char* name : {"output.txt", "diag.xls", "voutput.xls", "soutput.xls"})
      if (fs::exists(run->dir / name)) files.push_back(run->dir / name);
    std::string zip_error;
    if (!files.empty()) WriteStoredZip(run->dir / kRunZip, files, zip_error);
    lock.lock();
    Publish(*run, json{{"type", "pictures"}, {"names", picture_names}}.dump());
  } else {
    lock.lock();
  }
  End(*run, json{{"type", "end"},
                 {"outcome", run->outcome},
                 {"passes", passes},
                 {"C", last_C},
                 {"F", last_F},
                 {"between", between},
                 {"message", message}}
                .dump());
}

namespace {

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// What a target search found, in the study's own words: the lines after the
// first empty one of its summary (study.txt) where it writes one, else those
// after the last empty line of its standard output.
std::vector<std::string> SearchVerdict(const fs::path& folder, const fs::path& standard_output) {
  std::vector<std::string> verdict;
  if (fs::is_regular_file(folder / "study.txt")) {
    const std::vector<std::string> lines = Lines(ReadText(folder / "study.txt"));
    auto blank = std::find(lines.begin(), lines.end(), "");
    if (blank != lines.end()) verdict.assign(blank + 1, lines.end());
  } else {
    const std::vector<std::string> lines = Lines(ReadText(standard_output));
    auto blank = std::find(lines.rbegin(), lines.rend(), "");
    if (blank != lines.rend()) verdict.assign(blank.base(), lines.end());
  }
  verdict.erase(std::remove(verdict.begin(), verdict.end(), ""), verdict.end());
  return verdict;
}

// The last line the program wrote on its standard error that says why,
// without the hint at --help that follows a usage message.
std::string LastWords(const fs::path& error_file) {
  const std::vector<std::string> lines = Lines(ReadText(error_file));
  for (auto it = lines.rbegin(); it != lines.rend(); ++it)
    if (!it->empty() && it->rfind("Try '", 0) != 0) return *it;
  return {};
}

}  // namespace

void Runs::WorkStudy(std::shared_ptr<Run> run) {
  std::unique_lock lock(mutex_, std::defer_lock);
  const fs::path folder = run->dir / kStudyFolder;
  std::vector<std::vector<std::string>> sent;  // the table's header and rows as the page has them
  std::string message;
  ProgramEnd ran;  // nothing ran while it stays so
  if (run->state == Run::State::Running) {
    std::vector<std::string> args{"answers.txt"};
    for (const std::string& v : run->study->varies) args.insert(args.end(), {"--vary", v});
    if (!run->study->target_frequency.empty()) args.insert(args.end(), {"--target-frequency", run->study->target_frequency});
    if (run->study->converged) args.push_back("--converged");
    args.insert(args.end(), {"--out", kStudyFolder});
    { std::ofstream touch(run->dir / "study.in"); }
    // The table is read from its file whenever the file has changed; each
    // change goes to the page as the rows from the first that differs.
    auto publish_table = [&](bool whole) {
      std::error_code ec;
      if (!fs::is_regular_file(folder / "study.csv", ec)) return;
      std::vector<std::vector<std::string>> table = CsvRecords(ReadText(folder / "study.csv"), whole);
      if (table.empty()) return;
      if (!sent.empty() && table[0] != sent[0]) sent.clear();
      size_t from = 1;
      while (from < table.size() && from < sent.size() && table[from] == sent[from]) ++from;
      if (from == table.size() && from == sent.size()) return;
      json rows = json::array();
      for (size_t i = from; i < table.size(); ++i) rows.push_back(table[i]);
      const json event = {{"type", "rows"}, {"header", table[0]}, {"from", from - 1}, {"rows", rows}};
      sent = std::move(table);
      lock.lock();
      Publish(*run, event.dump());
      lock.unlock();
    };
    std::ofstream standard_output(run->dir / "study.out", std::ios::binary);
    fs::file_time_type seen{};
    std::uintmax_t seen_size = 0;
    ran = RunProgram(
        *run, config_.study, args, "study.in", "study.err", std::chrono::milliseconds(250),
        [&](std::string_view piece) {
          standard_output.write(piece.data(), std::streamsize(piece.size()));
          standard_output.flush();
        },
        [&] {
          std::error_code ec;
          const fs::file_time_type written = fs::last_write_time(folder / "study.csv", ec);
          const std::uintmax_t size = ec ? 0 : fs::file_size(folder / "study.csv", ec);
          if (!ec && (written != seen || size != seen_size)) {
            seen = written, seen_size = size;
            publish_table(false);
          }
        });
    if (ran.started) {
      publish_table(true);
    } else {
      message = "cannot start " + config_.study + ": " + std::strerror(ran.error);
    }
    lock.lock();
    --running_;
    changed_.notify_all();
    lock.unlock();
  }

  // What the study left: its table, its picture and a search's verdict.
  json files = json::array();
  for (const std::string& name : StudyFileNames())
    if (fs::is_regular_file(folder / name)) files.push_back(name);
  json verdict = json::array();
  if (run->state == Run::State::Running && !run->study->target_frequency.empty())
    for (const std::string& line : SearchVerdict(folder, run->dir / "study.out")) verdict.push_back(line);
  lock.lock();
  if (run->state == Run::State::Queued || run->stop) {
    run->outcome = "stopped";
  } else if (ran.timed_out) {
    run->outcome = "time limit";
  } else if (!fs::is_regular_file(folder / "study.csv")) {
    run->outcome = "failed";
    if (message.empty()) message = LastWords(run->dir / "study.err");
    if (message.empty()) message = "coilfreq-study ended without a table";
  } else {
    // A study whose variants did not all give a figure says so, and ends
    // with a status other than 0; its table says which and why.
    run->outcome = "done";
    if (!(WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0)) message = LastWords(run->dir / "study.err");
  }
  End(*run, json{{"type", "end"},
                 {"outcome", run->outcome},
                 {"rows", sent.empty() ? 0 : sent.size() - 1},
                 {"files", files},
                 {"verdict", verdict},
                 {"message", message}}
                .dump());
}

void Runs::End(Run& run, std::string event) {
  run.state = Run::State::Ended;
  run.ended_at = Clock::now();
  Publish(run, std::move(event));
  if (run.left && !closing_) Remove(Find(run.id));
}

void Runs::Remove(const std::shared_ptr<Run>& run) {
  std::error_code ec;
  fs::remove_all(run->dir, ec);
  runs_.erase(run->id);
}

std::shared_ptr<Runs::Run> Runs::Find(const std::string& id) {
  auto it = runs_.find(id);
  return it == runs_.end() ? nullptr : it->second;
}

bool Runs::Stop(const std::string& id) {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<Run> run = Find(id);
  if (!run) return false;
  if (run->state != Run::State::Ended) run->stop = true;
  if (run->pid > 0) Interrupt(run->pid);
  changed_.notify_all();
  return true;
}

bool Runs::Leave(const std::string& id) {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<Run> run = Find(id);
  if (!run) return false;
  run->left = true;
  if (run->state == Run::State::Ended) {
    Remove(run);
    return true;
  }
  run->stop = true;
  if (run->pid > 0) Interrupt(run->pid);
  changed_.notify_all();
  return true;
}

bool Runs::Events(const std::string& id, size_t from, std::chrono::milliseconds timeout,
                  std::vector<std::string>& events, bool& ended) {
  std::unique_lock lock(mutex_);
  std::shared_ptr<Run> run = Find(id);
  if (!run) return false;
  changed_.wait_for(lock, timeout, [&] {
    return run->events.size() > from || run->state == Run::State::Ended || closing_;
  });
  for (size_t i = from; i < run->events.size(); ++i) events.push_back(run->events[i]);
  ended = (run->state == Run::State::Ended && from + events.size() >= run->events.size()) || closing_;
  return true;
}

std::optional<fs::path> Runs::File(const std::string& id, const std::string& name) {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<Run> run = Find(id);
  if (!run || run->state != Run::State::Ended) return std::nullopt;
  fs::path path;
  if (run->study) {
    const std::vector<std::string>& names = StudyFileNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return std::nullopt;
    path = run->dir / kStudyFolder / name;
  } else {
    const std::vector<std::string>& names = RunFileNames();
    if (name != kRunZip && std::find(names.begin(), names.end(), name) == names.end()) return std::nullopt;
    path = run->dir / name;
  }
  if (!fs::is_regular_file(path)) return std::nullopt;
  return path;
}

std::optional<std::string> Runs::Status(const std::string& id) {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<Run> run = Find(id);
  if (!run) return std::nullopt;
  const char* state = run->state == Run::State::Queued    ? "queued"
                      : run->state == Run::State::Running ? "running"
                                                          : "ended";
  return json{{"state", state},
              {"kind", run->study ? "study" : "run"},
              {"outcome", run->outcome},
              {"events", run->events.size()}}
      .dump();
}

void Runs::Sweep() {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = Clock::now();
  std::vector<std::shared_ptr<Run>> expired;
  for (auto& [id, run] : runs_)
    if (run->state == Run::State::Ended && now - run->ended_at >= config_.keep_for) expired.push_back(run);
  for (const auto& run : expired) Remove(run);
}

size_t Runs::Held() {
  std::lock_guard lock(mutex_);
  return runs_.size();
}

}  // namespace coilfreq::web
