#include "solver/sweep_scheduler.h"

#include <chrono>
#include <utility>

#include "core/available_threads.h"
#include "solver/relax_sweeps_kernel.h"

namespace coilfreq {

SweepScheduler::Machine SweepScheduler::ThisMachine() {
  using std::chrono::steady_clock;
  return {.available_threads = AvailableThreads, .seconds = [] {
            return std::chrono::duration<double>(steady_clock::now().time_since_epoch()).count();
          }};
}

SweepScheduler::SweepScheduler(int threads, Machine machine)
    : threads_(threads > 0 ? threads : 0), machine_(std::move(machine)), kernel_(sweep::BestKernel()) {}

void SweepScheduler::Replan(int Wall, int Ceil, int sweeps, int available) {
  Wall_ = Wall, Ceil_ = Ceil, sweeps_ = sweeps, available_ = available;
  plans_.assign(1, sweep::PlanSweeps(Wall, Ceil, sweeps, threads_, available, kernel_));
  const int most = plans_[0].reference ? 1 : plans_[0].threads;
  if (threads_ == 0 && most > 2) {
    for (int fewer : {most * 3 / 4, most / 2, most / 4}) {
      if (fewer < 2 || fewer >= plans_.back().threads) continue;
      plans_.push_back(sweep::PlanSweeps(Wall, Ceil, sweeps, fewer, fewer, kernel_));
    }
  }
  seconds_.assign(plans_.size(), -1.0);
}

// The plan for the next call: one not yet tried, else the fastest.
std::size_t SweepScheduler::Choose() const {
  std::size_t best = 0;
  for (std::size_t i = 0; i < plans_.size(); ++i) {
    if (seconds_[i] < 0) return i;
    if (seconds_[i] < seconds_[best]) best = i;
  }
  return best;
}

void SweepScheduler::Record(std::size_t i, double seconds) {
  const double before = seconds_[i];
  seconds_[i] = seconds;
  if (plans_.size() > 1 && before > 0 && seconds > 1.3 * before) {
    for (std::size_t j = 0; j < plans_.size(); ++j)
      if (j != i) seconds_[j] = -1.0;
  }
}

void SweepScheduler::Sweep(FieldGrid& g, int Wall, int Ceil, int sweeps) {
  if (sweeps <= 0) return;
  const int available = threads_ == 0 ? machine_.available_threads() : threads_;
  if (Wall != Wall_ || Ceil != Ceil_ || sweeps != sweeps_ || available != available_)
    Replan(Wall, Ceil, sweeps, available);
  const std::size_t i = Choose();
  last_plan_ = plans_[i];
  if (plans_.size() == 1) {
    sweep::RunPlan(g, Wall, Ceil, sweeps, plans_[0]);
    return;
  }
  const double start = machine_.seconds();
  sweep::RunPlan(g, Wall, Ceil, sweeps, plans_[i]);
  Record(i, machine_.seconds() - start);
}

}  // namespace coilfreq
