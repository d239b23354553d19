#pragma once
// coilfreq-plot [--svg] [DIR]: reads a run's files in DIR and writes the
// geometry, potential and field pictures beside them.

#include <iosfwd>

namespace coilfreq::plot {

// The whole program: 0 when the pictures were written (or the help or the
// version printed), 1 when a file was missing or bad (one line on err naming
// the file and the line), 2 for a wrong command line (one line and the way to
// the help).
int PlotMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace coilfreq::plot
