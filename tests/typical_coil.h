#pragma once
// The typical coil as the dialogue leaves it, in inches: array size 200,
// terminated, ceiling 96, walls 60, a flat primary at 20 from 6 to 24 across,
// no strike rail, a secondary 4.5 across and 24 long from 20, 50 mH, a toroid
// of 4-inch cord and 16 inches centre to centre at 48, top voltage 1.  The
// first grid scale is set, as after the walls answer.

#include "core/coil_parameters.h"

namespace coilfreq::testing {

template <class E>
CoilParametersT<E> TypicalCoil() {
  CoilParametersT<E> c;
  if constexpr (E::kAsksArraySize) {
    c.Acc = 200;
    c.MultD = 3;
  }
  c.Mult = UnitsFactor<E>(3);
  c.Bare = 0;
  c.Ceil = 96;
  c.Wall = 60;
  c.AcF = E::FirstScale(c.Acc, c.Ceil, c.Wall);
  c.PriH = 20;
  c.PriD0 = 6;
  c.PriD = 24;
  c.PriH1 = 20;
  c.SecB = 20;
  c.SecD = 4.5f;
  c.SecL = 24;
  c.SecInd = static_cast<float>(double(50.0f) / 1000.0);
  c.TermH = 48;
  c.TermR = 2;
  c.TermD = 16;
  c.TermH2 = 48;
  c.TermV = 1;
  return c;
}

}  // namespace coilfreq::testing
