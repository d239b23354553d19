#pragma once
// A text file that is created (or appended to), written and closed within one
// phase or pass, with every failure noticed: opening, writing and closing.
//
// A failure never costs what an earlier write left on disk:
//   - Create writes the new text beside the old file, under the name with
//     the process number and ".partial" added (voutput.xls.1234.partial: no
//     two processes share one), and renames it over the old one only once it
//     has been written and closed whole; until then the previous file stays
//     as it was.  Where the name is not a plain file (a symbolic link, a device, a
//     directory) or no file can be made beside it, the file is written in
//     place, as the name says.
//   - Append writes each text straight through in one piece and cuts the
//     file back to its old length when it could not be written whole, so a
//     run report never ends in half a record.  Ctrl-C waits for the piece.
// A file dropped without Close is abandoned the same way.
//
// A file opened with Sync::Durable is on the disk when Close returns true
// (fdatasync; for a created file before its rename, and the directory entry
// after it), so a power cut cannot leave it empty or short.  Files that are
// not plain files (a device, a pipe) have nothing to sync.
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace coilfreq {

enum class Sync { Buffered, Durable };

class TextFile {
 public:
  static TextFile Create(const std::string& name, Sync sync = Sync::Buffered);
  static TextFile Append(const std::string& name, Sync sync = Sync::Buffered);
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&&) = delete;
  ~TextFile();

  bool ok() const { return file_ != nullptr && error_ == 0; }
  // Writes nothing once something has failed.
  void Write(std::string_view text);
  // Marks the file failed with errno value `error` (the text to write could
  // not be made); it is abandoned at Close.
  void Fail(int error) {
    if (error_ == 0) error_ = error;
  }
  // A created file calls `wait` at Close just before it takes its name: a
  // file written at the same time that must be in place first waits so.
  void PlaceAfter(std::function<void()> wait) { place_after_ = std::move(wait); }
  // Closes the file (and puts a created file in its place); true when every
  // step succeeded.
  bool Close();
  // "name: reason" for the first failure.
  std::string Error() const;

 private:
  explicit TextFile(const std::string& name) : name_(name) {}
  void Open(const char* path, const char* mode);
  void Abandon();  // after a failure: drop the partial text, keep what was there

  std::string name_;
  std::string partial_;      // Create: the name written until the rename; empty when in place
  off_t old_size_ = -1;      // Append: the length to cut back to; -1 when not a plain file
  bool durable_ = false;     // Sync::Durable on a plain file
  std::FILE* file_ = nullptr;
  int error_ = 0;
  std::function<void()> place_after_;
};

// Keeps the plain file now under `name` (if any) open for as long as it
// lives.  A file of megabytes that a created file replaces is then freed when
// the hold ends rather than inside the rename (some milliseconds at array
// size 1000), so the owner can put that work where nothing waits for it.
// The name itself is not touched: what a user sees is as without the hold.
class ReplacedFileHold {
 public:
  explicit ReplacedFileHold(const char* name);
  ReplacedFileHold(const ReplacedFileHold&) = delete;
  ReplacedFileHold& operator=(const ReplacedFileHold&) = delete;
  ~ReplacedFileHold();

 private:
  int fd_ = -1;
};

// The name under which this process writes a created file until it is whole.
std::string PartialName(const std::string& name);
// True for a name that some process's Create of name may have left behind
// when it was stopped: name.<digits>.partial (and the older name.partial).
bool IsPartialOf(const std::string& entry, const std::string& name);

// Makes files written earlier durable: each plain file among names is
// synced (fdatasync), then the current directory; a name that does not
// exist is passed over.  false, with "name: reason" in *error, for the
// first that fails.
bool SyncFiles(std::initializer_list<const char*> names, std::string* error);

}  // namespace coilfreq
