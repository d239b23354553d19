// The plot's reading of a run report ("output.txt") on arbitrary bytes.  A
// report taken has the header values the dialogue accepts and a last pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/plot_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace coilfreq;
  const std::string path = fuzz::PlotFile("output.txt", {reinterpret_cast<const char*>(data), size});
  plot::RunReport report;
  std::string error;
  if (!plot::ReadRunReport(path, "output.txt", report, error)) {
    fuzz::ExpectOneLine(error);
    return 0;
  }
  if (!(report.grid_size >= 50 && report.grid_size <= 100000)) fuzz::Fail("a grid size the dialogue refuses");
  if (!(report.ceiling > 0 && report.wall > 0 && report.ceiling <= 2 * report.wall * (1 + 1e-6) + 1e-6))
    fuzz::Fail("a room the dialogue refuses");
  if (!(report.top_voltage >= 1)) fuzz::Fail("a top voltage the dialogue refuses");
  if (report.unit == "units") fuzz::Fail("a scale multiplier of no unit");
  if (report.capacitance_pf.empty() || report.frequency_hz.empty()) fuzz::Fail("no last pass");
  return 0;
}
