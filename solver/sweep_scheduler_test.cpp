// The scheduler's choice among its plans, driven by a clock the test sets:
// each plan tried once, then the fastest, and all tried again when the one
// in use slows down.

#include "solver/sweep_scheduler.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grid/field_grid.h"

namespace coilfreq {
namespace {

// A clock under which timed call i takes durations[i] seconds.
struct ScriptedClock {
  std::vector<double> durations;
  std::size_t reads = 0;
  double Read() {
    const std::size_t call = reads / 2;
    const bool end = reads++ % 2 == 1;
    return 10.0 * double(call) + (end ? durations.at(call) : 0.0);
  }
};

struct ScriptedMachine {
  std::shared_ptr<ScriptedClock> clock = std::make_shared<ScriptedClock>();
  std::shared_ptr<int> available = std::make_shared<int>(8);
  SweepScheduler::Machine Machine() const {
    return {.available_threads = [n = available] { return *n; }, .seconds = [c = clock] { return c->Read(); }};
  }
};

// A room whose plans take as many threads as they are given, in the
// costs of the processor's kernel: the premise of the cases below.
constexpr int kWall = 200, kCeil = 300, kSweeps = 256;

void ExpectPlansUseTheirThreads(std::initializer_list<int> tuned, std::initializer_list<int> given) {
  const sweep::Kernel kernel = sweep::BestKernel();
  for (bool tuning : {true, false}) {
    for (int n : tuning ? tuned : given) {
      const sweep::Plan plan = sweep::PlanSweeps(kWall, kCeil, kSweeps, tuning ? 0 : n, n, kernel);
      ASSERT_FALSE(plan.reference);
      ASSERT_EQ(plan.threads, n) << "the room no longer makes a plan of " << n << " threads";
    }
  }
}

TEST(SweepScheduler, TriesEachPlanOnceThenKeepsTheFastestUntilItSlowsDown) {
  ExpectPlansUseTheirThreads({8}, {6, 4, 2});
  struct Case {
    const char* what;
    std::vector<double> durations;
    std::vector<int> threads;  // of each call's plan
  };
  const Case cases[] = {
      {"the fastest of the four is kept", {4, 3, 2, 5, 2, 2}, {8, 6, 4, 2, 4, 4}},
      {"a tie goes to the plan tried first", {2, 3, 2, 5, 2}, {8, 6, 4, 2, 8}},
      {"a quarter slower than its own time it stays", {4, 3, 2, 5, 2.5, 2.5}, {8, 6, 4, 2, 4, 4}},
      {"slower than another plan but within 1.3 times its own time: the other is taken, untried again",
       {4, 3, 2.5, 5, 3.2, 3},
       {8, 6, 4, 2, 4, 6}},
      {"beyond 1.3 times its time the others are tried again, then the fastest",
       {4, 3, 2, 5, 2.7, 3, 2.5, 3, 2.5},
       {8, 6, 4, 2, 4, 8, 6, 2, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedMachine machine;
    machine.clock->durations = c.durations;
    SweepScheduler scheduler(0, machine.Machine());
    std::optional<FieldGrid> grid = AllocateFieldGrid(kWall, kCeil);
    ASSERT_TRUE(grid);
    std::vector<int> threads;
    for (std::size_t i = 0; i < c.durations.size(); ++i) {
      scheduler.Sweep(*grid, kWall, kCeil, kSweeps);
      threads.push_back(scheduler.LastPlan().threads);
    }
    EXPECT_EQ(threads, c.threads);
  }
}

// Fewer processors to be had: the plans are made anew for them and tried
// again; a given thread count has one plan and reads no clock.
TEST(SweepScheduler, PlansAnewWhenTheProcessorsChangeAndTimesNothingItCannotChoose) {
  ExpectPlansUseTheirThreads({8, 4}, {6, 4, 3, 2});
  std::optional<FieldGrid> grid = AllocateFieldGrid(kWall, kCeil);
  ASSERT_TRUE(grid);
  {
    ScriptedMachine machine;
    machine.clock->durations = {4, 3, 2, 5, 1, 2, 3};
    SweepScheduler scheduler(0, machine.Machine());
    std::vector<int> threads;
    for (int i = 0; i < 7; ++i) {
      if (i == 4) *machine.available = 4;
      scheduler.Sweep(*grid, kWall, kCeil, kSweeps);
      threads.push_back(scheduler.LastPlan().threads);
    }
    EXPECT_EQ(threads, (std::vector<int>{8, 6, 4, 2, 4, 3, 2}));
  }
  {
    ScriptedMachine machine;
    SweepScheduler scheduler(3, machine.Machine());
    for (int i = 0; i < 3; ++i) {
      scheduler.Sweep(*grid, kWall, kCeil, kSweeps);
      EXPECT_EQ(scheduler.LastPlan().threads, 3);
    }
    EXPECT_EQ(machine.clock->reads, 0u);
  }
}

}  // namespace
}  // namespace coilfreq
