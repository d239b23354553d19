#include "run/run_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include "output/classic_output_format.h"
#include "output/output_format.h"
#include "output/text_file.h"

namespace coilfreq {

namespace {

std::string CurrentDirectory() {
  char path[PATH_MAX];
  return ::getcwd(path, sizeof path) ? std::string(path) : std::string("the current directory");
}

std::string CannotHold(int error) {
  return "the run's files cannot be written in " + CurrentDirectory() + ": " + std::strerror(error);
}

// Creates, writes and removes a file under a name of this process's own:
// the directory exists, may be written, and has room for a little.
int ProbeError() {
  const std::string probe = "coilfreq-probe." + std::to_string(::getpid());
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return errno ? errno : EIO;
  static constexpr std::string_view kText = "probe\r\n";
  int error = 0;
  if (::write(fd, kText.data(), kText.size()) != ssize_t(kText.size())) error = errno ? errno : ENOSPC;
  if (::close(fd) != 0 && error == 0) error = errno ? errno : EIO;
  ::unlink(probe.c_str());
  return error;
}

// The refusal while the run whose process number fd holds is under way.
std::string UnderWay(int fd) {
  // The holder writes its number, line end last, just after it has taken
  // the lock: a run refused in that instant waits a moment for the line.
  std::string pid;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char holder[32] = {};
    const ssize_t n = ::pread(fd, holder, sizeof holder - 1, 0);
    pid.assign(holder, n > 0 ? std::size_t(n) : 0);
    if (!pid.empty() && pid.back() == '\n') break;
    ::usleep(2000);
  }
  while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r')) pid.pop_back();
  return "another run is under way in this directory" + (pid.empty() ? std::string() : " (process " + pid + ")");
}

}  // namespace

std::optional<RunDirectory> RunDirectory::Claim(std::string* problem) {
  if (const int error = ProbeError(); error != 0) {
    *problem = CannotHold(error);
    return std::nullopt;
  }
  for (;;) {
    const int fd = ::open(kRunLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) {
      // Left by a stopped run of another user: when no one holds it, it
      // goes, and a lock file of this run's own takes its place.
      const int theirs = ::open(kRunLockFile, O_RDONLY | O_CLOEXEC);
      if (theirs >= 0 && ::flock(theirs, LOCK_EX | LOCK_NB) == 0) {
        struct stat held, named;
        if (::fstat(theirs, &held) == 0 && ::stat(kRunLockFile, &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
          if (::unlink(kRunLockFile) == 0) {
            ::close(theirs);
            continue;
          }
          // A directory where only the owner may remove a file (the sticky
          // bit): the lock on their file serves as well.
          return RunDirectory(theirs);
        }
      } else if (theirs >= 0 && errno == EWOULDBLOCK) {
        *problem = UnderWay(theirs);
        ::close(theirs);
        return std::nullopt;
      }
      if (theirs >= 0) ::close(theirs);
      errno = EACCES;
    }
    if (fd < 0) {
      *problem = std::string(kRunLockFile) + ": " + std::strerror(errno);
      return std::nullopt;
    }
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      const int error = errno;
      *problem = error == EWOULDBLOCK ? UnderWay(fd) : std::string(kRunLockFile) + ": " + std::strerror(error);
      ::close(fd);
      return std::nullopt;
    }
    // The file may have been removed by the run that held it, between our
    // open and our lock: then the lock is on a file no one else will see,
    // and the next run would lock a new one.  Lock the file that is there.
    struct stat held, named;
    if (::fstat(fd, &held) == 0 && ::stat(kRunLockFile, &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino) {
      const std::string pid = std::to_string(::getpid()) + "\n";
      if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
      return RunDirectory(fd);
    }
    ::close(fd);
  }
}

RunDirectory::~RunDirectory() {
  if (fd_ < 0) return;
  // Removed while still locked, so that no run can lock it in between; and
  // only when it is still the file this run locked.
  struct stat held, named;
  if (::fstat(fd_, &held) == 0 && ::stat(kRunLockFile, &named) == 0 && held.st_dev == named.st_dev &&
      held.st_ino == named.st_ino)
    ::unlink(kRunLockFile);
  ::close(fd_);
}

bool RemoveEarlierRunFiles(std::string* error) {
  using S = OutputFormat<StandardEdition>;
  using C = OutputFormat<ClassicEdition>;
  const char* const old_files[] = {S::kGeometryDump, S::kPotentialMap, S::kGradientMap,
                                   C::kGeometryDump, C::kPotentialMap, C::kGradientMap};
  const char* const partial_of[] = {S::kRunReport,    S::kGeometryDump,  S::kPotentialMap, S::kGradientMap,
                                    C::kRunReport,    C::kGeometryDump,  C::kPotentialMap, C::kGradientMap};
  auto remove = [error](const std::string& name) {
    if (::unlink(name.c_str()) == 0 || errno == ENOENT) return true;
    if (error) *error = name + ": " + std::strerror(errno);
    return false;
  };
  for (const char* name : old_files) {
    struct stat st;
    if (::lstat(name, &st) == 0 && S_ISREG(st.st_mode) && !remove(name)) return false;
  }
  DIR* dir = ::opendir(".");
  if (!dir) return true;  // nothing can be listed: no partial file to find
  bool ok = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string entry_name = entry->d_name;
    for (const char* name : partial_of) {
      if (IsPartialOf(entry_name, name) && !remove(entry_name)) ok = false;
    }
    if (!ok) break;
  }
  ::closedir(dir);
  return ok;
}

}  // namespace coilfreq
