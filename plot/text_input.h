#pragma once
// Reading the calculators' text files: line by line from a fixed buffer (a
// map of millions of values is never held whole), and numbers in either
// edition's format ("0.500000", ".5", "-1", "1.234568E-02").

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace coilfreq::plot {

// Yields the lines of an open file without their line ends (LF or CR LF).
// A line that crosses a buffer boundary is gathered in a string of its own, so
// memory is the buffer plus the longest line.
class LineReader {
 public:
  explicit LineReader(std::FILE* file, size_t buffer_size = size_t(1) << 20);
  // The next line, valid until the following call; false at the end of the
  // file or on a read error (see failed()).
  bool Next(std::string_view& line);
  bool failed() const { return failed_; }
  // Bytes read so far.
  unsigned long long bytes() const { return bytes_; }
  // 1-based number of the line last returned.
  long line_number() const { return line_number_; }

 private:
  bool Refill();
  std::FILE* file_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  std::string carry_;
  bool eof_ = false;
  bool failed_ = false;
  unsigned long long bytes_ = 0;
  long line_number_ = 0;
};

// An open file that closes itself.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  std::FILE* get() const { return file_; }
  // The system's reason when the open failed.
  const std::string& open_error() const { return open_error_; }

 private:
  std::FILE* file_ = nullptr;
  std::string open_error_;
};

// A finite number written in either edition's format; nothing else may stand
// in the text.
bool ParseNumber(std::string_view text, double& value);

std::string_view Trim(std::string_view text);

// The blank-separated tokens of a line, one after the other.
class Tokens {
 public:
  explicit Tokens(std::string_view line) : rest_(line) {}
  bool Next(std::string_view& token);

 private:
  std::string_view rest_;
};

// A token as it is shown in a message: quoted, and cut short when long.
std::string Quoted(std::string_view token);

}  // namespace coilfreq::plot
