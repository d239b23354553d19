// The classic edition's reading of one typed line as a number or a text, on
// arbitrary bytes.  A number read is finite; a text read is a piece of its
// line.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/classic_line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  if (const std::optional<float> v = coilfreq::ReadClassicNumber(line); v && !std::isfinite(*v)) {
    std::fprintf(stderr, "a number read is not finite\n");
    std::abort();
  }
  // A text read is a piece of its line: the line itself less blanks at its
  // ends, or what stands between its double quotes.
  if (const std::optional<std::string> text = coilfreq::ReadClassicText(line); text && line.find(*text) == line.npos) {
    std::fprintf(stderr, "a text read is not a piece of its line\n");
    std::abort();
  }
  return 0;
}
