// The study's reading of a run report fed arbitrary bytes: what it takes for
// the run's figure reads as numbers, and a record as the calculator prints it
// (from numbers taken from the input) is read back digit for digit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "output/output_format.h"
#include "output/pass_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace coilfreq;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  RunFigures f;
  std::string error;
  if (ReadRunFigures(in, f, error)) {
    char* end = nullptr;
    std::strtod(f.C.c_str(), &end);
    if (f.C.empty() || *end != '\0') std::abort();
    std::strtod(f.F.c_str(), &end);
    if (f.F.empty() || *end != '\0' || f.passes < 1 || f.sweeps < 0) std::abort();
  }
  if (size >= 16) {
    int32_t count;
    float C, Erp, F;
    std::memcpy(&count, data, 4);
    std::memcpy(&C, data + 4, 4);
    std::memcpy(&Erp, data + 8, 4);
    std::memcpy(&F, data + 12, 4);
    if (count < 0) count = -(count + 1);
    PassFigures p{};
    p.Cap = C * 1e-12f;
    p.Erp = Erp;
    p.Fo = F;
    const std::string line = OutputFormat<StandardEdition>::PassLine(count, p, 0, "\r\n");
    std::istringstream report(" header\r\n" + line);
    if (!ReadRunFigures(report, f, error) || f.passes != 1 || f.sweeps != count) std::abort();
    if (line.find("C=" + f.C + " ") == std::string::npos || !line.ends_with(f.F + "\r\n")) std::abort();
  }
  return 0;
}
