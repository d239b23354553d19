#include "study/study_main.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "output/text_file.h"
#include "grid/field_grid.h"
#include "run/grid_fit.h"
#include "study/study_answers.h"
#include "study/study_directory.h"
#include "study/study_names.h"
#include "study/study_picture.h"
#include "study/study_table.h"
#include "study/target_search.h"
#include "study/variant_run.h"
#include "study/vary_option.h"

#ifndef COILFREQ_VERSION
#define COILFREQ_VERSION "unknown"
#endif

namespace coilfreq::study {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgram = "coilfreq-study";
// A bracket found inside an interval whose ends lie on one side of the
// target: F crosses the target an even number of times, so at least once more.
constexpr std::string_view kAnotherCrossing = "; F turns back within the interval and meets the target at least once more";

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int sig) { g_interrupted = sig; }

std::string Help() {
  std::ostringstream h;
  h << "usage: coilfreq-study ANSWERS --vary NAME=FROM:TO:STEP|NAME=V1,V2,... [--vary ...]\n"
       "                      [--target-frequency HZ] [--jobs N] [--out DIR] [--force] [--keep-files]\n"
       "                      [--converged] [--svg]\n"
       "\n"
       "Runs the standard edition coilfreq (found beside this program) on the coil of ANSWERS,\n"
       "a coilfreq answers file as in the examples, once for every value of the answers varied:\n"
       "one --vary gives a line study, two a grid.  Each variant is checked with the program's\n"
       "own dialogue first; one it would refuse is a row with its message and is not run.\n"
       "The variants run side by side, each on its share of the processors.\n"
       "\n"
       "Options:\n"
       "  --vary NAME=FROM:TO:STEP   FROM, FROM+STEP, ... up to TO\n"
       "  --vary NAME=V1,V2,...      the values given\n"
       "  --target-frequency HZ      with one --vary NAME=LO:HI of a height or size of the coil's\n"
       "                             parts ([whole cells] or [drawn] below): the neighbouring\n"
       "                             values in [LO, HI] whose F bracket HZ, found by bisection\n"
       "                             over the steps the grid takes\n"
       "  --jobs N                   variants at a time (default: one per processor, at most\n"
       "                             one per variant); each runs on its share of the processors,\n"
       "                             and starts only when its grid's memory fits beside those\n"
       "                             running (else it runs alone)\n"
       "  --out DIR                  where the results go (default: a new study-DATE-TIME); one\n"
       "                             study at a time writes there\n"
       "  --keep-files               keep each variant's files in DIR/NAME=VALUE[,NAME=VALUE]/\n"
       "  --force                    write into a DIR that is not empty: what an earlier study\n"
       "                             made there is replaced, anything else is left as it is\n"
       "  --converged                run each variant as coilfreq --converged (the grid's own\n"
       "                             fixed point); the table gains the electrostatic C and F,\n"
       "                             the ratio of the figure to it and the figure's bounds on\n"
       "                             the neighbouring grids, the picture draws those bounds as\n"
       "                             a band, and a target search uses the converged figure\n"
       "  --svg                      study.svg instead of study.png\n"
       "  --help, --version\n"
       "\n"
       "Results: DIR/study.csv (the varied values, C (pF), F (Hz), passes, sweeps, warnings,\n"
       "seconds, status), the same table on standard output as rows complete, and study.png:\n"
       "F and C against the first varied answer, one curve per value of the second.\n"
       "\n"
       "Names (the question each answers, and its unit):\n";
  for (const AnswerName& n : AnswerNames()) {
    h << "  " << n.name << std::string(26 - n.name.size(), ' ') << QuestionLine(n.question) << " ("
      << n.unit << ")" << (n.whole_cells ? " [whole cells]" : MovesTheDrawing(n.question) ? " [drawn]" : "") << "\n";
  }
  h << "A bare coil is asked no terminal questions: varying a terminal answer needs a\n"
       "terminated coil (or, with coil-type varied too, it changes the terminated variants only).\n"
       "\n"
       "Example:\n"
       "  coilfreq-study examples/typical.txt --vary terminal-height=40:56:4 --vary toroid-diameter=12,16,20\n"
       "  coilfreq-study examples/typical.txt --vary terminal-height=40:60 --target-frequency 140000\n";
  return h.str();
}

struct Options {
  std::string answers;
  std::vector<Vary> varies;
  std::optional<double> target;
  int jobs = 0;
  std::string out;
  bool keep = false;
  bool force = false;
  bool converged = false;  // each variant run as coilfreq --converged
  bool svg = false;
};

std::string TimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

class Study {
 public:
  Study(const Options& o, std::ostream& out, std::ostream& err)
      : o_(o), out_(out), err_(err), progress_(::isatty(2) == 1), start_(std::chrono::steady_clock::now()) {}

