// coilfreq-classic: the classic edition of the coil resonant frequency calculator.
#include <unistd.h>

#include <iostream>

#include "run/classic_console.h"
#include "run/console_output.h"

int main() {
  return coilfreq::RunConsoleProgram("coilfreq-classic", [](std::ostream& out) {
    return coilfreq::RunClassicEdition(STDIN_FILENO, STDOUT_FILENO, out, std::cerr);
  });
}
