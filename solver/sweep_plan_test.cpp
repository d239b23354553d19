// The split of the sweeps into groups, and the plans the cost model picks.

#include "solver/sweep_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coilfreq::sweep {
namespace {

// Groups as equal as can be, the larger first, in the order of the sweeps.
TEST(SweepPlan, GroupsSplitTheSweepsAsEquallyAsTheyCan) {
  struct Case {
    int sweeps, groups;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {1, 1, {1}},
      {10, 3, {4, 3, 3}},
      {64, 2, {32, 32}},
      {65, 2, {33, 32}},
      {7, 7, {1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::vector<int> sizes;
    for (int g = 0; g < c.groups; ++g) sizes.push_back(GroupSweeps(c.sweeps, c.groups, g));
    EXPECT_EQ(sizes, c.sizes) << c.sweeps << " sweeps in " << c.groups;
  }
  // A pass's 1000 sweeps in 32 groups: 8 of 32 sweeps (8 vectors), 24 of 31.
  int total = 0;
  for (int g = 0; g < 32; ++g) total += GroupSweeps(1000, 32, g);
  EXPECT_EQ(total, 1000);
  EXPECT_EQ(GroupSweeps(1000, 32, 7), 32);
  EXPECT_EQ(GroupSweeps(1000, 32, 8), 31);
  EXPECT_EQ(VectorsFor(32), 8);
  EXPECT_EQ(VectorsFor(31), 8);
  EXPECT_EQ(VectorsFor(1), 1);
  EXPECT_EQ(KernelVectors(Kernel::Avx512, 3), 4);
  EXPECT_EQ(KernelVectors(Kernel::Avx2, 3), 3);
  EXPECT_EQ(FewestGroups(1000, Kernel::Avx2), 32);
  EXPECT_EQ(FewestGroups(1000, Kernel::Avx512), 16);
  EXPECT_EQ(FewestGroups(64, Kernel::Avx512), 1);
}

// The choices of the model for rooms from the degenerate to the large, in
// each kernel's costs (planning runs nothing, so every kernel is planned on
// any processor).  -1: the choice is left to the model.
TEST(SweepPlan, ChoosesThePlainSweepForTinyRoomsAndThreadsForLargeOnes) {
  struct Case {
    const char* what;
    int Wall, Ceil, sweeps, threads, max_threads;
    bool reference;
    int want_threads, want_groups, want_tiles;
  };
  const int kFewest = -2;  // the fewest groups the kernel's widest groups make
  const Case cases[] = {
      {"no sweeps", 60, 96, 0, 0, 8, true, -1, -1, -1},
      {"a room one column wide", 1, 5, 5, 0, 8, true, -1, -1, -1},
      {"a room of one interior cell", 2, 2, 1, 0, 8, true, -1, -1, -1},
      {"a tiny room, where a pipeline costs more than it saves", 5, 5, 3, 0, 8, true, -1, -1, -1},
      {"a small room: one thread, one group", 20, 30, 10, 0, 8, false, 1, 1, 1},
      {"one processor: one thread, the widest groups", 791, 1265, 1000, 0, 1, false, 1, kFewest, 1},
      {"the large room takes every processor", 791, 1265, 1000, 0, 15, false, 15, -1, -1},
      {"a given count is kept", 791, 1265, 1000, 4, 15, false, 4, -1, -1},
      {"a given count above the work: one group in all the tiles it has", 791, 1265, 8, 40, 40, false, 12, 1, 12},
  };
  for (Kernel kernel : {Kernel::Portable, Kernel::Avx2, Kernel::Avx512}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + KernelName(kernel));
      const Plan plan = PlanSweeps(c.Wall, c.Ceil, c.sweeps, c.threads, c.max_threads, kernel);
      EXPECT_EQ(plan.reference, c.reference);
      EXPECT_EQ(plan.kernel, kernel);
      if (c.reference) continue;
      const int want_groups = c.want_groups == kFewest ? FewestGroups(c.sweeps, kernel) : c.want_groups;
      EXPECT_TRUE(c.want_threads < 0 || plan.threads == c.want_threads) << plan.threads << " threads";
      EXPECT_TRUE(want_groups < 0 || plan.groups == want_groups) << plan.groups << " groups";
      EXPECT_TRUE(c.want_tiles < 0 || plan.tiles == c.want_tiles) << plan.tiles << " tiles";
      // What RunPlan can carry out as it stands.
      EXPECT_GE(plan.groups, FewestGroups(c.sweeps, kernel));
      EXPECT_LE(plan.groups, c.sweeps);
      EXPECT_GE(plan.tiles, 1);
      EXPECT_LE(plan.tiles, MostTiles(c.Wall));
      EXPECT_LE(plan.threads, plan.groups * plan.tiles);
      EXPECT_LE(plan.threads, c.threads > 0 ? c.threads : c.max_threads);
    }
  }
}

}  // namespace
}  // namespace coilfreq::sweep