  std::vector<StudyRow> rows;
  std::vector<std::string> names;
  std::string dir, work, program;
  std::string length_unit = "answers' unit";  // the unit of the answers' lengths

  void PrintHeader() { out_ << CsvHeader(names, o_.converged) << "\n" << std::flush; }

  // Runs the rows given (already checked) at most jobs at a time, each on its
  // share of the processors and only when its memory fits beside those under
  // way; false when the study was interrupted.
  bool Run(const std::vector<size_t>& which, int jobs) {
    std::vector<size_t> queue;
    for (size_t i : which) {
      if (!rows[i].refused.empty()) {
        rows[i].done = true;
      } else {
        queue.push_back(i);
      }
    }
    PrintReady();
    total_ += queue.size();
    if (queue.empty()) return true;
    if (jobs <= 0) jobs = 1;
    if (size_t(jobs) > queue.size()) jobs = int(queue.size());
    const std::vector<std::vector<int>> shares = ShareCpus(AllowedCpus(), jobs);
    struct Running {
      size_t row;
      size_t slot;
      std::chrono::steady_clock::time_point started;
      int error_pipe;
      ErrorTail error;
      double estimate;
    };
    std::map<pid_t, Running> running;
    std::vector<bool> slot_busy(shares.size(), false);
    const double address_limit = AddressSpaceLimit();
    auto estimate = [&](size_t r, size_t slot) {
      const int threads = shares[slot].empty() ? AvailableThreads() : int(shares[slot].size());
      return o_.converged ? ConvergedRunMemoryBytes(rows[r].grid_x, rows[r].grid_y, threads)
                          : RunMemoryBytes(rows[r].grid_x, rows[r].grid_y, threads);
    };
    auto fits = [&](double needed) {
      if (running.empty()) return true;
      std::vector<MemoryInUse> in_use;
      for (const auto& [pid, run] : running) in_use.push_back({run.estimate, ResidentBytes(pid)});
      return FitsBeside(needed, in_use, AvailableMemoryBytes(), address_limit);
    };
    size_t next = 0;
    auto last_progress = std::chrono::steady_clock::now() - std::chrono::seconds(10);
    while (next < queue.size() || !running.empty()) {
      while (!g_interrupted && next < queue.size() && running.size() < shares.size()) {
        size_t slot = 0;
        while (slot_busy[slot]) ++slot;
        const size_t r = queue[next];
        const double needed = estimate(r, slot);
        if (!fits(needed)) break;
        ++next;
        const std::string in = (fs::path(work) / (std::to_string(r) + ".in")).string();
        std::error_code ec;
        fs::create_directory(RunFolder(r), ec);
        std::ofstream(in, std::ios::binary) << rows[r].answers;
        std::string error;
        const std::vector<std::string> args = o_.converged ? std::vector<std::string>{"--converged"}
                                                           : std::vector<std::string>{};
        const StartedVariant started = StartVariant(program, args, RunFolder(r), in, shares[slot], error);
        if (started.pid < 0) {
          rows[r].failed = error;
          rows[r].done = true;
          continue;
        }
        slot_busy[slot] = true;
        running.emplace(started.pid, Running{r, slot, std::chrono::steady_clock::now(), started.error_pipe, {}, needed});
      }
      if (g_interrupted) {
        // Stopped: the runs under way are ended, each with its process group,
        // and the working folder they ran in goes with the rest of it.
        for (auto& [pid, run] : running) ::kill(-pid, SIGKILL);
        for (auto& [pid, run] : running) {
          int status;
          while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
          ::close(run.error_pipe);
        }
        ClearProgress();
        return false;
      }
      // Wait a little for a run's words or its end.
      std::vector<pollfd> pipes;
      for (const auto& [pid, run] : running) pipes.push_back({run.error_pipe, POLLIN, 0});
      ::poll(pipes.data(), pipes.size(), 20);
      for (auto& [pid, run] : running) DrainPipe(run.error_pipe, run.error);
      int status = 0;
      const pid_t pid = ::waitpid(-1, &status, WNOHANG);
      if (pid <= 0) {
        if (progress_ && Seconds(last_progress) >= 0.5) {
          ShowProgress();
          last_progress = std::chrono::steady_clock::now();
        }
        continue;
      }
      auto it = running.find(pid);
      if (it == running.end()) continue;
      Running run = std::move(it->second);
      running.erase(it);
      DrainPipe(run.error_pipe, run.error);
      ::close(run.error_pipe);
      slot_busy[run.slot] = false;
      StudyRow& row = rows[run.row];
      row.seconds = Seconds(run.started);
      Finish(run.row, status, run.error);
      ++finished_;
      PrintReady();
      if (progress_) ShowProgress();
    }
    ClearProgress();
    return true;
  }

