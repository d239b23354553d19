// The plot's reading of the potential and gradient maps on arbitrary bytes,
// for a small standard run (see plot_files.h): the input up to its first
// form feed is the potential map, the rest the gradient map; the geometry
// dump is all free space, of the potential map's shape where it has one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/plot_files.h"
#include "plot/text_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace coilfreq;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\f');
  const std::string_view potential = input.substr(0, split);
  const std::string_view gradient = split == input.npos ? std::string_view() : input.substr(split + 1);
  // A dump of zeros: as many rows as the potential map has lines, as many
  // values as its first line has tokens (at most a few thousand of each).
  std::string dump;
  {
    size_t rows = 0, cols = 0;
    const std::string_view first = potential.substr(0, potential.find('\n'));
    for (size_t i = 0; i < first.size() && cols < 4000; ++i)
      cols += !plot::IsBlank(first[i]) && (i == 0 || plot::IsBlank(first[i - 1]));
    for (size_t at = 0; at < potential.size() && rows < 4000; ++rows) {
      const size_t nl = potential.find('\n', at);
      at = nl == potential.npos ? potential.size() : nl + 1;
    }
    std::string row;
    for (size_t c = 0; c < cols; ++c) row += "0 ";
    row += "\r\n";
    for (size_t r = 0; r < rows; ++r) dump += row;
  }
  const plot::MapFiles files =
      fuzz::MapFilesIn(fuzz::PlotFile("diag.xls", dump), fuzz::PlotFile("voutput.xls", potential),
                       fuzz::PlotFile("soutput.xls", gradient));
  fuzz::ReadAndCheckMaps(files, fuzz::SmallStandardRun());
  return 0;
}
