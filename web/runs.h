#pragma once
// The page's runs: each the real standard edition started on its answers in
// a private directory of its own, its pass lines kept as events for the page,
// then coilfreq-plot's pictures of it; or a study, coilfreq-study on the
// answers with its results in a folder of that directory, its table's rows
// kept as events as the table grows.  A bounded number run at once; the
// rest wait in a queue.  Stopping one is Ctrl-C.  A run's directory is
// removed when its page is left, or a while after the run has ended.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace coilfreq::web {

struct RunsConfig {
  std::string coilfreq;       // the standard edition
  std::string plot;           // coilfreq-plot; empty: no pictures
  std::string study;          // coilfreq-study; empty: no studies
  std::filesystem::path base; // an existing private directory for the runs' directories
  int slots = 1;              // runs at once
  std::chrono::seconds time_limit{30 * 60};
  std::chrono::seconds keep_for{60 * 60};  // an ended run's files, unless its page is left first
  size_t max_runs = 64;                    // queued, running and kept, all told
};

// The files of a run a page may fetch: the names are the program's own, and
// no request names anything else.
const std::vector<std::string>& RunFileNames();
inline constexpr const char* kRunZip = "coilfreq-run.zip";
// A study's files a page may fetch, from its results' folder.
const std::vector<std::string>& StudyFileNames();
// The study's results' folder in the run's directory (its --out).
inline constexpr const char* kStudyFolder = "study";

// A study as coilfreq-study is to be asked for it, its options checked.
struct StudyOptions {
  std::vector<std::string> varies;  // each NAME=VALUES as --vary takes it
  std::string target_frequency;     // Hz as typed; empty: no search
  bool converged = false;
  size_t variants = 0;              // how many, as the study will count them; 0 for a search
};

// The records of a CSV table (RFC 4180: fields with a comma, a quote or a
// line end in quotes, a quote in one doubled; CR LF or LF after a record).
// A last record without its line end is left out unless whole: a table still
// being written may stop within one.
std::vector<std::vector<std::string>> CsvRecords(const std::string& text, bool whole);

class Runs {
 public:
  explicit Runs(RunsConfig config);
  ~Runs();  // stops every run and removes every directory
  Runs(const Runs&) = delete;
  Runs& operator=(const Runs&) = delete;

  // A new run of the answers file (the calculator's whole input); its id, or
  // nothing when max_runs are held already.
  std::optional<std::string> Start(const std::string& answers_file, bool converged);
  // A new study of the answers file, as Start.
  std::optional<std::string> StartStudy(const std::string& answers_file, const StudyOptions& study);
  // Stop as Ctrl-C does (a queued run is taken out of the queue).  False for
  // an unknown id.
  bool Stop(const std::string& id);
  // The page has gone: the run is stopped and its directory removed.
  bool Leave(const std::string& id);

  // The run's events from index from on (each a JSON object), waiting up to
  // timeout for one when there is none yet.  False for an unknown id; ended
  // tells that no event will follow those given.
  bool Events(const std::string& id, size_t from, std::chrono::milliseconds timeout,
              std::vector<std::string>& events, bool& ended);
  // The path of one of the run's files (a name of RunFileNames() or the zip;
  // of a study, a name of StudyFileNames()), once the run has ended and the
  // file is there.
  std::optional<std::filesystem::path> File(const std::string& id, const std::string& name);
  // The run's state as a JSON object, or nothing for an unknown id.
  std::optional<std::string> Status(const std::string& id);

  // Stops every run and ends every wait for events: the server is closing.
  void Close();

  // Removes the runs whose time to be kept is over; called now and then.
  void Sweep();
  size_t Held();

 private:
  struct Run;
  std::optional<std::string> Add(const std::string& answers_file, std::shared_ptr<Run> run);
  void Work(std::shared_ptr<Run> run);
  void WorkStudy(std::shared_ptr<Run> run);
  struct ProgramEnd;
  // Runs program (args, its input and error files in the run's directory)
  // for the run to its end: its pid where Stop and Close find it while it
  // runs, each piece of its standard output to take, look after every wait
  // for output (at most every long), Ctrl-C at the time limit.
  ProgramEnd RunProgram(Run& run, const std::string& program, const std::vector<std::string>& args,
                        const char* input, const char* error_file, std::chrono::milliseconds every,
                        const std::function<void(std::string_view)>& take, const std::function<void()>& look);
  void End(Run& run, std::string event);  // with the lock held
  void Publish(Run& run, std::string event);
  void PublishPlaces();  // to the queued runs: their place in the queue
  std::shared_ptr<Run> Find(const std::string& id);
  void Remove(const std::shared_ptr<Run>& run);

  RunsConfig config_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::shared_ptr<Run>> runs_;
  std::vector<std::string> queue_;  // ids waiting for a slot, first first
  int running_ = 0;
  bool closing_ = false;
  int workers_ = 0;  // runs' threads not yet ended
};

// Starts program with args in dir, input_file on its standard input, its
// standard output into a pipe (its reading end in out_fd) and its standard
// error into error_file, in a process group of its own, so that Ctrl-C at
// the server's terminal reaches the server alone.  -1 when it cannot start.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::filesystem::path& dir, const std::filesystem::path& input_file,
                   const std::filesystem::path& error_file, int& out_fd);

// 32 hexadecimal digits from the system's random source.
std::string RandomId();

}  // namespace coilfreq::web