  // Writes the table and the picture, each whole or not at all.
  int WriteResults(bool interrupted) {
    // A reader of the table that went away ends the study with the status
    // of a broken pipe, whether it was noticed while runs were under way or after.
    int status = g_interrupted ? 128 + g_interrupted : interrupted ? 128 + SIGINT : 0;
    TextFile csv = TextFile::Create((fs::path(dir) / "study.csv").string());
    csv.Write(CsvTable(names, rows, o_.converged));
    if (!csv.Close()) {
      err_ << kProgram << ": " << csv.Error() << "\n";
      status = 1;
    }
    PictureAxes axes;
    const Vary& first = o_.varies[0];
    axes.x_label = std::string(first.name->name) + " (" +
                   (first.name->length ? length_unit : std::string(first.name->unit)) + ")";
    if (o_.varies.size() > 1) axes.curve_name = std::string(o_.varies[1].name->name);
    axes.title = "coilfreq-study: " + fs::path(o_.answers).filename().string();
    std::string error;
    const std::string picture = (fs::path(dir) / (o_.svg ? "study.svg" : "study.png")).string();
    if (!WriteStudyPicture(picture, o_.svg, axes, rows, error)) {
      err_ << kProgram << ": " << error << "\n";
      status = 1;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    // A variant whose run failed (not one the dialogue refuses, which is an
    // answer) is a study that did not do all it was asked: the table says
    // which and why, and the exit status says so too.
    size_t failed = 0, ran = 0;
    for (const StudyRow& row : rows) {
      failed += row.failed.empty() ? 0 : 1;
      ran += row.refused.empty() ? 1 : 0;
    }
    if (failed > 0 && !interrupted) {
      err_ << kProgram << ": " << failed << " of " << ran << (ran == 1 ? " run" : " runs")
           << " failed; the table's status column says how\n";
      if (status == 0) status = 1;
    }
    return status;
  }

 private:
  // Where row r runs: a folder in the working folder, moved to the study's
  // directory when its files are kept.
  std::string RunFolder(size_t r) const { return (fs::path(work) / std::to_string(r)).string(); }

  void Finish(size_t r, int status, const ErrorTail& error) {
    StudyRow& row = rows[r];
    row.done = true;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      RunFigures f;
      std::string why;
      if (ReadRunFigures(RunFolder(r), f, why)) {
        row.C = f.C, row.F = f.F, row.passes = f.passes, row.sweeps = f.sweeps, row.converged = f.converged;
      } else {
        row.failed = (fs::path(dir) / row.label / "output.txt").string() + ": " + why;
      }
    } else {
      // The run's own last words say why, where it said any.
      std::string why = error.LastLine();
      if (why.empty())
        why = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                  : "exit status " + std::to_string(WEXITSTATUS(status));
      row.failed = why;
    }
    std::error_code ec;
    if (o_.keep) {
      std::string why;
      if (!KeepRunFiles(RunFolder(r), (fs::path(dir) / row.label).string(), &why)) {
        ClearProgress();
        err_ << kProgram << ": " << why << "\n";
      }
    }
    fs::remove_all(RunFolder(r), ec);
  }

  // Rows go to standard output in their order, as soon as all before them are done.
  void PrintReady() {
    bool any = false;
    while (printed_ < rows.size() && rows[printed_].done) {
      if (!any) ClearProgress();
      any = true;
      out_ << CsvRow(rows[printed_++], o_.converged) << "\n";
    }
    if (any) out_ << std::flush;
  }

  void ShowProgress() {
    const double elapsed = Seconds(start_);
    std::ostringstream line;
    line << "\r" << kProgram << ": " << finished_ << "/" << total_ << " done, " << long(elapsed) << " s elapsed";
    if (finished_ > 0 && finished_ < total_)
      line << ", about " << long(std::ceil(elapsed / double(finished_) * double(total_ - finished_))) << " s left";
    line << "\033[K";
    err_ << line.str() << std::flush;
    shown_ = true;
  }
  void ClearProgress() {
    if (!shown_) return;
    err_ << "\r\033[K" << std::flush;
    shown_ = false;
  }

  const Options& o_;
  std::ostream& out_;
  std::ostream& err_;
  bool progress_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  size_t printed_ = 0, finished_ = 0, total_ = 0;
};

// A study that varies the units has no one unit for its lengths.
bool VariesUnits(const Options& o) {
  for (const Vary& v : o.varies)
    if (v.name->question == Question::Units) return true;
  return false;
}

