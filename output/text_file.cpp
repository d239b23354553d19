#include "output/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace coilfreq {

void TextFile::Open(const char* path, const char* mode) {
  errno = 0;
  file_ = std::fopen(path, mode);
  if (!file_) error_ = errno ? errno : EIO;
}

namespace {

// fdatasync, with a file system that cannot sync (EINVAL: some special
// files and pseudo file systems) counted as synced: there is nothing more
// the program could do.
int DataSync(int fd) {
  if (::fdatasync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS) return 0;
  return errno ? errno : EIO;
}

// The directory entries (a rename) on the disk; best effort, since some
// systems do not sync directories.
void SyncCurrentDirectory() {
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  (void)::fsync(dir);
  ::close(dir);
}

}  // namespace

std::string PartialName(const std::string& name) { return name + "." + std::to_string(::getpid()) + ".partial"; }

bool IsPartialOf(const std::string& entry, const std::string& name) {
  const std::string_view e = entry, suffix = ".partial";
  if (e.size() < name.size() + suffix.size() || e.substr(0, name.size()) != name ||
      e.substr(e.size() - suffix.size()) != suffix)
    return false;
  std::string_view middle = e.substr(name.size(), e.size() - name.size() - suffix.size());
  if (middle.empty()) return true;
  if (middle.size() < 2 || middle[0] != '.') return false;
  for (char c : middle.substr(1))
    if (c < '0' || c > '9') return false;
  return true;
}

bool SyncFiles(std::initializer_list<const char*> names, std::string* error) {
  for (const char* name : names) {
    struct stat st;
    if (::lstat(name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    int failed = fd < 0 ? errno : DataSync(fd);
    if (fd >= 0) ::close(fd);
    if (failed != 0) {
      if (error) *error = std::string(name) + ": " + std::strerror(failed);
      return false;
    }
  }
  SyncCurrentDirectory();
  return true;
}

TextFile TextFile::Create(const std::string& name, Sync sync) {
  TextFile f(name);
  struct stat old;
  const bool exists = ::lstat(name.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    f.Open(name.c_str(), "wb");
    return f;
  }
  // A file that may not be written keeps its refusal (a read-only or
  // immutable file, one on a read-only file system), as an in-place write
  // would meet it.
  if (exists && ::access(name.c_str(), W_OK) != 0) {
    f.error_ = errno ? errno : EACCES;
    return f;
  }
  const std::string partial = PartialName(name);
  ::unlink(partial.c_str());
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    // No file can be made beside it (the directory may not be written, but
    // the file may): write in place.
    f.Open(name.c_str(), "wb");
    f.durable_ = sync == Sync::Durable;
    return f;
  }
  if (exists) {
    // The rewritten file keeps the old one's permissions and, where allowed,
    // its owner, as it would when written in place.
    (void)::fchmod(fd, old.st_mode & 07777);
    (void)::fchown(fd, old.st_uid, old.st_gid);
  }
  f.file_ = ::fdopen(fd, "wb");
  if (!f.file_) {
    f.error_ = errno ? errno : EIO;
    ::close(fd);
    ::unlink(partial.c_str());
    return f;
  }
  f.partial_ = partial;
  f.durable_ = sync == Sync::Durable;
  return f;
}

TextFile TextFile::Append(const std::string& name, Sync sync) {
  TextFile f(name);
  f.Open(name.c_str(), "ab");
  if (!f.file_) return f;
  // Unbuffered: each Write reaches the file at once, in one piece, so that
  // nothing of a failed one is left in a buffer to be written after the cut.
  std::setvbuf(f.file_, nullptr, _IONBF, 0);
  struct stat st;
  if (::fstat(::fileno(f.file_), &st) == 0 && S_ISREG(st.st_mode)) {
    f.old_size_ = st.st_size;
    f.durable_ = sync == Sync::Durable;
  }
  return f;
}

TextFile::TextFile(TextFile&& other) noexcept
    : name_(std::move(other.name_)),
      partial_(std::move(other.partial_)),
      old_size_(other.old_size_),
      durable_(other.durable_),
      file_(other.file_),
      error_(other.error_),
      place_after_(std::move(other.place_after_)) {
  other.file_ = nullptr;
  other.partial_.clear();
}

TextFile::~TextFile() {
  if (file_) Abandon();
}

void TextFile::Abandon() {
  if (file_) {
    // Whatever part of an appended text reached the file goes again.
    if (old_size_ >= 0) (void)::ftruncate(::fileno(file_), old_size_);
    std::fclose(file_);
    file_ = nullptr;
  } else if (old_size_ >= 0) {
    (void)::truncate(name_.c_str(), old_size_);
  }
  if (!partial_.empty()) ::unlink(partial_.c_str());
  partial_.clear();
}

void TextFile::Write(std::string_view text) {
  if (!ok() || text.empty()) return;
  // An appended text is written whole or not at all, even when the user
  // ends the program with Ctrl-C (or it is told to end) in the middle of
  // it: those signals wait until the text is written, or cut away again.
  sigset_t ending, before;
  const bool hold = old_size_ >= 0;
  if (hold) {
    sigemptyset(&ending);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&ending, sig);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
  }
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) error_ = errno ? errno : EIO;
  if (hold) {
    if (error_ != 0) (void)::ftruncate(::fileno(file_), old_size_);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
}

bool TextFile::Close() {
  if (!file_) {
    if (error_ == 0) error_ = EIO;
    return false;
  }
  errno = 0;
  if (std::fflush(file_) != 0 && error_ == 0) error_ = errno ? errno : EIO;
  if (error_ == 0 && durable_) error_ = DataSync(::fileno(file_));
  if (error_ != 0) {
    Abandon();
    return false;
  }
  errno = 0;
  const int closed = std::fclose(file_);
  file_ = nullptr;
  if (closed != 0) {
    error_ = errno ? errno : EIO;
    Abandon();
    return false;
  }
  if (!partial_.empty()) {
    if (place_after_) place_after_();
    if (std::rename(partial_.c_str(), name_.c_str()) != 0) {
      error_ = errno ? errno : EIO;
      Abandon();
      return false;
    }
    partial_.clear();
    if (durable_) SyncCurrentDirectory();
  }
  return true;
}

ReplacedFileHold::ReplacedFileHold(const char* name) {
  // Only a plain file: opening a pipe or a device could block or act.
  struct stat st;
  if (::lstat(name, &st) == 0 && S_ISREG(st.st_mode)) fd_ = ::open(name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}
ReplacedFileHold::~ReplacedFileHold() {
  if (fd_ >= 0) ::close(fd_);
}

std::string TextFile::Error() const { return name_ + ": " + std::strerror(error_ ? error_ : EIO); }

}  // namespace coilfreq
