#pragma once
// Running a study's variants as processes: at most a number at a time, each
// on its share of the processors and only when its memory fits beside those
// under way; a variant of a grid already run shares that run.  Rows reach
// standard output in their order as they are done, with progress on a
// terminal; a signal stops the runs under way.

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "study/study_results.h"
#include "study/variant_run.h"

namespace coilfreq::study {

// The signal that stopped the study; 0 while none has.
extern volatile std::sig_atomic_t g_interrupted;

// Hang-up, termination and a reader of standard output that goes away (|
// head) stop the study as Ctrl-C does, by setting g_interrupted.  A signal
// the study was started to ignore (nohup) it goes on ignoring.
void StopOnSignals();

class VariantPool {
 public:
  VariantPool(Study& study, const Options& options, std::ostream& out, std::ostream& err);

  // The table's header on standard output.
  void PrintHeader();
  // Runs the rows given (already checked) at most jobs at a time; false when
  // the study was interrupted.
  bool Run(const std::vector<size_t>& which, int jobs);
  // Whether row i draws the same grid as an earlier row, whose run it then
  // shares: marked, and given its figures once that run is done.
  bool SharesGrid(size_t i);
  // Stopped: the rows that completed after one that did not still reach
  // standard output.
  void PrintDoneRows();

 private:
  struct Running {
    size_t row;
    size_t slot;
    std::chrono::steady_clock::time_point started;
    int error_pipe;
    ErrorTail error;
    double estimate;  // the run's memory, as the calculator estimates it
  };
  // One call of Run: the processors' shares and the runs under way on them.
  struct Batch {
    std::vector<std::vector<int>> shares;
    std::vector<bool> slot_busy;
    std::map<pid_t, Running> running;
    double address_limit = 0;
    std::chrono::steady_clock::time_point last_progress;
  };

  void StartWhileTheyFit(const std::vector<size_t>& queue, size_t& next, Batch& batch);
  void EndAll(Batch& batch);
  // Waits a little for a run's words or its end; true when one ended.
  bool WaitForOne(Batch& batch);
  double MemoryOf(size_t row, const std::vector<int>& share) const;
  // Where row r runs: a folder in the working folder, moved to the study's
  // directory when its files are kept.
  std::string RunFolder(size_t row) const;
  // Row to shares row from's run: its figures, or why it gave none.
  void CopyFigures(size_t from, size_t to);
  void Finish(size_t row, int status, const ErrorTail& error);
  void KeepFiles(size_t row, const std::string& from);
  void PrintReady();
  void ShowProgress();
  void ClearProgress();

  Study& study_;
  const Options& options_;
  std::ostream& out_;
  std::ostream& err_;
  bool progress_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point table_written_;
  size_t printed_ = 0, finished_ = 0, total_ = 0;
  std::map<std::string, size_t> first_of_grid_;   // each grid's first row
  std::map<size_t, std::vector<size_t>> copies_;  // a run's rows of the same grid
};

}  // namespace coilfreq::study
