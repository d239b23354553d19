/*
 * Opens a regular file and cuts it into lines or blank-separated tokens, then turns pieces of text
 * into numbers or message text. An InputFile owns the stream, and a LineReader or TokenReader
 * borrows it, so the InputFile must outlive its reader. Both readers pull bytes through
 * FileBuffer::Refill, which overwrites the buffer; a piece that spans two bufferfuls is therefore
 * copied to carry_ first, while others are returned as views into the buffer.
 */
#include "plot/text_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace coilfreq::plot {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The type is checked with fstat on the descriptor already open, so the answer is about the very
// file that will be read. Each failure leaves file_ null and error_ set, the message being built
// before close can change errno.
InputFile::InputFile(const std::string& path, const std::string& shown) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error_ = shown + ": cannot open (" + std::strerror(errno) + ")";
    return;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error_ = shown + ": cannot open (" + std::strerror(errno) + ")";
    ::close(fd);
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    const char* kind = S_ISFIFO(st.st_mode)  ? "a FIFO"
                       : S_ISCHR(st.st_mode) ? "a character device"
                       : S_ISBLK(st.st_mode) ? "a block device"
                       : S_ISDIR(st.st_mode) ? "a directory"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a file";
    error_ = shown + ": not a regular file (" + kind + ")";
    ::close(fd);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // From here the stream owns fd, and fclose in the destructor closes both; only when fdopen fails
  // must fd be closed by hand.
  file_ = ::fdopen(fd, "rb");
  if (file_ == nullptr) {
    error_ = shown + ": cannot open (" + std::strerror(errno) + ")";
    ::close(fd);
  }
}

InputFile::~InputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool FileBuffer::Refill() {
  if (eof) {
    pos = end = 0;
    return false;
  }
  end = std::fread(buffer.data(), 1, buffer.size(), file);
  pos = 0;
  bytes += end;
  // A short read means end of file or an error. Bytes that came with it are still handed out, so
  // failed can be set while data remains, and the call after that returns false.
  if (end < buffer.size()) {
    eof = true;
    if (std::ferror(file)) failed = true;
  }
  return end > 0;
}

LineReader::LineReader(std::FILE* file, size_t max_line, size_t buffer_size)
    : in_(file, buffer_size), max_line_(max_line) {}

bool LineReader::Next(std::string_view& line) {
  if (too_long_) return false;
  carry_.clear();
  bool carried = false;
  for (;;) {
    if (in_.pos == in_.end && !in_.Refill()) {
      // A read error drops the partial line gathered so far. A file ending in a line end has
      // carried nothing, so no extra empty line follows.
      if (in_.failed || !carried) return false;
      line = carry_;  // the last line has no line end
      break;
    }
    const char* start = in_.buffer.data() + in_.pos;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', in_.end - in_.pos));
    // One byte over the limit is let through here because it may be the CR: with max_line_ 4096,
    // 4097 bytes pass, and the check after the CR is dropped refuses them if the last was not one.
    const size_t n = nl == nullptr ? in_.end - in_.pos : size_t(nl - start);
    // The line end's CR is part of the line until it is dropped below.
    if (carry_.size() + n > max_line_ + 1) {
      too_long_ = true;
      line_number_ += 1;
      return false;
    }
    if (nl == nullptr) {
      carry_.append(start, n);
      carried = true;
      in_.pos = in_.end;
      continue;
    }
    in_.pos += n + 1;
    if (carried) {
      carry_.append(start, n);
      line = carry_;
    } else {
      line = std::string_view(start, n);
    }
    break;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() > max_line_) {
    too_long_ = true;
    line_number_ += 1;
    return false;
  }
  ++line_number_;
  return true;
}

TokenReader::TokenReader(std::FILE* file, size_t max_token, size_t buffer_size)
    : in_(file, buffer_size), max_token_(max_token) {}

TokenReader::Item TokenReader::Next(std::string_view& token) {
  // Set before lines_ grows, so a kLineEnd item carries the number of the line it ends.
  line_ = lines_ + 1;
  // Blanks before the token, or the line end.
  for (;;) {
    if (in_.pos == in_.end && !in_.Refill()) {
      if (in_.failed) return Item::kReadError;
      if (!line_open_) return Item::kEnd;
      line_open_ = false;  // the last line, without its line end
      line_bytes_ = 0;
      ++lines_;
      return Item::kLineEnd;
    }
    const char c = in_.buffer[in_.pos];
    if (c == '\n') {
      ++in_.pos;
      line_open_ = false;
      line_bytes_ = 0;
      ++lines_;
      return Item::kLineEnd;
    }
    if (!IsBlank(c)) break;
    ++in_.pos;
    line_open_ = true;
    // Blanks count towards the limit too, so a line of nothing but spaces cannot run on unbounded.
    if (++line_bytes_ > line_limit_) return Item::kLineTooLong;
  }
  // The token, gathered in carry_ only when it crosses the buffer's end.
  line_open_ = true;
  carry_.clear();
  size_t start = in_.pos;
  bool carried = false;
  for (;;) {
    if (in_.pos == in_.end) {
      carry_.append(in_.buffer.data() + start, in_.pos - start);
      carried = true;
      // Refill puts the rest of the token at the buffer's start. At the end of the file it leaves
      // pos at 0 as well, so the final append adds nothing.
      start = 0;
      if (!in_.Refill()) {
        if (in_.failed) return Item::kReadError;
        break;
      }
      continue;
    }
    const char c = in_.buffer[in_.pos];
    if (c == '\n' || IsBlank(c)) break;
    const size_t length = (carried ? carry_.size() : 0) + (in_.pos - start);
    // Reached only with a further token byte waiting, so a token of exactly max_token_ bytes
    // passes. With a limit of 3, "abcd" stops at 'd' and yields "abc".
    if (length == max_token_) {
      carry_.append(in_.buffer.data() + start, in_.pos - start);
      token = carry_;
      return Item::kTokenTooLong;
    }
    ++in_.pos;
    if (++line_bytes_ > line_limit_) return Item::kLineTooLong;
  }
  if (carried) {
    carry_.append(in_.buffer.data() + start, in_.pos - start);
    token = carry_;
  } else {
    token = std::string_view(in_.buffer.data() + start, in_.pos - start);
  }
  return Item::kToken;
}

bool ParseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  // Neither edition writes a plus sign before a number, and from_chars does
  // not take one; accept it all the same for hand-edited files.
  if (*first == '+' && text.size() > 1 && first[1] != '-') ++first;
  // The pointer test refuses trailing text such as "1.5x", and isfinite refuses "inf" and "nan",
  // which from_chars accepts. In these cases value has already been overwritten though the result
  // is false.
  const auto r = std::from_chars(first, last, value, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == last && std::isfinite(value);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string Quoted(std::string_view token) {
  constexpr size_t kMax = 24;
  std::string out = "'";
  // Bytes that are not printable ASCII (the zeros of a sparse file, a
  // binary's bytes) are shown as '?', so the message stays one plain line.
  for (char c : token.substr(0, kMax)) out += c >= ' ' && c <= '~' ? c : '?';
  if (token.size() > kMax) out += "...";
  out += "'";
  return out;
}

}  // namespace coilfreq::plot