std::string Label(const std::vector<const AnswerName*>& names, const std::vector<std::string>& values) {
  std::string label;
  for (size_t i = 0; i < values.size(); ++i)
    label += (i ? "," : "") + std::string(names[i]->name) + "=" + values[i];
  return label;
}

}  // namespace

int StudyMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& message) {
    err << kProgram << ": " << message << "\nTry '" << kProgram << " --help'.\n";
    return 2;
  };
  auto fail = [&](const std::string& message) {
    err << kProgram << ": " << message << "\n";
    return 1;
  };

  Options o;
  bool options_end = false;
  std::vector<std::string> positional;
  std::optional<std::string> jobs_text, target_text;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      out << Help();
      return 0;
    }
    if (arg == "--version") {
      out << kProgram << " " << COILFREQ_VERSION << "\n";
      return 0;
    }
    if (arg == "--keep-files") {
      o.keep = true;
      continue;
    }
    if (arg == "--converged") {
      o.converged = true;
      continue;
    }
    if (arg == "--force") {
      o.force = true;
      continue;
    }
    if (arg == "--svg") {
      o.svg = true;
      continue;
    }
    // Options with a value: --name=VALUE or --name VALUE.
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    if (name != "--vary" && name != "--target-frequency" && name != "--jobs" && name != "--out")
      return usage("unknown option '" + arg + "'");
    std::string value;
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return usage("option '" + name + "' needs a value");
    }
    if (name == "--vary") {
      Vary v;
      if (std::string problem = ParseVary(value, v); !problem.empty()) return usage(problem);
      for (const Vary& other : o.varies)
        if (other.name == v.name) return usage("--vary " + std::string(v.name->name) + " is given twice");
      std::set<double> seen;
      for (const std::string& s : v.values)
        if (!v.interval && !seen.insert(ValueOf(s)).second)
          return usage("--vary " + value + ": the value " + s + " is given twice");
      o.varies.push_back(v);
    } else if (name == "--target-frequency") {
      target_text = value;
    } else if (name == "--jobs") {
      jobs_text = value;
    } else {
      if (value.empty()) return usage("--out needs a directory");
      o.out = value;
    }
  }
  if (positional.empty()) return usage("no answers file given");
  if (positional.size() > 1) return usage("one answers file only ('" + positional[1] + "' is a second)");
  o.answers = positional[0];
  if (o.varies.empty()) return usage("no --vary given");
  if (o.varies.size() > 2) return usage("at most two --vary (a line study or a grid)");
  if (o.varies.size() == 2 && o.varies[0].values.size() * o.varies[1].values.size() > kMaxVariants)
    return usage("--vary " + std::string(o.varies[0].name->name) + " and " + std::string(o.varies[1].name->name) +
                 ": too many variants (" + std::to_string(o.varies[0].values.size() * o.varies[1].values.size()) +
                 ", at most " + std::to_string(kMaxVariants) + ")");
  if (jobs_text) {
    char* end = nullptr;
    const long j = std::strtol(jobs_text->c_str(), &end, 10);
    if (jobs_text->empty() || *end != '\0' || j < 1 || j > 4096)
      return usage("--jobs " + *jobs_text + ": expected a whole number from 1 to 4096");
    o.jobs = int(j);
  }
  if (target_text) {
    char* end = nullptr;
    const double t = std::strtod(target_text->c_str(), &end);
    if (target_text->empty() || *end != '\0' || !std::isfinite(t) || !(t > 0))
      return usage("--target-frequency " + *target_text + ": expected a frequency in Hz above 0");
    o.target = t;
    if (o.varies.size() != 1 || !o.varies[0].interval)
      return usage("--target-frequency needs exactly one --vary NAME=LO:HI");
    if (!o.varies[0].name->whole_cells && !MovesTheDrawing(o.varies[0].name->question)) {
      std::string names;
      for (const AnswerName& n : AnswerNames())
        if (n.whole_cells || MovesTheDrawing(n.question)) names += (names.empty() ? "" : ", ") + std::string(n.name);
      return usage("--target-frequency: " + std::string(o.varies[0].name->name) +
                   " is not a height or size of the coil's parts at a fixed grid; search one of " + names);
    }
    // A first terminal at height 0 stands at the top of the winding, not at
    // the floor: the interval's cells would not rise with its values.
    if (o.varies[0].name->question == Question::TermH && ValueOf(o.varies[0].values[0]) == 0)
      return usage("--vary terminal-height=" + o.varies[0].values[0] + ":" + o.varies[0].values[1] +
                   ": a height of 0 puts the terminal at the top of the winding; begin the interval above 0");
  } else {
    for (const Vary& v : o.varies)
      if (v.interval) return usage("--vary " + std::string(v.name->name) + "=" + v.values[0] + ":" + v.values[1] +
                                   ": a range needs a STEP (FROM:TO:STEP) unless --target-frequency is given");
  }

  // The coil, through the program's own dialogue.
  // A directory opens as a file that reads as empty: it would be taken for
  // answers that end at once.
  if (std::error_code ec; fs::is_directory(o.answers, ec)) return fail(o.answers + ": " + std::strerror(EISDIR));
  std::string contents, error;
  if (!ReadAnswersFile(o.answers, contents, error)) return fail(o.answers + ": " + error);
  BaseAnswers base;
  if (!ReadBaseAnswers(contents, base, error)) return fail(o.answers + ": " + error);
  bool type_varied = false;
  for (const Vary& v : o.varies) type_varied = type_varied || v.name->question == Question::Bare;
  for (const Vary& v : o.varies)
    if (v.name->terminal && base.bare && !type_varied)
      return fail("--vary " + std::string(v.name->name) + ": " + o.answers +
                  " describes a bare coil, which is asked no terminal questions");

  Study study(o, out, err);
  const SolveMode mode = o.converged ? SolveMode::Converged : SolveMode::Passes;
  std::vector<const AnswerName*> varied;
  for (const Vary& v : o.varies) {
    varied.push_back(v.name);
    study.names.emplace_back(v.name->name);
  }
  auto make_row = [&](const std::vector<std::string>& values, std::string& problem) {
    StudyRow row;
    row.values = values;
    row.label = Label(varied, values);
    std::vector<AnswerValue> answers;
    for (size_t i = 0; i < values.size(); ++i) answers.push_back({varied[i]->question, values[i]});
    row.answers = VariantAnswers(base, answers);
    if (row.answers.empty()) {
      problem = o.answers + " describes a bare coil: a terminated variant has no terminal answers";
      return row;
    }
    const VariantCheck check = CheckVariant(row.answers, mode);
    row.refused = check.refused;
    row.warnings = check.warnings;
    row.grid_x = check.grid_x;
    row.grid_y = check.grid_y;
    return row;
  };

  // An end of a search's interval that the program refuses: which, and why.
  auto refused_end = [&] {
    const Vary& v = o.varies[0];
    std::string which = v.values[1], why;
    for (const std::string& end : v.values) {
      why = CheckVariant(VariantAnswers(base, {{v.name->question, end}}), mode).refused;
      if (!why.empty()) {
        which = end;
        break;
      }
    }
    return fail("--vary " + std::string(v.name->name) + "=" + v.values[0] + ":" + v.values[1] + ": the value " +
                which + " at an end of the interval is refused" + (why.empty() ? "" : ": " + why));
  };
  std::vector<CellPosition> positions;
  const bool by_drawing = o.target && MovesTheDrawing(o.varies[0].name->question);
  if (by_drawing) {
    for (const std::string& end : o.varies[0].values)
      if (!DrawingOf(VariantAnswers(base, {{o.varies[0].name->question, end}}))) return refused_end();
  } else if (o.target) {
    positions = CellPositions(base, o.varies[0].name->question, o.varies[0].values[0], o.varies[0].values[1]);
    if (positions.empty()) return refused_end();
  } else {
    const std::vector<std::string> none{""};
    const std::vector<std::string>& second = o.varies.size() > 1 ? o.varies[1].values : none;
    // Each variant's check takes a moment: a large study says at once what
    // it is doing before the count of those to run is known.
    if (const size_t count = o.varies[0].values.size() * second.size(); count > 1000)
      err << kProgram << ": checking " << count << " variants with the dialogue first\n" << std::flush;
    for (const std::string& a : o.varies[0].values)
      for (const std::string& b : second) {
        std::vector<std::string> values{a};
        if (o.varies.size() > 1) values.push_back(b);
        std::string problem;
        study.rows.push_back(make_row(values, problem));
        if (!problem.empty()) return fail(problem);
      }
  }

  // Hang-up, termination and a reader of standard output that goes away (|
  // head) stop the study as Ctrl-C does: the rows that completed are written,
  // the runs under way are ended and the working folder goes.  Dying of the
  // signal would leave the runs running on their own and the folder behind.
  // A signal the study was started to ignore (nohup) it goes on ignoring.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction sa {}, before{};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &sa, nullptr);
  }

  // The results' directory, held for the study's whole life, and a working
  // folder in it where the variants run.
  std::error_code ec;
  if (o.out.empty()) {
    study.dir = "study-" + TimeStamp();
    if (!fs::create_directory(study.dir, ec))
      return fail(study.dir + ": " + (ec ? ec.message() : std::string("already exists")));
  } else {
    study.dir = o.out;
  }
  std::vector<std::string> stays;
  const std::optional<StudyDirectory> claimed = StudyDirectory::Claim(study.dir, o.force, &stays, &error);
  if (!claimed) return fail(error);
  if (!stays.empty())
    err << kProgram << ": " << study.dir << ": left as they were, not made by a study: " << StaysList(stays) << "\n";
  study.work = (fs::path(study.dir) / kWorkFolder).string();
  fs::create_directory(study.work, ec);
  if (ec || ::access(study.work.c_str(), W_OK) != 0)
    return fail(study.dir + ": cannot be written: " + (ec ? ec.message() : std::strerror(errno)));
  study.program = CoilfreqBesideSelf();
  if (const auto& units = base.text[size_t(Question::Units)]; units && !VariesUnits(o)) {
    static const char* const kUnits[] = {"", "mm", "cm", "inches", "feet", "metres"};
    const long choice = std::strtol(units->c_str(), nullptr, 10);
    if (choice >= 1 && choice <= 5) study.length_unit = kUnits[choice];
  }

  const int cpus = int(AllowedCpus().size());
  if (!o.target) {
    std::vector<size_t> all;
    size_t refused = 0;
    for (size_t i = 0; i < study.rows.size(); ++i) {
      all.push_back(i);
      refused += study.rows[i].refused.empty() ? 0 : 1;
    }
    // Said at once, on standard error, however long the first row takes.
    const size_t to_run = study.rows.size() - refused;
    err << kProgram << ": " << to_run << (to_run == 1 ? " variant" : " variants") << " to run";
    if (refused > 0) err << " (" << refused << " refused by the dialogue)";
    err << "\n" << std::flush;
    study.PrintHeader();
    const bool whole = study.Run(all, o.jobs > 0 ? o.jobs : cpus);
    return study.WriteResults(!whole);
  }

  // The target search: both ends side by side, then one position at a time
  // with every processor.
  const std::string name(o.varies[0].name->name);
  const double T = *o.target;
  err << kProgram << ": searching " << name << " over [" << o.varies[0].values[0] << ", " << o.varies[0].values[1]
      << "]";
  if (!by_drawing) err << " (" << positions.size() << " cell position" << (positions.size() == 1 ? "" : "s") << ")";
  err << " for F=" << *target_text << " Hz\n" << std::flush;
  study.PrintHeader();
  auto figure_of = [&](size_t row, double& F) {
    const StudyRow& r = study.rows[row];
    if (!r.refused.empty() || !r.failed.empty()) return false;
    F = std::strtod(r.F.c_str(), nullptr);
    return true;
  };
  auto no_figure = [&](size_t row) {
    const StudyRow& r = study.rows[row];
    return name + "=" + r.values[0] + " gives no figure: " + (r.refused.empty() ? r.failed : r.refused);
  };
  auto runs_made = [&] {
    size_t runs = 0;
    for (const StudyRow& row : study.rows) runs += row.refused.empty() ? 1 : 0;
    return std::to_string(runs) + (runs == 1 ? " run" : " runs");
  };
  if (by_drawing) {
    // A terminal's size: bisection over its values, run only where the drawing
    // differs from that of both ends of the bracket.
    const Question q = o.varies[0].name->question;
    auto drawing = [&](const std::string& v) { return *DrawingOf(VariantAnswers(base, {{q, v}})); };
    auto run_values = [&](const std::vector<std::string>& values) {
      std::vector<size_t> rows;
      for (const std::string& v : values) {
        std::string problem;
        rows.push_back(study.rows.size());
        study.rows.push_back(make_row({v}, problem));
      }
      return study.Run(rows, o.jobs > 0 ? o.jobs : cpus);
    };
    struct End {
      std::string value;  // the bracket's end
      Drawing drawing;
      size_t row;         // the run that drew it
      double F = 0;
    };
    End a{o.varies[0].values[0], drawing(o.varies[0].values[0]), study.rows.size()};
    End b{o.varies[0].values[1], drawing(o.varies[0].values[1]), study.rows.size() + 1};
    const bool one = a.drawing == b.drawing;
    if (one) b.row = a.row;
    if (!run_values(one ? std::vector<std::string>{a.value} : std::vector<std::string>{a.value, b.value}))
      return study.WriteResults(true);
    std::ostringstream verdict;
    int status = 0;
    auto at = [&](const End& e) { return name + "=" + study.rows[e.row].values[0] + " with F=" + study.rows[e.row].F + " Hz"; };
    if (!figure_of(a.row, a.F) || !figure_of(b.row, b.F)) {
      verdict << "no search: " << no_figure(figure_of(a.row, a.F) ? b.row : a.row);
      status = 1;
    } else if (one) {
      verdict << "the target " << *target_text << " Hz: every value of " << name << " over [" << a.value << ", "
              << b.value << "] is drawn alike and gives F=" << study.rows[a.row].F << " Hz";
    } else {
      // As for a length below: F may peak inside the interval, so ends on
      // one side of the target send values spread over it to be run too.
      bool bracketed = (a.F - T) * (b.F - T) <= 0;
      const bool ends_on_one_side = !bracketed;
      if (!bracketed) {
        constexpr int kProbes = 7;
        const double lo = std::strtod(a.value.c_str(), nullptr), hi = std::strtod(b.value.c_str(), nullptr);
        std::vector<std::string> values;
        for (int i = 1; i <= kProbes; ++i) {
          const std::string v = DialogueText(static_cast<float>(lo + (hi - lo) * i / (kProbes + 1)));
          if (values.empty() || values.back() != v) values.push_back(v);
        }
        const size_t first = study.rows.size();
        if (!run_values(values)) return study.WriteResults(true);
        std::vector<End> known{a};
        for (size_t i = 0; i < values.size(); ++i) {
          End e{values[i], drawing(values[i]), first + i};
          if (figure_of(e.row, e.F)) known.push_back(std::move(e));
        }
        known.push_back(b);
        std::vector<double> Fs;
        for (const End& e : known) Fs.push_back(e.F);
        if (const auto bracket = FirstBracket(Fs, T)) {
          a = known[bracket->first], b = known[bracket->second];
          bracketed = true;
        } else {
          const End& lowest = known[size_t(std::min_element(Fs.begin(), Fs.end()) - Fs.begin())];
          const End& highest = known[size_t(std::max_element(Fs.begin(), Fs.end()) - Fs.begin())];
          verdict << "the target " << *target_text << " Hz lies outside the F reached over [" << a.value << ", "
                  << b.value << "] at the " << known.size() << " values run: from " << at(lowest) << " to "
                  << at(highest);
        }
      }
      for (std::string mid; bracketed && !(mid = ValueBetween(a.value, b.value)).empty();) {
        Drawing d = drawing(mid);
        if (d == a.drawing) {
          a.value = mid;
          continue;
        }
        if (d == b.drawing) {
          b.value = mid;
          continue;
        }
        const size_t row = study.rows.size();
        if (!run_values({mid})) return study.WriteResults(true);
        double F;
        if (!figure_of(row, F)) {
          verdict << "the search stopped: " << no_figure(row);
          status = 1;
          break;
        }
        End& side = (F - T) * (a.F - T) > 0 ? a : b;
        side = End{mid, std::move(d), row, F};
      }
      if (status == 0 && bracketed) {
        const End& nearest = std::fabs(a.F - T) <= std::fabs(b.F - T) ? a : b;
        verdict << "the target " << *target_text << " Hz lies between " << at(a) << " and " << at(b)
                << " (the drawing changes between " << name << "=" << a.value << " and " << b.value
                << "); nearest: " << name << "=" << study.rows[nearest.row].values[0];
        if (ends_on_one_side) verdict << kAnotherCrossing;
      }
    }
    out << "\n" << verdict.str() << "\n"
        << runs_made() << " over [" << o.varies[0].values[0] << ", " << o.varies[0].values[1] << "]\n";
    const int written = study.WriteResults(false);
    return status != 0 ? status : written;
  }

  std::vector<std::optional<size_t>> row_of(positions.size());
  auto run_positions = [&](const std::vector<size_t>& which, int jobs) {
    std::vector<size_t> rows;
    for (size_t p : which) {
      std::string problem;
      row_of[p] = study.rows.size();
      study.rows.push_back(make_row({positions[p].value}, problem));
      rows.push_back(*row_of[p]);
    }
    return study.Run(rows, o.jobs > 0 ? o.jobs : jobs);
  };
  auto figure = [&](size_t p, double& F) {
    const StudyRow& row = study.rows[*row_of[p]];
    if (!row.refused.empty() || !row.failed.empty()) return false;
    F = std::strtod(row.F.c_str(), nullptr);
    return true;
  };
  const size_t last = positions.size() - 1;
  std::vector<size_t> ends{0};
  if (last > 0) ends.push_back(last);
  if (!run_positions(ends, int(ends.size()))) return study.WriteResults(true);
  double F_lo, F_hi;
  std::ostringstream verdict;
  auto where = [&](size_t p) {
    return name + "=" + positions[p].value + " (" + std::to_string(long(positions[p].cells)) + " cells)";
  };
  auto fig = [&](size_t p) { return study.rows[*row_of[p]].F + " Hz"; };
  int status = 0;
  if (!figure(0, F_lo) || !figure(last, F_hi)) {
    const size_t bad = !figure(0, F_lo) ? 0 : last;
    const StudyRow& row = study.rows[*row_of[bad]];
    verdict << "no search: the variant " << where(bad) << " gives no figure: "
            << (row.refused.empty() ? row.failed : row.refused);
    status = 1;
  } else {
    // F need not rise or fall steadily with a length: a terminal lowered
    // towards the primary gains capacitance as one raised towards the
    // ceiling does, so F can peak inside the interval.  Ends on one side of
    // the target are therefore not the answer yet: positions spread over the
    // interval are run too (side by side), and the first two neighbours among
    // them on either side of the target are bisected.
    size_t bracket_lo = 0, bracket_hi = last;
    bool bracketed = (F_lo - T) * (F_hi - T) <= 0;
    const bool ends_on_one_side = !bracketed;
    if (!bracketed) {
      constexpr size_t kProbes = 7;
      std::vector<size_t> probes;
      if (last > 1) {
        if (last - 1 <= kProbes) {
          for (size_t p = 1; p < last; ++p) probes.push_back(p);
        } else {
          for (size_t i = 1; i <= kProbes; ++i) probes.push_back(i * last / (kProbes + 1));
        }
      }
      if (!probes.empty() && !run_positions(probes, cpus)) return study.WriteResults(true);
      std::vector<size_t> sampled{0};
      sampled.insert(sampled.end(), probes.begin(), probes.end());
      if (last > 0) sampled.push_back(last);
      // The positions with a figure, in order; a refused probe is passed over.
      std::vector<size_t> known;
      std::vector<double> Fs;
      for (size_t p : sampled) {
        double F;
        if (figure(p, F)) known.push_back(p), Fs.push_back(F);
      }
      if (const auto bracket = FirstBracket(Fs, T)) {
        bracket_lo = known[bracket->first], bracket_hi = known[bracket->second];
        bracketed = true;
      } else {
        const size_t lowest = known[size_t(std::min_element(Fs.begin(), Fs.end()) - Fs.begin())];
        const size_t highest = known[size_t(std::max_element(Fs.begin(), Fs.end()) - Fs.begin())];
        verdict << "the target " << *target_text << " Hz lies outside the F reached over [" << o.varies[0].values[0]
                << ", " << o.varies[0].values[1] << "]";
        if (last == 0) {
          verdict << ": its one cell position gives " << fig(0) << " at " << where(0);
        } else {
          verdict << " at the " << known.size() << " positions run: from " << fig(lowest) << " at " << where(lowest)
                  << " to " << fig(highest) << " at " << where(highest);
        }
      }
    }
    if (bracketed) {
      Bisection b{bracket_lo, bracket_hi, T};
      bool interrupted = false;
      while (auto mid = b.Next()) {
        if (!run_positions({*mid}, cpus)) {
          interrupted = true;
          break;
        }
        double F_mid;
        if (!figure(*mid, F_mid)) {
          const StudyRow& row = study.rows[*row_of[*mid]];
          verdict << "the search stopped: the variant " << where(*mid) << " gives no figure: "
                  << (row.refused.empty() ? row.failed : row.refused);
          status = 1;
          break;
        }
        double F_b;
        figure(b.lo, F_b);
        b.Take(*mid, F_mid, F_b);
      }
      if (interrupted) return study.WriteResults(true);
      if (status == 0) {
        figure(b.lo, F_lo);
        figure(b.hi, F_hi);
        const size_t nearest = std::fabs(F_lo - T) <= std::fabs(F_hi - T) ? b.lo : b.hi;
        if (b.lo == b.hi) {
          verdict << "the target " << *target_text << " Hz: " << where(b.lo) << " gives " << fig(b.lo)
                  << " (one cell position in the interval)";
        } else {
          verdict << "the target " << *target_text << " Hz lies between " << where(b.lo) << " with F=" << fig(b.lo)
                  << " and " << where(b.hi) << " with F=" << fig(b.hi) << "; nearest: " << name << "="
                  << positions[nearest].value;
          if (ends_on_one_side) verdict << kAnotherCrossing;
        }
      }
    }
  }
  size_t runs = 0;
  for (const StudyRow& row : study.rows) runs += row.refused.empty() ? 1 : 0;
  out << "\n" << verdict.str() << "\n"
      << runs << " run" << (runs == 1 ? "" : "s") << " for " << positions.size() << " cell position"
      << (positions.size() == 1 ? "" : "s") << " of " << name << " over [" << o.varies[0].values[0] << ", "
      << o.varies[0].values[1] << "]\n";
  const int written = study.WriteResults(false);
  return status != 0 ? status : written;
}

}  // namespace coilfreq::study
