// coilfreq-plot: pictures of a run's geometry, potential and field.
#include <iostream>

#include "plot/plot_main.h"
#include "run/console_output.h"

// What the reading and drawing leave uncaught (memory running out) ends the
// program with one line and status 1, as in the calculators, never an abort.
int main(int argc, char** argv) {
  return coilfreq::RunConsoleProgram(
      "coilfreq-plot", [&](std::ostream& out) { return coilfreq::plot::PlotMain(argc, argv, out, std::cerr); });
}
