#pragma once
// The plot's readers take files by name: each input is written to files in
// a directory of this process's own, made once, and read back from there.
// A message the readers give is one line; what they accept, a run could
// have written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "plot/field_maps.h"
#include "plot/run_report.h"

namespace coilfreq::fuzz {

// In memory (/dev/shm) where there is one, removed when the fuzzer ends.
inline const std::string& PlotDirectory() {
  struct Directory {
    std::string path;
    Directory() {
      const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
      std::string name = base + "/coilfreq-plot-fuzz-XXXXXX";
      if (::mkdtemp(name.data()) == nullptr) std::abort();
      path = name;
    }
    ~Directory() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  };
  static const Directory dir;
  return dir.path;
}

// Writes text to the file name in the directory; its path.
inline std::string PlotFile(const char* name, std::string_view text) {
  const std::string path = PlotDirectory() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) std::abort();
  return path;
}

inline void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

inline void ExpectOneLine(const std::string& error) {
  if (error.empty() || error.find('\n') != std::string::npos) Fail("a refusal is not one line");
}

// A standard run's report of a room of 8 by 12 inches at array size 50 and a
// top voltage of 1 V, the shape of the plot's own small test runs (4 by 6
// cells).
inline plot::RunReport SmallStandardRun() {
  plot::RunReport r;
  r.edition = plot::Edition::kStandard;
  r.grid_size = 50;
  r.ceiling = 12;
  r.wall = 8;
  r.top_voltage = 1;
  r.multiplier = 1;
  r.unit = "in";
  return r;
}

inline plot::MapFiles MapFilesIn(const std::string& dump, const std::string& potential, const std::string& gradient) {
  plot::MapFiles files;
  files.dump = files.dump_shown = dump;
  files.potential = files.potential_shown = potential;
  files.gradient = files.gradient_shown = gradient;
  files.report_shown = "output.txt";
  return files;
}

// Scans the potential map, then reads the three maps into bins of at most
// 800 by 600 (the picture's own bound) and checks what was read.
inline void ReadAndCheckMaps(const plot::MapFiles& files, const plot::RunReport& report) {
  plot::FieldPictures pictures;
  std::string error;
  if (!plot::ScanPotentialMap(files, report, pictures.wall, pictures.ceil, error)) return ExpectOneLine(error);
  if (!plot::GridHoldsRoom(report, double(pictures.wall), double(pictures.ceil)))
    Fail("the scan took a room larger than the grid gives");
  plot::Binning& b = pictures.bins;
  b.cells_w = 2 * pictures.wall + 1;
  b.cells_h = pictures.ceil + 1;
  b.bins_w = b.cells_w < 800 ? b.cells_w : 800;
  b.bins_h = b.cells_h < 600 ? b.cells_h : 600;
  if (!plot::ReadFieldMaps(files, report, pictures, error)) return ExpectOneLine(error);
  const plot::MapRanges ranges = plot::RangesFor(report, pictures.wall);
  for (float v : pictures.potential)
    if (!(v >= ranges.potential_low && v <= ranges.potential_high)) Fail("a potential outside the run's range");
  for (float g : pictures.gradient)
    if (!(g != g) && !(g >= 0 && g <= ranges.gradient_high * (1 + 1e-6))) Fail("a gradient outside the run's range");
}

}  // namespace coilfreq::fuzz
