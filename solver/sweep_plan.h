#pragma once
// How a call of the scheduled sweep is carried out, and how that is chosen.
//
// A plan cuts the sweeps into groups as equal as possible (each at most
// MaxVectors * 4 sweeps, relax_sweeps_kernel.h), each group's row walk into
// `tiles` tiles of columns, and `threads` threads take the tiles group by
// group in order, each group following the one before a few rows behind; or
// it runs the plain sweep (`reference`), which for tiny rooms costs less than
// setting up a pipeline.  Planning is a pure function of the room and a cost model
// (sweep_plan.cpp); carrying a plan out is RunPlan (relax_sweeps_fast.cpp).

#include <algorithm>

#include "solver/relax_sweeps_kernel.h"

namespace coilfreq {
struct FieldGrid;
}

namespace coilfreq::sweep {

// The group kernels, by the instruction set they are built for.
enum class Kernel { Portable, Avx2, Avx512 };

// The widest kernel this processor runs.
Kernel BestKernel();
// Most vectors of kLanesPerVector lanes in one group of that kernel.
int MaxVectors(Kernel k);
const char* KernelName(Kernel k);

// How a plan's sweeps are split and laid out: the one statement that the
// cost model (PlanSweeps) and the execution (RunPlan) both follow, so that
// the time the model gives a plan is the time of the plan that runs.
//
// Group g of `groups` takes sweeps / groups consecutive sweeps, the first
// sweeps % groups groups one more.
inline int GroupSweeps(int sweeps, int groups, int group) {
  return sweeps / groups + (group < sweeps % groups ? 1 : 0);
}
// The vectors of kLanesPerVector lanes a group of that many sweeps takes.
inline int VectorsFor(int group_sweeps) { return (group_sweeps + kLanesPerVector - 1) / kLanesPerVector; }
// The fewest groups that hold the sweeps in the kernel's widest groups.
inline int FewestGroups(int sweeps, Kernel kernel) {
  const int most_sweeps = MaxVectors(kernel) * kLanesPerVector;
  return (sweeps + most_sweeps - 1) / most_sweeps;
}
// The most tiles a group's row walk is cut into: each at least kMostLanes
// columns wide.
inline int MostTiles(int Wall) { return std::max(1, Wall / kMostLanes); }
// The vectors a kernel's group buffers hold for a group of `vectors`: the
// eight-lane kernel takes them in pairs.
inline int KernelVectors(Kernel kernel, int vectors) {
  return kernel == Kernel::Avx512 ? vectors + vectors % 2 : vectors;
}
// Buffers for the groups under way: with several threads one a thread and
// one more for the group that waits to start (no more than there are
// groups), group g taking buffer g % buffers; one thread needs one.
inline int GroupBuffers(int threads, int groups) {
  return threads > 1 ? std::min(groups, threads + 1) : 1;
}

struct Plan {
  bool reference = false;  // the plain sweep, none of the rest
  Kernel kernel = Kernel::Portable;
  int threads = 1;
  int groups = 1;
  int tiles = 1;  // threads sharing one group's row walk, each a part of it
};

// The plan for a call: threads = 0 lets it pick the number of threads (up to
// max_threads) and the path; threads > 0 uses exactly that many (capped by
// the number of groups) on the scheduled path.
Plan PlanSweeps(int Wall, int Ceil, int sweeps, int threads, int max_threads, Kernel kernel);

// Carries out the sweeps by a given plan, bit for bit the plain sweep's
// result whatever the plan (the tests use it to reach every grouping, thread
// count and kernel).  Where memory or threads run short it uses fewer
// threads, down to the plain sweep, which needs nothing.
void RunPlan(FieldGrid& g, int Wall, int Ceil, int sweeps, const Plan& plan);

}  // namespace coilfreq::sweep
