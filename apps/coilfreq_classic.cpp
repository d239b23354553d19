// coilfreq-classic: the classic edition of the coil resonant frequency calculator.
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "run/classic_console.h"
#include "run/console_output.h"

int main() {
  const coilfreq::StandardStreams streams = coilfreq::PrepareProcess();
  std::ios::sync_with_stdio(false);
  coilfreq::ConsoleOutput buffer(STDOUT_FILENO, streams.output_missing ? EBADF : 0);
  std::ostream out(&buffer);
  const int status = coilfreq::RunClassicEdition(STDIN_FILENO, STDOUT_FILENO, out, std::cerr);
  return coilfreq::WithConsoleOutputChecked("coilfreq-classic", out, buffer, std::cerr, status);
}
