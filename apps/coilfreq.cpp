// coilfreq: the standard edition of the coil resonant frequency calculator.
#include <exception>
#include <iostream>
#include <new>

#include "run/standard_console.h"

int main() {
  std::ios::sync_with_stdio(false);
  // The run copes with memory and threads running short where it can; what
  // is left ends the program with one line, never an abort.
  try {
    return coilfreq::RunStandardEdition(std::cin, std::cout, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cout << std::flush;
    std::cerr << "coilfreq: out of memory" << std::endl;
  } catch (const std::exception& e) {
    std::cout << std::flush;
    std::cerr << "coilfreq: " << e.what() << std::endl;
  }
  return 1;
}
