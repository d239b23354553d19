#include "core/classic_number.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace coilfreq {
namespace {

// The exact decimal digits of a positive finite float.  The float is m * 2^k
// with m < 2^24; for k >= 0 that is the integer m * 2^k, for k < 0 it is
// m * 5^-k / 10^-k.  Either integer is built in base 10^9 limbs (least
// significant first) and written out.  The value is digits * 10^shift.
// The longest case, m * 5^149 for the smallest normals, has 112 digits.
struct ExactDecimal {
  char digits[128];  // no leading zeros
  int count = 0;
  int shift = 0;  // power of ten of the last digit
};

constexpr uint32_t kLimbBase = 1000000000u;

struct Limbs {
  uint32_t limb[16];
  int size = 0;

  void Multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (int i = 0; i < size; ++i) {
      const uint64_t t = uint64_t(limb[i]) * factor + carry;
      limb[i] = uint32_t(t % kLimbBase);
      carry = t / kLimbBase;
    }
    while (carry != 0) {
      limb[size++] = uint32_t(carry % kLimbBase);
      carry /= kLimbBase;
    }
  }

  // *= base^count, in steps of base^step (the largest power below 2^32).
  void MultiplyByPower(uint32_t base, uint32_t step_factor, int step, int count) {
    for (; count >= step; count -= step) Multiply(step_factor);
    uint32_t rest = 1;
    for (; count > 0; --count) rest *= base;
    if (rest != 1) Multiply(rest);
  }
};

void ExactDigits(float magnitude, ExactDecimal& d) {
  const uint32_t bits = std::bit_cast<uint32_t>(magnitude);
  const uint32_t biased = (bits >> 23) & 0xFFu;
  uint32_t m = bits & 0x7FFFFFu;
  int k;
  if (biased == 0) {
    k = -149;  // subnormal
  } else {
    m |= 0x800000u;
    k = int(biased) - 150;
  }
  // Fewer multiplications, same value.
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  k += zeros;

  Limbs n;
  n.limb[n.size++] = m;  // m < 2^24 < 10^9
  d.shift = 0;
  if (k >= 0) {
    n.MultiplyByPower(2, 1u << 31, 31, k);
  } else {
    n.MultiplyByPower(5, 1220703125u /* 5^13 */, 13, -k);
    d.shift = k;
  }

  // Most significant limb without leading zeros, the others nine digits each.
  char top[10];
  int t = 0;
  for (uint32_t x = n.limb[n.size - 1]; x != 0; x /= 10) top[t++] = char('0' + x % 10);
  d.count = 0;
  while (t > 0) d.digits[d.count++] = top[--t];
  for (int i = n.size - 2; i >= 0; --i) {
    uint32_t x = n.limb[i];
    for (int j = 8; j >= 0; --j) {
      d.digits[d.count + j] = char('0' + x % 10);
      x /= 10;
    }
    d.count += 9;
  }
}

void AppendExponent(std::string& out, int exponent) {
  out += 'E';
  out += exponent < 0 ? '-' : '+';
  const int a = exponent < 0 ? -exponent : exponent;
  if (a < 10) out += '0';
  out += std::to_string(a);
}

}  // namespace

void AppendClassicNumber(std::string& out, float v) {
  if (v == 0.0f) {  // also -0
    out += " 0 ";
    return;
  }
  out += std::signbit(v) ? '-' : ' ';
  if (std::isnan(v)) {
    out += "NaN ";
    return;
  }
  if (std::isinf(v)) {
    out += "Inf ";
    return;
  }

  ExactDecimal exact;
  ExactDigits(std::fabs(v), exact);
  char* digits = exact.digits;
  // Power of ten of the first digit.
  int lead = exact.count - 1 + exact.shift;

  int n = exact.count;
  if (n > 7) {
    const bool up = digits[7] >= '5';  // half up on the exact value
    n = 7;
    if (up) {
      int i = 6;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i >= 0) {
        ++digits[i];
      } else {  // 9999999 carried into an eighth digit: 1000000 one place up
        digits[0] = '1';
        ++lead;
      }
    }
  }
  while (n > 1 && digits[n - 1] == '0') --n;

  const int e = lead - n + 1;  // power of ten of the last kept digit
  if (e >= -7 && e + n <= 7) {
    if (e + n <= 0) {
      out += '.';
      out.append(std::size_t(-(e + n)), '0');
      out.append(digits, std::size_t(n));
    } else if (e >= 0) {
      out.append(digits, std::size_t(n));
      out.append(std::size_t(e), '0');
    } else {
      out.append(digits, std::size_t(e + n));
      out += '.';
      out.append(digits + (e + n), std::size_t(-e));
    }
  } else {
    out += digits[0];
    if (n > 1) {
      out += '.';
      out.append(digits + 1, std::size_t(n - 1));
    }
    AppendExponent(out, e + n - 1);
  }
  out += ' ';
}

std::string ClassicNumber(float v) {
  std::string s;
  AppendClassicNumber(s, v);
  return s;
}

void AppendClassicInteger(std::string& out, int v) {
  const long long wide = v;
  out += wide < 0 ? '-' : ' ';
  out += std::to_string(wide < 0 ? -wide : wide);
  out += ' ';
}

std::string ClassicInteger(int v) {
  std::string s;
  AppendClassicInteger(s, v);
  return s;
}

ClassicColumnWriter::ClassicColumnWriter(std::string& out, int width, std::string_view line_end)
    : out_(out), width_(width), line_end_(line_end) {}

void ClassicColumnWriter::Text(std::string_view s) {
  out_ += s;
  const std::size_t nl = s.rfind('\n');
  if (nl == std::string_view::npos) {
    column_ += int(s.size());
  } else {
    column_ = 1 + int(s.size() - nl - 1);
  }
}

void ClassicColumnWriter::Piece(std::string_view s) {
  if (width_ > 0 && column_ > 1 && column_ - 1 + int(s.size()) > width_) EndLine();
  out_ += s;
  column_ += int(s.size());
}

void ClassicColumnWriter::Number(float v) {
  std::string s;
  AppendClassicNumber(s, v);
  Piece(s);
}

void ClassicColumnWriter::Integer(int v) {
  std::string s;
  AppendClassicInteger(s, v);
  Piece(s);
}

void ClassicColumnWriter::Tab(int column) {
  if (column < 1) column = 1;
  if (column_ > column) EndLine();
  out_.append(std::size_t(column - column_), ' ');
  column_ = column;
}

void ClassicColumnWriter::EndLine() {
  out_ += line_end_;
  column_ = 1;
}

}  // namespace coilfreq
