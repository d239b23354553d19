// coilfreq-classic: the classic edition of the coil resonant frequency calculator.
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <iostream>
#include <new>

#include "run/classic_console.h"
#include "run/console_output.h"

int main() {
  const coilfreq::StandardStreams streams = coilfreq::PrepareProcess();
  std::ios::sync_with_stdio(false);
  coilfreq::ConsoleOutput buffer(STDOUT_FILENO, streams.output_missing ? EBADF : 0);
  std::ostream out(&buffer);
  int status = 1;
  // The run copes with memory and threads running short where it can; what
  // is left ends the program with one line, never an abort.
  try {
    status = coilfreq::RunClassicEdition(STDIN_FILENO, STDOUT_FILENO, out, std::cerr);
  } catch (const std::bad_alloc&) {
    out << std::flush;
    std::cerr << "coilfreq-classic: out of memory" << std::endl;
  } catch (const std::exception& e) {
    out << std::flush;
    std::cerr << "coilfreq-classic: " << e.what() << std::endl;
  }
  return coilfreq::WithConsoleOutputChecked("coilfreq-classic", out, buffer, std::cerr, status);
}
