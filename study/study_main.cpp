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
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "output/text_file.h"
#include "grid/field_grid.h"
#include "run/grid_fit.h"
#include "study/crossing_search.h"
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

volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void OnInterrupt(int sig) { g_interrupted = sig; }

std::string Help() {
  std::ostringstream h;
  h << "usage: coilfreq-study ANSWERS --vary NAME=FROM:TO:STEP|NAME=V1,V2,... [--vary ...]\n"
       "                      [--target-frequency HZ] [--jobs N] [--threads N] [--out DIR] [--force]\n"
       "                      [--keep-files] [--converged] [--svg]\n"
       "\n"
       "Runs the standard edition coilfreq (found beside this program) on the coil of ANSWERS,\n"
       "a coilfreq answers file as in the examples ('-' for standard input; # begins a comment\n"
       "to the line's end, and comments and blank lines are passed over), once for every value\n"
       "of the answers varied:\n"
       "one --vary gives a line study, two to four every combination of their values.  Each\n"
       "variant is checked with the program's own dialogue first; one it would refuse is a\n"
       "row with its message and is not run.\n"
       "The variants run side by side, each on its share of the processors.\n"
       "\n"
       "Options:\n"
       "  --vary NAME=FROM:TO:STEP   FROM, FROM+STEP, ... up to TO\n"
       "  --vary NAME=V1,V2,...      the values given\n"
       "  --target-frequency HZ      with one --vary NAME=LO:HI of a height or size of the coil's\n"
       "                             parts ([whole cells] or [drawn] below): every pair of\n"
       "                             neighbouring values in [LO, HI] whose F bracket HZ, found\n"
       "                             by bisection over the steps the grid takes (where F turns\n"
       "                             inside the interval, on both sides of its turn); with\n"
       "                             --vary inductance=LO:HI one run, and the inductance from\n"
       "                             F = 1/(2 pi sqrt(L C)), checked to lie in [LO, HI]\n"
       "  --jobs N                   variants at a time (default: one per processor the study\n"
       "                             may use, at most one per variant); the processors are\n"
       "                             shared among them, each run pinned to its share; a variant\n"
       "                             starts only when its grid's memory fits beside those\n"
       "                             running (else it runs alone)\n"
       "  --threads N                the processors the study may use in all: the first N of\n"
       "                             those it is allowed (default: all it is allowed, which an\n"
       "                             affinity mask such as taskset's limits)\n"
       "  --out DIR                  where the results go (default: a new study-DATE-TIME, with\n"
       "                             -2, -3, ... when that is taken), named at the start; one\n"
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
       "seconds, status); DIR/study.txt, what was asked (command, answers file, version,\n"
       "start, array size), how many variants ran, were refused or failed, and a search's\n"
       "verdict; and study.png: F and C against the first varied answer, one curve per\n"
       "combination of the others (with more than eight, a pair of panels per combination\n"
       "of the third and fourth, one curve per value of the second).\n"
       "Standard output is the CSV table alone, rows in the order of the table as they\n"
       "complete (one header line, LF line ends), for a pipe or a file; counts, progress,\n"
       "a search's verdict and every message go to standard error.\n"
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
  int threads = 0;  // the processors the study may use in all; 0: every one it is allowed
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

// The command line as a shell would take it back: words with anything but
// plain characters in single quotes.
std::string ShellWords(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    const bool plain = !word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                "0123456789-_=:,./+@%") == std::string::npos;
    if (i > 0) line += ' ';
    if (plain) {
      line += word;
      continue;
    }
    line += '\'';
    for (char ch : word) {
      if (ch == '\'') line += "'\\'";
      line += ch;
    }
    line += '\'';
  }
  return line;
}

