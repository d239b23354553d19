#include "run/standard_options.h"

#ifndef COILFREQ_VERSION
#define COILFREQ_VERSION "unknown"
#endif

namespace coilfreq {

StandardOptions ParseStandardOptions(const std::vector<std::string>& args) {
  StandardOptions o;
  auto usage = [&o](std::string error) {
    o.action = StandardOptions::Action::UsageError;
    o.error = std::move(error);
    return o;
  };
  bool options_end = false;
  for (const std::string& arg : args) {
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && arg == "--help") {
      o.action = StandardOptions::Action::Help;
      return o;
    } else if (!options_end && arg == "--version") {
      o.action = StandardOptions::Action::Version;
      return o;
    } else if (!options_end && arg == "--converged") {
      o.mode = SolveMode::Converged;
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      return usage("unrecognized option '" + arg + "'");
    } else {
      return usage("unexpected argument '" + arg + "' (the answers are read from standard input)");
    }
  }
  return o;
}

std::string StandardHelp() {
  return "Usage: coilfreq [--converged]\n"
         "The standard edition of the coil resonant frequency calculator: it asks on\n"
         "standard input for the Tesla coil and its room, solves the field on an\n"
         "axisymmetric grid and prints the secondary's capacitance and resonant\n"
         "frequency, writing output.txt, diag.xls, voutput.xls and soutput.xls in the\n"
         "current directory.  With no option it relaxes the field in passes of 1000\n"
         "sweeps until the figure settles.\n"
         "\n"
         "  --converged  solve the grid's own fixed point at once (multigrid, double\n"
         "               precision) instead of passes: one record for the field as\n"
         "               drawn, one after the secondary voltage correction, then the\n"
         "               charge counted on the coil's own cells (electrostatic C),\n"
         "               the ratio of the Gauss sphere's figure to it, and the figure\n"
         "               on the grids with one cell less and one more to the\n"
         "               secondary's radius, as its doubt\n"
         "  --help       print this help and exit\n"
         "  --version    print the version and exit\n"
         "\n"
         "Example: coilfreq --converged < examples/typical.txt\n";
}

std::string StandardVersion() { return std::string("coilfreq ") + COILFREQ_VERSION + "\n"; }

}  // namespace coilfreq
