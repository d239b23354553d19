#pragma once
// Capacitance, its change against the previous pass, and the resonant
// frequency F = 1 / (2 pi sqrt(L C)) of the secondary's inductance with it.

#include <cmath>

#include "core/coil_parameters.h"

namespace coilfreq {

struct PassFigures {
  float Cap = 0;  // farads
  float Erp = 0;  // signed percent change against Cap1
  float Fo = 0;   // hertz
};

// Reads Qt (coulombs), TermV, SecInd and the previous capacitance Cap1.
// A capacitance that is not above 0 has no resonant frequency: Fo is 0.  A
// previous capacitance of exactly 0 gives a change of 0 when this one is 0
// too, else 100 % with this one's sign.
template <class E>
PassFigures EvaluatePass(double Qt, const CoilParametersT<E>& c, float Cap1) {
  PassFigures f;
  f.Cap = static_cast<float>(Qt / double(c.TermV));
  if (Cap1 != 0) {
    f.Erp = E::PercentChange(f.Cap, Cap1);
  } else {
    f.Erp = f.Cap == 0 ? 0.0f : std::copysign(100.0f, f.Cap);
  }
  f.Fo = f.Cap > 0 ? E::Frequency(f.Cap, c.SecInd) : 0.0f;
  return f;
}

}  // namespace coilfreq
