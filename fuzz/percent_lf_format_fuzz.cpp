// The standard edition's "%lf" texts: the same bytes as the C library's
// printf, for doubles made three ways from the fuzzer's eight bytes: the
// bytes as a double; their first four as a float (the maps write the grid's
// floats); and their mantissa at a power of two the ninth byte chooses, from
// 2^-90 to 2^50, where the maps' values lie, ties to a millionth included.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/standard_format.h"

namespace {

void Check(double v) {
  char expected[512];
  std::snprintf(expected, sizeof expected, "%lf", v);
  if (coilfreq::FormatPercentLf(v) != expected) {
    std::fprintf(stderr, "FormatPercentLf(%a) = \"%s\", printf \"%s\"\n", v, coilfreq::FormatPercentLf(v).c_str(),
                 expected);
    std::abort();
  }
  std::string blank = "x";
  coilfreq::AppendPercentLfBlank(blank, v);
  if (blank != "x" + std::string(expected) + " ") {
    std::fprintf(stderr, "AppendPercentLfBlank(%a) = \"%s\", printf \"%s\"\n", v, blank.c_str(), expected);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(double)) return 0;
  double v;
  std::memcpy(&v, data, sizeof v);
  Check(v);
  float f;
  std::memcpy(&f, data, sizeof f);
  Check(double(f));
  uint64_t bits;
  std::memcpy(&bits, data, sizeof bits);
  const int exponent = size > 8 ? int(data[8] % 141) - 90 : 0;
  const double mantissa = double(bits & ((uint64_t(1) << 53) - 1));  // exact
  Check(std::ldexp((bits >> 63) ? -mantissa : mantissa, exponent - 52));
  return 0;
}
