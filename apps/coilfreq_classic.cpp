// coilfreq-classic: the classic edition of the coil resonant frequency calculator.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>

#include "run/classic_console.h"

int main() {
  std::ios::sync_with_stdio(false);
  // The run copes with memory and threads running short where it can; what
  // is left ends the program with one line, never an abort.
  try {
    return coilfreq::RunClassicEdition(STDIN_FILENO, STDOUT_FILENO, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cout << std::flush;
    std::cerr << "coilfreq-classic: out of memory" << std::endl;
  } catch (const std::exception& e) {
    std::cout << std::flush;
    std::cerr << "coilfreq-classic: " << e.what() << std::endl;
  }
  return 1;
}
