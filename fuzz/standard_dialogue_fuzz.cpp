// The standard edition's dialogue fed arbitrary bytes on standard input, up
// to the drawn grid (see grid_preparation.h).
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/grid_preparation.h"
#include "run/standard_console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out, err;
  coilfreq::StandardConsole con(in, out, err);
  coilfreq::fuzz::PrepareGrid<coilfreq::StandardEdition>(con);
  return 0;
}
