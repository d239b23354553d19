// The plot's reading of the geometry dump on arbitrary bytes, beside the
// potential and gradient maps of a small standard run of 4 by 6 cells (see
// plot_files.h), whose 0 V points make the dump's fixed points grounded parts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/plot_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace coilfreq;
  static const std::string potential = [] {
    std::string rows;
    for (int r = 0; r < 7; ++r)
      rows += r == 0 || r == 6 ? "0 0 0 0 0 0 0 0 0 \r\n" : "0 0.1 0.25 0.5 0 0.5 0.25 0.1 0 \r\n";
    return rows;
  }();
  static const std::string gradient = [] {
    std::string rows;
    for (int r = 0; r < 5; ++r) rows += "0.05 0.1 0.16 0.16 0.1 0.05 \r\n";
    return rows;
  }();
  const plot::MapFiles files =
      fuzz::MapFilesIn(fuzz::PlotFile("diag.xls", {reinterpret_cast<const char*>(data), size}),
                       fuzz::PlotFile("voutput.xls", potential), fuzz::PlotFile("soutput.xls", gradient));
  fuzz::ReadAndCheckMaps(files, fuzz::SmallStandardRun());
  return 0;
}
