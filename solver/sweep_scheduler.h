#pragma once
// The scheduled sweep's choices for one run: which plan (sweep_plan.h) each
// call gets, learnt from how long the plans took.
//
// Every pass asks for the same sweeps on the same room, so planning (about a
// tenth of a millisecond) is done once.  Where the plan uses several threads,
// fewer may do better when other programs keep some processors busy: a
// pipeline of threads goes at the pace of its slowest.  So the plans for
// three quarters, half and a quarter of the threads are tried too, each
// once, and the fastest is used from then on; when it becomes much slower than it was, the
// others are tried again.  The owner (the pass loop, a benchmark, a test)
// keeps one scheduler for as long as the calls belong together.

#include <cstddef>
#include <functional>
#include <vector>

#include "solver/sweep_plan.h"

namespace coilfreq {
struct FieldGrid;

class SweepScheduler {
 public:
  // What the scheduler reads of the machine: how many threads the process
  // may run on now, and a clock in seconds to time the plans by.  The
  // program's are the process's processors and the steady clock; a test
  // puts in its own to drive the choice.
  struct Machine {
    std::function<int()> available_threads;
    std::function<double()> seconds;
  };
  static Machine ThisMachine();

  // threads = 0 takes as many threads as the process may run on (fewer for
  // small rooms) and tunes the count; threads > 0 uses exactly that many.
  explicit SweepScheduler(int threads = 0, Machine machine = ThisMachine());

  // `sweeps` sweeps of the room, bit for bit the plain sweep's result.
  void Sweep(FieldGrid& g, int Wall, int Ceil, int sweeps);

  // The plan of the last call (the plain sweep before any).
  sweep::Plan LastPlan() const { return last_plan_; }

 private:
  void Replan(int Wall, int Ceil, int sweeps, int available);
  std::size_t Choose() const;
  void Record(std::size_t i, double seconds);

  int threads_;
  Machine machine_;
  sweep::Kernel kernel_;
  // The room and sweeps the plans are for.
  int Wall_ = -1, Ceil_ = -1, sweeps_ = -1, available_ = -1;
  std::vector<sweep::Plan> plans_;
  std::vector<double> seconds_;  // last time of each plan, < 0: not yet tried
  sweep::Plan last_plan_{.reference = true};
};

}  // namespace coilfreq
