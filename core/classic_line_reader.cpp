/*
 * Turns one typed line into a number or a text, or nullopt when it does not fit. Both readers trim
 * blanks first; the number reader checks the whole syntax by hand before strtof, which would also
 * accept "inf", "0x10" or trailing text.
 */
#include "core/classic_line_reader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace coilfreq {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<float> ReadClassicNumber(std::string_view line) {
  const std::string_view s = Trim(line);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Counts digits on both sides of the point together, so "5." and "+.5" pass while "." does not.
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  // Straight to a float, never through a double: one rounding only.
  const std::string text(s);
  const float value = std::strtof(text.c_str(), nullptr);
  // Overflow, as in "1e39", comes back from strtof as infinity.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<std::string> ReadClassicText(std::string_view line) {
  const std::string_view s = Trim(line);
  if (!s.empty() && s.front() == '"') {
    const std::size_t close = s.find('"', 1);
    if (close == std::string_view::npos) return std::string(s.substr(1));
    if (close + 1 != s.size()) return std::nullopt;  // only blanks may follow, and they were trimmed
    return std::string(s.substr(1, close - 1));
  }
  // Quotes further inside do not protect a comma: a "b,c" is unreadable.
  if (s.find(',') != std::string_view::npos) return std::nullopt;
  return std::string(s);
}

}  // namespace coilfreq
