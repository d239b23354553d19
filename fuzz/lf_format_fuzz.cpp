// The standard edition's "%lf" texts on every double the fuzzer makes: the
// same bytes as the C library's printf.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "output/standard_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(double)) return 0;
  double v;
  std::memcpy(&v, data, sizeof v);
  char expected[512];
  std::snprintf(expected, sizeof expected, "%lf", v);
  if (coilfreq::FormatLf(v) != expected) {
    std::fprintf(stderr, "FormatLf(%a) = \"%s\", printf \"%s\"\n", v, coilfreq::FormatLf(v).c_str(), expected);
    std::abort();
  }
  std::string blank = "x";
  coilfreq::AppendLfBlank(blank, v);
  if (blank != "x" + std::string(expected) + " ") {
    std::fprintf(stderr, "AppendLfBlank(%a) = \"%s\"\n", v, blank.c_str());
    std::abort();
  }
  return 0;
}
