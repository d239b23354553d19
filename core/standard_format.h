#pragma once
// The standard edition's number texts: C's "%lf" (fixed, six decimals).
//
// The field maps hold millions of values a pass, so AppendPercentLfBlank formats
// them itself: the value's exact binary fraction is scaled by 10^6 in 128-bit
// integers and rounded half to even, which is what "%lf" does in the default
// rounding mode.  Values too large for that path go through std::to_chars,
// which gives the same text.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace coilfreq {

// v in fixed notation with six decimals, exactly as "%lf" writes it.
inline std::string FormatPercentLf(double v) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  return std::string(buf, r.ptr);
}

namespace detail {
// A GCC and Clang extension; the formatter needs 73-bit products.
__extension__ typedef unsigned __int128 Uint128;

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of n (no leading zeros; "0" for 0) at p; returns the end.
inline char* WriteWhole(char* p, uint64_t n) {
  if (n < 10) {
    *p = char('0' + n);
    return p + 1;
  }
  char digits[20];
  char* d = digits + 20;
  while (n >= 100) {
    const uint64_t pair = n % 100;
    n /= 100;
    d -= 2;
    std::memcpy(d, kDigitPairs + 2 * pair, 2);
  }
  if (n >= 10) {
    d -= 2;
    std::memcpy(d, kDigitPairs + 2 * n, 2);
  } else {
    *--d = char('0' + n);
  }
  const std::size_t count = std::size_t(digits + 20 - d);
  std::memcpy(p, d, count);
  return p + count;
}

// Writes "%lf" of v at p and returns the end; p must have room for 32 chars
// when |v| < 2^43, else for 400.
inline char* WritePercentLf(char* p, double v) {
  const double magnitude = std::fabs(v);
  if (!(magnitude < 8796093022208.0)) {  // 2^43, and inf and nan
    return std::to_chars(p, p + 400, v, std::chars_format::fixed, 6).ptr;
  }
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  if (bits >> 63) *p++ = '-';
  const int biased = int((bits >> 52) & 0x7ff);
  const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  // magnitude = m * 2^e exactly.
  const uint64_t m = biased ? fraction | (uint64_t(1) << 52) : fraction;
  const int e = biased ? biased - 1075 : -1074;
  const Uint128 scaled = static_cast<Uint128>(m) * 1000000u;
  uint64_t q;  // magnitude * 10^6, rounded half to even
  if (e >= 0) {
    q = static_cast<uint64_t>(scaled << e);  // below 2^43 * 10^6 < 2^63
  } else if (e > -127) {
    const int s = -e;
    const Uint128 one = 1;
    q = static_cast<uint64_t>(scaled >> s);
    const Uint128 rest = scaled & ((one << s) - 1);
    const Uint128 half = one << (s - 1);
    if (rest > half || (rest == half && (q & 1))) ++q;
  } else {
    q = 0;  // below 2^53 * 10^6 * 2^-127: far under half a millionth
  }
  // The digits two at a time from a table: the maps' millions of values
  // spend most of their time here.
  const uint64_t whole = q / 1000000;
  const uint32_t millionths = static_cast<uint32_t>(q - whole * 1000000);
  p = WriteWhole(p, whole);
  *p++ = '.';
  const uint32_t high = millionths / 10000, rest = millionths - high * 10000;
  const uint32_t middle = rest / 100, low = rest - middle * 100;
  std::memcpy(p, kDigitPairs + 2 * high, 2);
  std::memcpy(p + 2, kDigitPairs + 2 * middle, 2);
  std::memcpy(p + 4, kDigitPairs + 2 * low, 2);
  return p + 6;
}
}  // namespace detail

// Appends v as "%lf " does: six decimals and one blank.
inline void AppendPercentLfBlank(std::string& out, double v) {
  if (std::fabs(v) < 8796093022208.0) {  // the 32 chars' case of WritePercentLf
    char buf[32];
    char* end = detail::WritePercentLf(buf, v);
    *end++ = ' ';
    out.append(buf, std::size_t(end - buf));
    return;
  }
  char buf[420];
  char* end = detail::WritePercentLf(buf, v);
  *end++ = ' ';
  out.append(buf, std::size_t(end - buf));
}

}  // namespace coilfreq
