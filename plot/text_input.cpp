#include "plot/text_input.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace coilfreq::plot {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

LineReader::LineReader(std::FILE* file, size_t buffer_size) : file_(file), buffer_(buffer_size) {}

bool LineReader::Refill() {
  if (eof_) return false;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  pos_ = 0;
  bytes_ += end_;
  if (end_ < buffer_.size()) {
    eof_ = true;
    if (std::ferror(file_)) failed_ = true;
  }
  return end_ > 0;
}

bool LineReader::Next(std::string_view& line) {
  carry_.clear();
  bool carried = false;
  for (;;) {
    if (pos_ == end_ && !Refill()) {
      if (failed_ || !carried) return false;
      line = carry_;  // the last line has no line end
      break;
    }
    const char* start = buffer_.data() + pos_;
    const char* nl = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
    if (nl == nullptr) {
      carry_.append(start, end_ - pos_);
      carried = true;
      pos_ = end_;
      continue;
    }
    const size_t n = size_t(nl - start);
    pos_ += n + 1;
    if (carried) {
      carry_.append(start, n);
      line = carry_;
    } else {
      line = std::string_view(start, n);
    }
    break;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ++line_number_;
  return true;
}

InputFile::InputFile(const std::string& path) {
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) open_error_ = std::strerror(errno);
}

InputFile::~InputFile() {
  if (file_ != nullptr) std::fclose(file_);
}

bool ParseNumber(std::string_view text, double& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  // Neither edition writes a plus sign before a number, and from_chars does
  // not take one; accept it all the same for hand-edited files.
  if (*first == '+' && text.size() > 1 && first[1] != '-') ++first;
  const auto r = std::from_chars(first, last, value, std::chars_format::general);
  return r.ec == std::errc() && r.ptr == last && std::isfinite(value);
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool Tokens::Next(std::string_view& token) {
  size_t i = 0;
  while (i < rest_.size() && IsBlank(rest_[i])) ++i;
  if (i == rest_.size()) {
    rest_ = {};
    return false;
  }
  size_t j = i;
  while (j < rest_.size() && !IsBlank(rest_[j])) ++j;
  token = rest_.substr(i, j - i);
  rest_.remove_prefix(j);
  return true;
}

std::string Quoted(std::string_view token) {
  constexpr size_t kMax = 24;
  std::string out = "'";
  if (token.size() > kMax) {
    out.append(token.substr(0, kMax));
    out += "...";
  } else {
    out.append(token);
  }
  out += "'";
  return out;
}

}  // namespace coilfreq::plot
