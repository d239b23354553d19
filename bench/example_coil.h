#pragma once
// The benchmarks' coil: the answers of examples/typical.txt, the file a new
// user runs first, taken through the standard edition's own dialogue to the
// confirmation.  So the coil measured is the one the program runs (in
// inches, the first grid scale set), at the array size each benchmark gives.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/coil_parameters.h"
#include "run/main_sequence.h"
#include "run/standard_console.h"

namespace coilfreq::bench {

inline CoilParameters ExampleCoil(float Acc) {
  const char* const path = COILFREQ_EXAMPLES "/typical.txt";
  std::ifstream answers(path);
  std::ostringstream out, err;
  StandardConsole con(answers, out, err);
  CoilParameters c;
  if (!answers || ConfirmCoil<StandardEdition>(con, c)) {
    std::fprintf(stderr, "the answers of %s did not confirm a coil\n%s", path, err.str().c_str());
    std::exit(1);
  }
  c.Acc = Acc;
  c.AcF = StandardEdition::FirstScale(c.Acc, c.Ceil, c.Wall);
  return c;
}

}  // namespace coilfreq::bench
