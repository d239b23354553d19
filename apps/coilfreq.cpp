// coilfreq: the standard edition of the coil resonant frequency calculator.
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "run/console_output.h"
#include "run/standard_console.h"

int main() {
  const coilfreq::StandardStreams streams = coilfreq::PrepareProcess();
  std::ios::sync_with_stdio(false);
  coilfreq::ConsoleOutput buffer(STDOUT_FILENO, streams.output_missing ? EBADF : 0);
  std::ostream out(&buffer);
  const int status = coilfreq::RunStandardEdition(std::cin, out, std::cerr);
  return coilfreq::WithConsoleOutputChecked("coilfreq", out, buffer, std::cerr, status);
}
