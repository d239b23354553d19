// coilfreq: the standard edition of the coil resonant frequency calculator.
#include <iostream>

#include "run/standard_console.h"

int main() {
  std::ios::sync_with_stdio(false);
  return coilfreq::RunStandardEdition(std::cin, std::cout, std::cerr);
}
