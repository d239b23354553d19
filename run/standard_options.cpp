#include "run/standard_options.h"

#include "core/command_line.h"

#ifndef COILFREQ_VERSION
#define COILFREQ_VERSION "unknown"
#endif

namespace coilfreq {

StandardOptions ParseStandardOptions(const std::vector<std::string>& args) {
  StandardOptions o;
  CommandLineSyntax syntax;
  syntax.options = {{.name = "converged", .take = [&o](const std::string&) {
                       o.mode = SolveMode::Converged;
                       return std::string();
                     }}};
  syntax.positional = [](const std::string& arg) {
    return "unexpected argument '" + arg + "' (the answers are read from standard input)";
  };
  const CommandLine line = ReadCommandLine(args, syntax);
  o.action = line.action;
  o.error = line.error;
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

std::string StandardVersion() { return VersionLine("coilfreq", COILFREQ_VERSION); }

}  // namespace coilfreq
