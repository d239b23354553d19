#pragma once
// How the standard edition solves the field: by passes of sweeps until the
// capacitance settles (the calculator as it has always been), or at once to
// the grid's own fixed point (--converged).

namespace coilfreq {

enum class SolveMode { Passes, Converged };

}  // namespace coilfreq
