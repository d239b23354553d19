#pragma once
// The current directory as the place of one run.
//
// A run writes its files under fixed names in the current directory, so two
// runs there at the same time would mix their records and maps.  Before its
// first question a run checks that the directory can hold its files (a probe
// file is created, written and removed) and takes the directory for itself
// with a lock on the file "coilfreq.lock", which both editions share (their
// run reports have one name).  A second run is refused at once while the
// lock is held.  The lock belongs to the process: the system lets go of it
// however the process ends, so a lock file left by a run stopped with
// Ctrl-C or killed never blocks; a normal end also removes the file.
// Runs in different directories (one directory per variant of a coil) do
// not meet at all.

#include <optional>
#include <string>

namespace coilfreq {

inline constexpr const char* kRunLockFile = "coilfreq.lock";

class RunDirectory {
 public:
  // The current directory, checked and locked for this run; nothing, with
  // one sentence in *problem, when it cannot hold the run's files or another
  // run holds it.
  static std::optional<RunDirectory> Claim(std::string* problem);
  RunDirectory(RunDirectory&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  RunDirectory& operator=(RunDirectory&&) = delete;
  ~RunDirectory();  // removes the lock file and lets go of the lock

 private:
  explicit RunDirectory(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Removes what an earlier run of either edition left that would mislead
// beside a new run report: the dump and the maps when they are plain files
// (a symbolic link or a device put in a file's place stays: it is the
// user's), and any partial file of the report, dump or maps that a stopped
// run left.  Called under the lock, so no other run is writing them.  false,
// with "name: reason" in *error, when one is there and cannot be removed.
bool RemoveEarlierRunFiles(std::string* error);

}  // namespace coilfreq
