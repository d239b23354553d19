#pragma once
// Reading the calculators' text files from a fixed buffer (a map of millions
// of values is never held whole), only regular files, with every line and
// token bounded; and numbers in either edition's format ("0.500000", ".5",
// "-1", "1.234568E-02").

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace coilfreq::plot {

// What separates the values of a line: spaces and tabs, the CR of a CR LF
// line end, vertical tabs and form feeds.
bool IsBlank(char c);

// An open regular file that closes itself.  Anything else (a FIFO, a device
// such as /dev/zero, a directory) is refused before a byte is read: a run
// leaves only regular files, and a FIFO or a device may never end.
class InputFile {
 public:
  // shown names the file in the message.
  InputFile(const std::string& path, const std::string& shown);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  std::FILE* get() const { return file_; }
  // When get() is null: one line naming the file and why it cannot be read.
  const std::string& error() const { return error_; }

 private:
  std::FILE* file_ = nullptr;
  std::string error_;
};

// An open file read through a buffer of fixed size, for the readers below:
// buffer[pos, end) is read and not yet taken.
struct FileBuffer {
  FileBuffer(std::FILE* file, size_t size) : file(file), buffer(size) {}
  // The next bufferful, from the buffer's start; false at the end of the
  // file or on a read error (failed), with nothing left (pos == end == 0).
  bool Refill();
  std::FILE* file;
  std::vector<char> buffer;
  size_t pos = 0;
  size_t end = 0;
  bool eof = false;
  bool failed = false;
  unsigned long long bytes = 0;  // read so far
};

// Yields the lines of an open file without their line ends (LF or CR LF).
// A line that crosses a buffer boundary is gathered in a string of its own,
// so memory is the buffer plus the longest line; a line longer than max_line
// ends the reading, so no file can make it hold more.
class LineReader {
 public:
  LineReader(std::FILE* file, size_t max_line, size_t buffer_size = size_t(1) << 16);
  // The next line, valid until the following call; false at the end of the
  // file, on a read error (failed()) or at a line longer than max_line
  // (too_long(), and line_number() is its number).
  bool Next(std::string_view& line);
  bool failed() const { return in_.failed; }
  bool too_long() const { return too_long_; }
  // Bytes read so far.
  unsigned long long bytes() const { return in_.bytes; }
  // 1-based number of the line last returned.
  long line_number() const { return line_number_; }

 private:
  FileBuffer in_;
  size_t max_line_;
  std::string carry_;
  bool too_long_ = false;
  long line_number_ = 0;
};

// Yields the blank-separated tokens of an open file and its line ends, one
// after the other, without ever holding a line: memory is the buffer plus one
// token.  A token longer than max_token, or a line longer than the line
// limit, ends the reading, so the time a file can take is bounded by the rows
// it may hold as well.  Blanks are IsBlank's (the CR of CR LF among them); a
// last line without its line end still ends with kLineEnd.
class TokenReader {
 public:
  enum class Item { kToken, kLineEnd, kEnd, kTokenTooLong, kLineTooLong, kReadError };
  TokenReader(std::FILE* file, size_t max_token, size_t buffer_size = size_t(1) << 16);
  // Bytes a line may take from now on, its line end not counted.
  void set_line_limit(unsigned long long bytes) { line_limit_ = bytes; }
  // The next item.  token is set for kToken (valid until the following call)
  // and for kTokenTooLong (its first max_token bytes).
  Item Next(std::string_view& token);
  // 1-based number of the line of the item last returned.
  long line_number() const { return line_; }
  // Line ends returned so far.
  long lines() const { return lines_; }
  // Bytes read so far.
  unsigned long long bytes() const { return in_.bytes; }

 private:
  FileBuffer in_;
  size_t max_token_;
  std::string carry_;
  bool line_open_ = false;  // a byte of the current line has been read
  unsigned long long line_bytes_ = 0;
  unsigned long long line_limit_ = ~0ULL;
  long lines_ = 0;
  long line_ = 0;
};

// A finite number written in either edition's format; nothing else may stand
// in the text.
bool ParseNumber(std::string_view text, double& value);

std::string_view Trim(std::string_view text);

// A token as it is shown in a message: quoted, and cut short when long.
std::string Quoted(std::string_view token);

}  // namespace coilfreq::plot
