// coilfreq-classic: the classic edition of the coil resonant frequency calculator.
#include <unistd.h>

#include <iostream>

#include "run/classic_console.h"

int main() {
  std::ios::sync_with_stdio(false);
  return coilfreq::RunClassicEdition(STDIN_FILENO, STDOUT_FILENO, std::cout, std::cerr);
}
