/*
 * Passes the streams through files rather than pipes, so a run can print any amount before the
 * parent reads it, and the call returns only once the program has ended.
 */
#pragma once
// Runs one of the programs as a user would: in a directory of its own, with
// a whole dialogue on standard input, and collects what it printed.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/files.h"

namespace coilfreq::testing {

struct ProgramRun {
  // Stays -1 when the program could not be started.
  int exit_status = -1;  // the exit status, or 128 + signal
  std::string out, err;
};

inline ProgramRun RunProgram(const std::string& binary, const std::string& input,
                             const std::filesystem::path& dir, const std::vector<std::string>& args = {}) {
  const auto in_path = dir / ".stdin", out_path = dir / ".stdout", err_path = dir / ".stderr";
  WriteFile(in_path, input);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Must follow the three opens: file actions run in order, so a relative dir in their paths still
  // resolves from the caller's directory. A relative binary would be looked up from dir.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  ProgramRun run;
  if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A run ended by SIGKILL (9) gives 137, one that returns 1 gives 1.
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  // Removed so that a test listing dir afterwards finds none of the runner's own files.
  std::filesystem::remove(in_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return run;
}

}  // namespace coilfreq::testing