std::string StartTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S %z", &tm);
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
  std::string head;  // the summary's lines on what was asked: command, answers, start
  std::vector<int> cpus;  // the processors the study may use, shared among the variants running
  std::vector<std::pair<double, double>> crossings;  // a search's, as the neighbours' values

  std::ostream& Err() { return err_; }
  void PrintHeader() { out_ << CsvHeader(names, o_.converged) << "\n" << std::flush; }

  // Runs the rows given (already checked) at most jobs at a time, each on its
  // share of the processors and only when its memory fits beside those under
  // way; false when the study was interrupted.
  bool Run(const std::vector<size_t>& which, int jobs) {
    std::vector<size_t> queue;
    for (size_t i : which) {
      if (!rows[i].refused.empty()) {
        rows[i].done = true;
      } else if (!SharesGrid(i)) {
        queue.push_back(i);
      }
    }
    PrintReady();
    total_ += queue.size();
    if (queue.empty()) return true;
    if (jobs <= 0) jobs = 1;
    if (size_t(jobs) > queue.size()) jobs = int(queue.size());
    const std::vector<std::vector<int>> shares = ShareCpus(cpus, jobs);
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

  // Whether row i draws the same grid as an earlier row, whose run it then
  // shares: marked, and given its figures once that run is done.
  bool SharesGrid(size_t i) {
    StudyRow& row = rows[i];
    if (!row.same_as.empty()) return true;
    if (row.grid.empty() || !row.refused.empty()) return false;
    const auto [first, fresh] = first_of_grid_.emplace(row.grid, i);
    if (fresh || first->second == i) return false;
    const StudyRow& original = rows[first->second];
    row.same_as = original.values.size() == 1 ? original.values[0] : original.label;
    copies_[first->second].push_back(i);
    if (original.done) CopyFigures(first->second, i);
    return true;
  }

  // Writes the table, the summary and the picture, each whole or not at all.
  int WriteResults(bool interrupted, const std::vector<std::string>& verdict = {}) {
    // A reader of the table that went away ends the study with the status
    // of a broken pipe, whether it was noticed while runs were under way or after.
    int status = g_interrupted ? 128 + g_interrupted : interrupted ? 128 + SIGINT : 0;
    // Stopped: the rows that completed after one that did not still reach
    // standard output, and the variants that did not complete are named.
    std::vector<std::string> undone;
    for (const StudyRow& row : rows)
      if (!row.done) undone.push_back(row.label);
    if (interrupted) {
      ClearProgress();
      for (; printed_ < rows.size(); ++printed_)
        if (rows[printed_].done) out_ << CsvRow(rows[printed_], o_.converged) << "\n";
      out_ << std::flush;
      if (!undone.empty()) {
        constexpr size_t kNamed = 20;
        err_ << kProgram << ": interrupted: " << undone.size() << " of " << rows.size()
             << (rows.size() == 1 ? " variant" : " variants") << " did not complete: ";
        for (size_t i = 0; i < undone.size() && i < kNamed; ++i) err_ << (i ? ", " : "") << undone[i];
        if (undone.size() > kNamed) err_ << " and " << undone.size() - kNamed << " more (study.txt names them all)";
        err_ << "\n";
      }
    }
    TextFile summary = TextFile::Create((fs::path(dir) / "study.txt").string());
    summary.Write(Summary(interrupted, verdict));
    if (!summary.Close()) {
      err_ << kProgram << ": " << summary.Error() << "\n";
      status = 1;
    }
    TextFile csv = TextFile::Create((fs::path(dir) / "study.csv").string());
    csv.Write(CsvTable(names, rows, o_.converged));
    if (!csv.Close()) {
      err_ << kProgram << ": " << csv.Error() << "\n";
      status = 1;
    }
    PictureAxes axes;
    axes.x_label = names[0];
    axes.curve_names.assign(names.begin() + 1, names.end());
    axes.target = o_.target;
    axes.crossings = crossings;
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
      if (!row.same_as.empty()) continue;  // its run is counted once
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
  // What the study was and what it found, for the reader who opens its
  // directory later: the table alone does not say what was asked.
  std::string Summary(bool interrupted, const std::vector<std::string>& verdict) const {
    size_t refused = 0, failed = 0, ran = 0, same = 0;
    for (const StudyRow& row : rows) {
      if (!row.refused.empty()) ++refused;
      else if (!row.same_as.empty()) same += row.done ? 1 : 0;
      else if (!row.failed.empty()) ++failed;
      else if (row.done) ++ran;
    }
    std::ostringstream s;
    s << kProgram << " " << COILFREQ_VERSION << "\n" << head;
    s << "variants: " << rows.size() << " (" << ran << " run, ";
    if (same > 0) s << same << " the same grid as another, ";
    s << refused << " refused by the dialogue, " << failed << " failed)\n";
    if (interrupted) {
      std::vector<std::string> undone;
      for (const StudyRow& row : rows)
        if (!row.done) undone.push_back(row.label);
      s << "interrupted: " << undone.size() << (undone.size() == 1 ? " variant" : " variants")
        << " did not complete" << (undone.empty() ? "" : ":") << "\n";
      for (const std::string& label : undone) s << "  " << label << "\n";
    }
    if (!verdict.empty()) {
      s << "\n";
      for (const std::string& line : verdict) s << line << "\n";
    }
    return s.str();
  }

  // Where row r runs: a folder in the working folder, moved to the study's
  // directory when its files are kept.
  std::string RunFolder(size_t r) const { return (fs::path(work) / std::to_string(r)).string(); }

  // Row to shares row from's run: its figures, or why it gave none.
  void CopyFigures(size_t from, size_t to) {
    const StudyRow& run = rows[from];
    StudyRow& row = rows[to];
    row.C = run.C, row.F = run.F, row.passes = run.passes, row.sweeps = run.sweeps, row.converged = run.converged;
    row.failed = run.failed;
    row.done = true;
  }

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
    for (size_t copy : copies_[r]) {
      CopyFigures(r, copy);
      if (!o_.keep) continue;
      // A variant of the same grid keeps the files of the run it shares.
      fs::copy(RunFolder(r), RunFolder(copy), fs::copy_options::recursive, ec);
      std::string why;
      if (!KeepRunFiles(RunFolder(copy), (fs::path(dir) / rows[copy].label).string(), &why)) {
        ClearProgress();
        err_ << kProgram << ": " << why << "\n";
      }
      fs::remove_all(RunFolder(copy), ec);
    }
    if (o_.keep) {
      std::string why;
      if (!KeepRunFiles(RunFolder(r), (fs::path(dir) / row.label).string(), &why)) {
        ClearProgress();
        err_ << kProgram << ": " << why << "\n";
      }
    }
    fs::remove_all(RunFolder(r), ec);
  }

  // Rows go to standard output in their order, as soon as all before them
  // are done; study.csv holds the same rows so far, so that a reader of the
  // folder (a page showing the study) sees them as they come.  Rewritten at
  // most twice a second; the last table is written whole at the end.
  void PrintReady() {
    bool any = false;
    while (printed_ < rows.size() && rows[printed_].done) {
      if (!any) ClearProgress();
      any = true;
      out_ << CsvRow(rows[printed_++], o_.converged) << "\n";
    }
    if (!any) return;
    out_ << std::flush;
    if (Seconds(table_written_) < 0.5 && printed_ < rows.size()) return;
    table_written_ = std::chrono::steady_clock::now();
    std::string text = CsvHeader(names, o_.converged) + "\r\n";
    for (size_t i = 0; i < printed_; ++i) text += CsvRow(rows[i], o_.converged) + "\r\n";
    TextFile csv = TextFile::Create((fs::path(dir) / "study.csv").string());
    csv.Write(text);
    csv.Close();  // a failure here is told when the whole table is written
  }
  std::chrono::steady_clock::time_point table_written_ = std::chrono::steady_clock::now() - std::chrono::seconds(1);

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
  std::map<std::string, size_t> first_of_grid_;         // each grid's first row
  std::map<size_t, std::vector<size_t>> copies_;        // a run's rows of the same grid
};

