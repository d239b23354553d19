#pragma once
// One variant run: the built standard edition started in a directory of its
// own with the variant's answers on its standard input, on its share of the
// processors, and the figures read back from its run report.

#include <sched.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace coilfreq::study {

// Where the standard edition is: beside the running program.
std::string CoilfreqBesideSelf();

// Starts program in dir (which exists) with input_file on its standard input,
// its standard output thrown away and its standard error into error_file,
// limited to cpus.  Returns the process id, or -1 with error set.
pid_t StartVariant(const std::string& program, const std::string& dir, const std::string& input_file,
                   const std::string& error_file, const std::vector<int>& cpus, std::string& error);

// The figures of a finished run, as its run report's last record gives them.
struct RunFigures {
  std::string C;   // pF, the record's own digits
  std::string F;   // Hz
  int passes = 0;  // records in the report
  long sweeps = 0; // the last record's count
};
// Reads dir/output.txt; false with error when it holds no record.
bool ReadRunFigures(const std::string& dir, RunFigures& figures, std::string& error);

// The processors this process may run on.
std::vector<int> AllowedCpus();
// Splits cpus into parts of nearly equal size, one per job.
std::vector<std::vector<int>> ShareCpus(const std::vector<int>& cpus, int jobs);

}  // namespace coilfreq::study
