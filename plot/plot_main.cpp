#include "plot/plot_main.h"

#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "plot/field_maps.h"
#include "plot/pictures.h"
#include "plot/run_report.h"

namespace coilfreq::plot {

namespace {

constexpr const char* kUsage =
    "usage: coilfreq-plot [--svg] [DIR]\n"
    "Reads output.txt and the geometry dump and field maps of a run in DIR (default: the\n"
    "current directory) and writes geometry.png, potential.png and field.png beside them\n"
    "(with --svg: geometry.svg, potential.svg and field.svg).\n";

}  // namespace

int PlotMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  bool svg = false;
  std::string dir = ".";
  bool dir_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--svg") {
      svg = true;
    } else if (arg == "-h" || arg == "--help") {
      out << kUsage;
      return 0;
    } else if (arg.size() > 1 && arg[0] == '-') {
      err << "coilfreq-plot: unknown option " << arg << "\n" << kUsage;
      return 2;
    } else if (!dir_given) {
      dir = std::string(arg);
      dir_given = true;
    } else {
      err << "coilfreq-plot: one directory only\n" << kUsage;
      return 2;
    }
  }
  auto in_dir = [&](const char* name) { return (std::filesystem::path(dir) / name).string(); };
  auto fail = [&](const std::string& message) {
    err << "coilfreq-plot: " << message << "\n";
    return 1;
  };

  std::string error;
  RunReport report;
  const std::string report_path = in_dir("output.txt");
  if (!ReadRunReport(report_path, report_path, report, error)) return fail(error);

  // The edition whose header this is wrote the other files too.
  const bool classic = report.edition == Edition::kClassic;
  MapFiles files;
  files.dump = files.dump_shown = in_dir(classic ? "Diag.xls" : "diag.xls");
  files.potential = files.potential_shown = in_dir(classic ? "Voutput.xls" : "voutput.xls");
  files.gradient = files.gradient_shown = in_dir(classic ? "Soutput.xls" : "soutput.xls");
  files.report_shown = report_path;

  FieldPictures pictures;
  if (!ScanPotentialMap(files, report, pictures.wall, pictures.ceil, error)) return fail(error);
  // Both sides of the room were rounded to whole cells with one scale, so the
  // map's shape follows the header's within a cell or two; a map of another
  // run's room does not.
  const double fitting_ceil = pictures.wall * report.ceiling / report.wall;
  if (std::fabs(pictures.ceil - fitting_ceil) > 2 + 0.01 * fitting_ceil) {
    std::ostringstream why;
    why << files.potential_shown << ": a room of " << pictures.wall << " by " << pictures.ceil
        << " cells (wall by ceiling) does not fit the wall distance " << report.wall << " and ceiling distance "
        << report.ceiling << " of " << report_path;
    return fail(why.str());
  }
  const Layout layout = ChooseLayout(pictures.wall, pictures.ceil);
  pictures.bins = BinningFor(layout);
  if (!ReadFieldMaps(files, report, pictures, error)) return fail(error);

  std::vector<std::string> written;
  if (!WritePictures(dir, svg, report, pictures, layout, written, error)) return fail(error);
  out << "coilfreq-plot: wrote";
  for (size_t i = 0; i < written.size(); ++i) out << (i == 0 ? " " : ", ") << written[i];
  out << "\n";
  return 0;
}

}  // namespace coilfreq::plot
