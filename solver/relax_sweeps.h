#pragma once
// Gauss-Seidel relaxation of the axisymmetric Laplace equation, in place.
//
// One sweep: the interior rows y = 1 .. Ceil-1 upwards, each row x = 1 ..
// Wall-1 outwards, then the axis column z = 1 .. Ceil-1 upwards.  A free
// interior point first takes the mean of its four neighbours (stored as a
// float), then gets the radial term (east - west) / (8 x) added (stored
// again): the cylindrical five-point stencil.  A free axis point takes
// (4 a[1][z] + a[0][z-1] + a[0][z+1]) / 6.  Points whose mask is > 0 are held;
// the floor, ceiling, wall and margin are never written.  Both editions share
// this sweep: their constants are exact in either width.

#include <cstddef>

#include "core/coil_parameters.h"
#include "grid/field_grid.h"
#include "solver/sweep_scheduler.h"

namespace coilfreq {

// The definition of a sweep, in the plain order above.
void RelaxSweepsReference(FieldGrid& g, int Wall, int Ceil, int sweeps);

// The same sweeps, bit for bit, scheduled for speed by a scheduler of this
// call's own (no tuning across calls).  threads = 0 takes as many threads as
// the process may run on (fewer for small grids).
void RelaxSweepsFast(FieldGrid& g, int Wall, int Ceil, int sweeps, int threads = 0);

// The most memory RelaxSweepsFast takes besides the grid, for a room of Wall
// columns and Ceil rows swept on `threads` threads: the buffers of the sweeps
// in flight for the widest group (a thread's each and one more), and the
// divisors of the radial term.
std::size_t SweepBuffersBytes(int Wall, int Ceil, int threads);

// One pass of the run: CountInc sweeps by the run's scheduler, then count
// grows by CountInc.
template <class E>
void RelaxSweeps(SweepScheduler& scheduler, FieldGrid& g, const CoilParametersT<E>& c, RunState<E>& s) {
  scheduler.Sweep(g, static_cast<int>(c.Wall), static_cast<int>(c.Ceil), RunState<E>::CountInc);
  s.count = static_cast<typename E::Count>(double(s.count) + double(RunState<E>::CountInc));
}

}  // namespace coilfreq
