#pragma once
// How a call of the scheduled sweep is carried out, and how that is chosen.
//
// A plan cuts the sweeps into groups as equal as possible (each at most
// MaxVectors * 4 sweeps, relax_sweeps_kernel.h), which `threads` threads take
// in order, each group following the one before a few rows behind; or it runs
// the plain sweep (`reference`), which for tiny rooms costs less than setting
// up a pipeline.  Planning is a pure function of the room and a cost model
// (sweep_plan.cpp); carrying a plan out is RunPlan (relax_sweeps_fast.cpp).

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

struct Plan {
  bool reference;
  Kernel kernel;
  int threads;
  int groups;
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
