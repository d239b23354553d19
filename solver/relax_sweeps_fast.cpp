#include "solver/relax_sweeps.h"

namespace coilfreq {

void RelaxSweepsFast(FieldGrid& g, int Wall, int Ceil, int sweeps, int /*threads*/) {
  RelaxSweepsReference(g, Wall, Ceil, sweeps);
}

}  // namespace coilfreq
