// coilfreq: the standard edition of the coil resonant frequency calculator.
#include <iostream>

#include "run/console_output.h"
#include "run/standard_console.h"

int main() {
  return coilfreq::RunConsoleProgram(
      "coilfreq", [](std::ostream& out) { return coilfreq::RunStandardEdition(std::cin, out, std::cerr); });
}
