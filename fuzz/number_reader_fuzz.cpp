// The standard edition's number reader on arbitrary bytes: reals, whole
// numbers and words taken in an order the input's first byte chooses, until
// the input ends.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/number_reader.h"

namespace {
[[noreturn]] void Fault(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned pattern = data[0];
  std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  coilfreq::StreamNumberReader reader(in);
  // Every read that is not at the end takes at least one character, or a
  // question asked again after a rejection would wait forever on the same
  // characters.
  for (std::size_t reads = 0;; ++reads) {
    if (reads > size) Fault("a read took nothing from the input");
    bool ended = false;
    switch ((pattern >> (2 * (reads % 4))) & 3u) {
      case 0:
      case 1: {
        const coilfreq::ReadReal r = reader.NextReal();
        if (r.status == coilfreq::ReadStatus::Ok && !std::isfinite(r.value)) Fault("a real read as Ok is not finite");
        ended = r.status == coilfreq::ReadStatus::EndOfInput;
        break;
      }
      case 2: {
        const coilfreq::ReadInteger r = reader.NextInteger();
        if (r.status == coilfreq::ReadStatus::Ok && (r.value > INT32_MAX || r.value < INT32_MIN))
          Fault("a whole number outside 32 bits");
        ended = r.status == coilfreq::ReadStatus::EndOfInput;
        break;
      }
      case 3: {
        std::string word;
        ended = !reader.NextWord(word);
        if (!ended && word.empty()) Fault("an empty word");
        break;
      }
    }
    if (ended) break;
  }
  return 0;
}
