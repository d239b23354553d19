#include "study/variant_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace coilfreq::study {

std::string CoilfreqBesideSelf() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "coilfreq";
  return (self.parent_path() / "coilfreq").string();
}

pid_t StartVariant(const std::string& program, const std::string& dir, const std::string& input_file,
                   const std::string& error_file, const std::vector<int>& cpus, std::string& error) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu : cpus) CPU_SET(cpu, &set);
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("cannot start ") + program + ": " + std::strerror(errno);
    return -1;
  }
  if (pid == 0) {
    // The child: no shell, the answers on standard input, its own directory,
    // its share of the processors, the signals as a program started from the
    // terminal has them.
    const int in = ::open(input_file.c_str(), O_RDONLY);
    const int out = ::open("/dev/null", O_WRONLY);
    const int err = ::open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(dir.c_str()) != 0)
      ::_exit(127);
    if (!cpus.empty()) ::sched_setaffinity(0, sizeof set, &set);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGPIPE, SIG_DFL);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    ::execv(program.c_str(), argv);
    const std::string why = program + ": " + std::strerror(errno) + "\n";
    if (::write(2, why.data(), why.size()) < 0) {}
    ::_exit(127);
  }
  return pid;
}

bool ReadRunFigures(const std::string& dir, RunFigures& f, std::string& error) {
  const std::string path = (std::filesystem::path(dir) / "output.txt").string();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  f = RunFigures{};
  // A record: "%6d   C=%3.5f       Err%%=%4.6f       F=%7.2f".
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t c = line.find("   C="), e = line.find("Err%="), fr = line.find("F=");
    if (c == std::string::npos || e == std::string::npos || fr == std::string::npos) continue;
    std::istringstream count(line.substr(0, c));
    long sweeps = 0;
    if (!(count >> sweeps)) continue;
    const size_t c_end = line.find(' ', c + 5);
    f.C = line.substr(c + 5, c_end - (c + 5));
    std::string F = line.substr(fr + 2);
    F.erase(0, F.find_first_not_of(' '));
    f.F = F;
    f.sweeps = sweeps;
    ++f.passes;
  }
  if (f.passes == 0) {
    error = path + ": no pass was recorded";
    return false;
  }
  return true;
}

std::vector<int> AllowedCpus() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

std::vector<std::vector<int>> ShareCpus(const std::vector<int>& cpus, int jobs) {
  std::vector<std::vector<int>> shares(size_t(jobs > 0 ? jobs : 1));
  const size_t n = shares.size();
  if (cpus.empty()) return shares;
  if (cpus.size() < n) {
    // More jobs than processors: they take turns on them.
    for (size_t j = 0; j < n; ++j) shares[j] = {cpus[j % cpus.size()]};
    return shares;
  }
  for (size_t j = 0; j < n; ++j)
    for (size_t i = j * cpus.size() / n; i < (j + 1) * cpus.size() / n; ++i) shares[j].push_back(cpus[i]);
  return shares;
}

}  // namespace coilfreq::study
