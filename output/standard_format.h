#pragma once
// The standard edition's number texts: C's "%lf" (fixed, six decimals).

#include <charconv>
#include <string>

namespace coilfreq {

// v in fixed notation with six decimals, exactly as "%lf" writes it.
inline std::string FormatLf(double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, r.ptr);
}

// Appends v as "%lf " does: six decimals and one blank.
inline void AppendLfBlank(std::string& out, double v) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  *r.ptr++ = ' ';
  out.append(buf, r.ptr);
}

}  // namespace coilfreq