// A study that varies the units has no one unit for its lengths.
bool VariesUnits(const Options& o) {
  for (const Vary& v : o.varies)
    if (v.name->question == Question::Units) return true;
  return false;
}

std::string Label(const std::vector<const AnswerName*>& names, const std::vector<std::string>& values) {
  std::string label;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) label += ',';
    label.append(names[i]->name).append("=").append(values[i]);
  }
  return label;
}

// The inductance for a target: the grid, and so C, does not depend on it, and
// F = 1/(2 pi sqrt(L C)); one run at the interval's low end gives C, and the
// inductance for the target is L_run (F_run / target)^2, taken from F's
// digits (more than C's).  The answer is checked against the interval.
template <class MakeRow>
int InductanceSearch(Study& study, const Options& o, const std::string& target_text, MakeRow& make_row, int cpus) {
  const Vary& v = o.varies[0];
  const std::string interval = "[" + v.values[0] + ", " + v.values[1] + "]";
  const double T = *o.target;
  study.Err() << kProgram << ": searching inductance over " << interval << " for F=" << target_text
              << " Hz: one run, the inductance from F = 1/(2 pi sqrt(L C))\n"
              << std::flush;
  study.PrintHeader();
  std::string problem;
  study.rows.push_back(make_row({v.values[0]}, problem));
  if (!study.Run({0}, o.jobs > 0 ? o.jobs : cpus)) return study.WriteResults(true);
  const StudyRow& row = study.rows[0];
  std::vector<std::string> verdict;
  int status = 0;
  if (!row.refused.empty() || !row.failed.empty()) {
    verdict.push_back("no search: the variant inductance=" + v.values[0] + " gives no figure: " +
                      (row.refused.empty() ? row.failed : row.refused));
    status = 1;
  } else {
    const double L_run = ValueOf(v.values[0]), F_run = std::strtod(row.F.c_str(), nullptr);
    const double L = L_run * (F_run / T) * (F_run / T);
    const std::string answer = DialogueText(static_cast<float>(L));
    const double lo = ValueOf(v.values[0]), hi = ValueOf(v.values[1]);
    if (L >= lo && L <= hi) {
      study.crossings.emplace_back(L, L);
      verdict.push_back("the target " + target_text + " Hz: inductance=" + answer + " mH, from C=" + row.C +
                        " pF and F=" + row.F + " Hz at inductance=" + v.values[0]);
    } else {
      char F_hi[32];
      std::snprintf(F_hi, sizeof F_hi, "%.2f", F_run * std::sqrt(lo / hi));
      verdict.push_back("the target " + target_text + " Hz lies outside the F reached over " + interval + ": from " +
                        F_hi + " Hz at inductance=" + v.values[1] + " to " + row.F + " Hz at inductance=" +
                        v.values[0] + "; it needs inductance=" + answer + " mH");
    }
  }
  verdict.push_back("1 run over " + interval);
  for (const std::string& line : verdict) study.Err() << kProgram << ": " << line << "\n";
  const int written = study.WriteResults(false, verdict);
  return status != 0 ? status : written;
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
  std::optional<std::string> jobs_text, threads_text, target_text;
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
    if (name != "--vary" && name != "--target-frequency" && name != "--jobs" && name != "--threads" && name != "--out")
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
    } else if (name == "--threads") {
      threads_text = value;
    } else {
      if (value.empty()) return usage("--out needs a directory");
      o.out = value;
    }
  }
  if (positional.empty()) return usage("no answers file given");
  if (positional.size() > 1) return usage("one answers file only ('" + positional[1] + "' is a second)");
  o.answers = positional[0];
  if (o.varies.empty()) return usage("no --vary given");
  if (o.varies.size() > kMaxVaries)
    return usage("at most " + std::to_string(kMaxVaries) + " --vary (" + std::to_string(o.varies.size()) + " given)");
  if (o.varies.size() > 1) {
    // Every combination of the values: counted without overflow.
    size_t count = 1;
    std::string which;
    for (const Vary& v : o.varies) {
      which += (which.empty() ? "" : " and ") + std::string(v.name->name);
      count = count > kMaxVariants ? count : count * v.values.size();
    }
    if (count > kMaxVariants)
      return usage("--vary " + which + ": too many variants (" +
                   (count > kMaxVariants * 1000 ? std::string("more than ") + std::to_string(kMaxVariants * 1000)
                                                 : std::to_string(count)) +
                   ", at most " + std::to_string(kMaxVariants) + ")");
  }
  if (jobs_text) {
    char* end = nullptr;
    const long j = std::strtol(jobs_text->c_str(), &end, 10);
    if (jobs_text->empty() || *end != '\0' || j < 1 || j > 4096)
      return usage("--jobs " + *jobs_text + ": expected a whole number from 1 to 4096");
    o.jobs = int(j);
  }
  if (threads_text) {
    char* end = nullptr;
    const long t = std::strtol(threads_text->c_str(), &end, 10);
    if (threads_text->empty() || *end != '\0' || t < 1 || t > 4096)
      return usage("--threads " + *threads_text + ": expected a whole number from 1 to 4096");
    o.threads = int(t);
  }
  if (target_text) {
    char* end = nullptr;
    const double t = std::strtod(target_text->c_str(), &end);
    if (target_text->empty() || *end != '\0' || !std::isfinite(t) || !(t > 0))
      return usage("--target-frequency " + *target_text + ": expected a frequency in Hz above 0");
    o.target = t;
    if (o.varies.size() != 1 || !o.varies[0].interval)
      return usage("--target-frequency needs exactly one --vary NAME=LO:HI");
    const auto searchable = [](const AnswerName& n) {
      return n.whole_cells || MovesTheDrawing(n.question) || n.question == Question::SecInd;
    };
    if (!searchable(*o.varies[0].name)) {
      std::string names;
      for (const AnswerName& n : AnswerNames())
        if (searchable(n)) names += (names.empty() ? "" : ", ") + std::string(n.name);
      return usage("--target-frequency: " + std::string(o.varies[0].name->name) +
                   " is not a height or size of the coil's parts at a fixed grid, nor the inductance; search one of " +
                   names);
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
  if (std::error_code ec; o.answers != "-" && fs::is_directory(o.answers, ec)) return fail(o.answers + ": " + std::strerror(EISDIR));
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
  {
    std::ostringstream head;
    head << "command: " << ShellWords(argc, argv) << "\n"
         << "answers: " << o.answers << "\n"
         << "started: " << StartTime() << "\n";
    const auto& size = base.text[size_t(Question::ArraySize)];
    bool size_varied = false;
    for (const Vary& v : o.varies) size_varied = size_varied || v.name->question == Question::ArraySize;
    head << "array size: " << (size_varied ? std::string("varied") : size ? *size : std::string("none")) << "\n";
    if (o.converged) head << "figures: converged (coilfreq --converged)\n";
    study.head = head.str();
  }
  const SolveMode mode = o.converged ? SolveMode::Converged : SolveMode::Passes;
  std::vector<const AnswerName*> varied;
  for (const Vary& v : o.varies) {
    varied.push_back(v.name);
    study.names.emplace_back(v.name->name);
  }
  bool drawn_varied = false;
  for (const Vary& v : o.varies) drawn_varied = drawn_varied || MovesTheDrawing(v.name->question);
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
    if (check.refused.empty()) row.grid = GridKey(check.record, drawn_varied);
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
  const bool by_inductance = o.target && o.varies[0].name->question == Question::SecInd;
  if (by_inductance) {
    for (const std::string& end : o.varies[0].values)
      if (!CheckVariant(VariantAnswers(base, {{Question::SecInd, end}}), mode).refused.empty()) return refused_end();
  } else if (by_drawing) {
    for (const std::string& end : o.varies[0].values)
      if (!DrawingOf(VariantAnswers(base, {{o.varies[0].name->question, end}}))) return refused_end();
  } else if (o.target) {
    positions = CellPositions(base, o.varies[0].name->question, o.varies[0].values[0], o.varies[0].values[1]);
    if (positions.empty()) return refused_end();
  } else {
    // Every combination, the first answer's values outermost.
    size_t count = 1;
    for (const Vary& v : o.varies) count *= v.values.size();
    // Each variant's check takes a moment: a large study says at once what
    // it is doing before the count of those to run is known.
    if (count > 1000) err << kProgram << ": checking " << count << " variants with the dialogue first\n" << std::flush;
    std::vector<size_t> at(o.varies.size(), 0);
    for (size_t n = 0; n < count; ++n) {
      std::vector<std::string> values;
      for (size_t k = 0; k < o.varies.size(); ++k) values.push_back(o.varies[k].values[at[k]]);
      std::string problem;
      study.rows.push_back(make_row(values, problem));
      if (!problem.empty()) return fail(problem);
      for (size_t k = o.varies.size(); k-- > 0;) {
        if (++at[k] < o.varies[k].values.size()) break;
        at[k] = 0;
      }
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
    // Studies started in the same second take the next free suffix: making
    // the directory is the claim, so two cannot take the same one.
    const std::string stem = "study-" + TimeStamp();
    for (int n = 1;; ++n) {
      study.dir = stem;
      if (n > 1) study.dir += "-" + std::to_string(n);
      if (fs::create_directory(study.dir, ec)) break;
      if (ec || n == 1000) return fail(study.dir + ": " + (ec ? ec.message() : std::string("already exists")));
    }
  } else {
    study.dir = o.out;
  }
  std::vector<std::string> stays;
  const std::optional<StudyDirectory> claimed = StudyDirectory::Claim(study.dir, o.force, &stays, &error);
  if (!claimed) return fail(error);
  err << kProgram << ": results in " << study.dir << "\n";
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
  // The table's and the picture's names of the varied answers carry their unit.
  study.names.clear();
  for (const Vary& v : o.varies) {
    const std::string unit = v.name->length                          ? study.length_unit
                             : v.name->question == Question::SecInd ? "mH"
                             : v.name->question == Question::TermV  ? "V"
                                                                     : "";
    study.names.push_back(std::string(v.name->name) + (unit.empty() ? "" : " (" + unit + ")"));
  }

  // The processors: those this process may run on (its affinity mask, as
  // taskset or a container sets it), the first --threads of them when given.
  study.cpus = AllowedCpus();
  if (o.threads > 0 && size_t(o.threads) < study.cpus.size()) {
    study.cpus.resize(size_t(o.threads));
  } else if (o.threads > 0 && size_t(o.threads) > study.cpus.size() && !study.cpus.empty()) {
    err << kProgram << ": --threads " << o.threads << ": this process may use " << study.cpus.size()
        << " processors; the study uses those\n";
  }
  const int cpus = study.cpus.empty() ? 1 : int(study.cpus.size());
  study.head += "processors: " + std::to_string(cpus) + (o.jobs > 0 ? ", " + std::to_string(o.jobs) + " jobs" : "") + "\n";
  if (!o.target) {
    std::vector<size_t> all;
    size_t refused = 0;
    for (size_t i = 0; i < study.rows.size(); ++i) {
      all.push_back(i);
      refused += study.rows[i].refused.empty() ? 0 : 1;
    }
    // Said at once, on standard error, however long the first row takes.
    size_t same = 0;
    for (size_t i = 0; i < study.rows.size(); ++i) same += study.SharesGrid(i) ? 1 : 0;
    const size_t to_run = study.rows.size() - refused;
    err << kProgram << ": " << to_run << (to_run == 1 ? " variant" : " variants") << " to run";
    if (same > 0) err << ", " << same << " of them the same grid as another (run once)";
    if (refused > 0) err << " (" << refused << " refused by the dialogue)";
    err << "\n" << std::flush;
    study.PrintHeader();
    const bool whole = study.Run(all, o.jobs > 0 ? o.jobs : cpus);
    return study.WriteResults(!whole);
  }

  if (by_inductance) return InductanceSearch(study, o, *target_text, make_row, cpus);

  // The target search over the interval's steps: cell positions of a length,
  // or the drawings of a terminal's size.
  const Vary& v = o.varies[0];
  const std::string name(v.name->name);
  const double T = *o.target;
  const std::string interval = "[" + v.values[0] + ", " + v.values[1] + "]";
  err << kProgram << ": searching " << name << " over " << interval;
  if (!by_drawing) err << " (" << positions.size() << " cell position" << (positions.size() == 1 ? "" : "s") << ")";
  err << " for F=" << *target_text << " Hz\n" << std::flush;
  study.PrintHeader();

  std::unique_ptr<SearchSpace> space;
  SearchPoint lo, hi;
  std::map<std::string, float> cells_of;  // a cell position's value: its cells
  if (by_drawing) {
    space = std::make_unique<DrawnSpace>();
    lo = {v.values[0], ValueOf(v.values[0])};
    hi = {v.values[1], ValueOf(v.values[1])};
  } else {
    std::vector<std::string> values;
    for (const CellPosition& p : positions) {
      values.push_back(p.value);
      cells_of[p.value] = p.cells;
    }
    auto index = std::make_unique<IndexSpace>(values);
    lo = index->At(0);
    hi = index->At(values.size() - 1);
    space = std::move(index);
  }
  // Each point's row: its own run, or for a terminal's size the run of a
  // value drawn alike (the same grid gives the same figures).
  std::map<std::string, size_t> row_of;
  std::vector<std::pair<Drawing, size_t>> drawn;
  const Question q = v.name->question;
  auto figure_of = [&](size_t row) -> std::optional<double> {
    const StudyRow& r = study.rows[row];
    if (!r.refused.empty() || !r.failed.empty()) return std::nullopt;
    return std::strtod(r.F.c_str(), nullptr);
  };
  const RunPoints run = [&](const std::vector<SearchPoint>& points, std::vector<std::optional<double>>& F,
                            size_t& fresh) {
    std::vector<size_t> new_rows;
    for (const SearchPoint& p : points) {
      if (row_of.count(p.value)) continue;
      std::optional<Drawing> d;
      if (by_drawing) {
        d = DrawingOf(VariantAnswers(base, {{q, p.value}}));
        const auto same = std::find_if(drawn.begin(), drawn.end(), [&](const auto& e) { return d && e.first == *d; });
        if (same != drawn.end()) {
          row_of[p.value] = same->second;
          continue;
        }
      }
      std::string problem;
      row_of[p.value] = study.rows.size();
      new_rows.push_back(study.rows.size());
      study.rows.push_back(make_row({p.value}, problem));
      if (d) drawn.emplace_back(std::move(*d), new_rows.back());
    }
    fresh = new_rows.size();
    if (!new_rows.empty() && !study.Run(new_rows, o.jobs > 0 ? o.jobs : cpus)) return false;
    for (size_t i = 0; i < points.size(); ++i) F[i] = figure_of(row_of[points[i].value]);
    return true;
  };
  SearchPlan plan;
  plan.target = T;
  // Every cell position at once where that is no slower than refining: all
  // of them in one round side by side, or a few hundred converged runs, each
  // a small fraction of a run by passes.
  const size_t at_once = size_t(o.jobs > 0 ? o.jobs : cpus);
  plan.run_every = !by_drawing && positions.size() <= 300 && (o.converged || positions.size() <= at_once + 2);
  const SearchOutcome found = FindCrossings(*space, lo, hi, plan, run);
  if (found.end == SearchOutcome::End::Interrupted) return study.WriteResults(true);

  // The verdict.
  auto row_value = [&](const SearchPoint& p) { return study.rows[row_of[p.value]].values[0]; };
  auto where = [&](const SearchPoint& p) {
    if (by_drawing) return name + "=" + row_value(p);
    return name + "=" + p.value + " (" + std::to_string(long(cells_of[p.value])) + " cells)";
  };
  auto F_at = [&](const SearchPoint& p) { return study.rows[row_of[p.value]].F + " Hz"; };
  auto reason = [&](const std::string& value) {
    const StudyRow& r = study.rows[row_of[value]];
    return r.refused.empty() ? r.failed : r.refused;
  };
  const std::string steps = by_drawing ? " values run" : " positions run";
  std::vector<std::string> verdict;
  int status = 0;
  if (found.end == SearchOutcome::End::NoFigureAtEnd) {
    const SearchPoint bad{found.no_figure, 0};
    verdict.push_back("no search: the variant " + where(bad) + " gives no figure: " + reason(found.no_figure));
    status = 1;
  } else {
    for (const Crossing& c : found.crossings) study.crossings.emplace_back(ValueOf(c.lo.value), ValueOf(c.hi.value));
    for (const Crossing& c : found.crossings) {
      std::string line = "the target " + *target_text + " Hz lies between " + where(c.lo) + " with F=" + F_at(c.lo) +
                         " and " + where(c.hi) + " with F=" + F_at(c.hi);
      if (by_drawing) line += " (the drawing changes between " + name + "=" + c.lo.value + " and " + c.hi.value + ")";
      if (c.lo.place != c.hi.place) line += "; nearest: " + name + "=" + row_value(c.Nearest(T));
      verdict.push_back(line);
    }
    if (found.end == SearchOutcome::End::Stopped) {
      verdict.push_back("the search stopped: " + name + "=" + found.no_figure + " gives no figure: " +
                        reason(found.no_figure));
      status = 1;
    } else if (found.crossings.empty()) {
      std::string line = "the target " + *target_text + " Hz lies outside the F reached over " + interval;
      if (found.points == 1) {
        line += ": its one cell position gives " + F_at(found.lowest) + " at " + where(found.lowest);
      } else {
        line += " at the " + std::to_string(found.points) + steps;
        if (found.ends_on_one_side)
          line += by_drawing ? " (F's turn found between values drawn alike)"
                             : plan.run_every ? " (every position)" : " (F's turn found between neighbouring positions)";
        line += ": from " + F_at(found.lowest) + " at " + where(found.lowest) + " to " + F_at(found.highest) + " at " +
                where(found.highest);
      }
      verdict.push_back(line);
    }
  }
  size_t runs = 0;
  for (const StudyRow& row : study.rows) runs += row.refused.empty() ? 1 : 0;
  std::string count = std::to_string(runs) + (runs == 1 ? " run" : " runs");
  if (by_drawing) {
    count += " over " + interval;
  } else {
    count += " for " + std::to_string(positions.size()) + " cell position" + (positions.size() == 1 ? "" : "s") +
             " of " + name + " over " + interval;
  }
  verdict.push_back(count);
  for (const std::string& line : verdict) err << kProgram << ": " << line << "\n";
  const int written = study.WriteResults(false, verdict);
  return status != 0 ? status : written;
}

}  // namespace coilfreq::study
