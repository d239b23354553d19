// The scheduled sweep against the plain one, bit for bit.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "grid/field_grid.h"
#include "solver/relax_sweeps.h"
#include "solver/relax_sweeps_kernel.h"
#include "solver/sweep_plan.h"

namespace coilfreq {
namespace {

// A room with random potentials everywhere (floor, ceiling, wall and margin
// too, so that a wrongly read or written boundary cell shows), of both signs
// and of magnitudes from 1e-12 to 1e3, and a random
// mask: held cells and Gauss circle marks, each in about `percent` % of the
// points, the axis included, the rest free.  Dense masks put a held cell in
// nearly every column of a group's rows, sparse ones leave most columns free.
FieldGrid RandomGrid(int Wall, int Ceil, unsigned seed, int percent, int padding = 0) {
  FieldGrid g;
  g.xsize = Wall + 4;
  g.ysize = Ceil + 4;
  g.stride = std::size_t(g.xsize + padding);
  g.a.assign(g.stride * std::size_t(g.ysize), 0.0f);
  g.p.assign(g.stride * std::size_t(g.ysize), int8_t{0});
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-12, 3);
  auto volts = [&](std::mt19937& r) { return float(mantissa(r) * std::pow(10.0, exponent(r))); };
  std::uniform_int_distribution<int> kind(0, 99);
  for (int y = 0; y < g.ysize; ++y)
    for (int x = 0; x < g.xsize; ++x) {
      g.A(x, y) = volts(rng);
      const int k = kind(rng);
      g.P(x, y) = k < percent ? int8_t(1) : k < 2 * percent ? int8_t(-1) : int8_t(0);
    }
  return g;
}

std::string Describe(int Wall, int Ceil, int sweeps, const sweep::Plan& plan) {
  return "Wall " + std::to_string(Wall) + ", Ceil " + std::to_string(Ceil) + ", " +
         std::to_string(sweeps) + " sweeps, " + std::to_string(plan.threads) + " threads, " +
         std::to_string(plan.groups) + " groups, " + std::to_string(plan.tiles) + " tiles, " +
         sweep::KernelName(plan.kernel);
}

bool SameBits(const FieldGrid& a, const FieldGrid& b) {
  return a.a.size() == b.a.size() && std::memcmp(a.a.data(), b.a.data(), a.a.size() * sizeof(float)) == 0;
}

struct Shape {
  int Wall, Ceil;
};

// The kernels each on their own, each skipped, saying why, where the
// processor (or the compiler of this build) has not its instructions.
class FastSweepKernel : public ::testing::TestWithParam<sweep::Kernel> {
 protected:
  void SetUp() override {
    if (GetParam() > sweep::BestKernel())
      GTEST_SKIP() << "this processor lacks the " << sweep::KernelName(GetParam())
                   << " instructions (or this build has no kernel for them)";
  }
};
INSTANTIATE_TEST_SUITE_P(RelaxSweeps, FastSweepKernel,
                         ::testing::Values(sweep::Kernel::Portable, sweep::Kernel::Avx2, sweep::Kernel::Avx512),
                         [](const ::testing::TestParamInfo<sweep::Kernel>& info) {
                           return std::string(sweep::KernelName(info.param));
                         });

// Every grouping of the sweeps (one group a sweep, the widest groups, and
// between) and thread counts from one to more than there are groups or rows.
std::vector<sweep::Plan> PlansFor(int sweeps, sweep::Kernel kernel) {
  std::vector<sweep::Plan> plans;
  std::vector<int> groupings = {1, 2, 3, 7, 32, 57, 64, 1000};
  for (int sweeps_per_group : groupings) {
    const int groups = std::max(1, (sweeps + sweeps_per_group - 1) / sweeps_per_group);
    if (groups * sweep::MaxVectors(kernel) * sweep::kLanesPerVector < sweeps || groups > sweeps) continue;
    for (int threads : {1, 2, 3, 5, 16, 40}) plans.push_back({.kernel = kernel, .threads = threads, .groups = groups});
  }
  return plans;
}

// Rooms from the degenerate to a few groups deep, each with its own random
// grid, for a few sweeps and for a pass's worth.
template <class Check>
void ForEachRoom(Check check) {
  const std::vector<Shape> small = {{1, 1},  {1, 2},  {2, 1},  {2, 2},  {1, 6},  {6, 1},
                                    {2, 3},  {3, 2},  {2, 9},  {9, 2},  {3, 3},  {7, 13},
                                    {13, 7}, {4, 61}, {61, 4}, {30, 47}, {33, 20}};
  const std::vector<Shape> moderate = {{2, 5}, {9, 40}, {40, 9}, {21, 34}};
  unsigned seed = 1;
  for (int sweeps : {1, 2, 3, 1000, 1001}) {
    const bool many = sweeps >= 1000;
    for (const Shape& s : many ? moderate : small) {
      const FieldGrid start = RandomGrid(s.Wall, s.Ceil, seed, seed % 2 ? 15 : 1);
      ++seed;
      FieldGrid expected = start;
      RelaxSweepsReference(expected, s.Wall, s.Ceil, sweeps);
      check(s, sweeps, many, start, expected);
    }
  }
}

TEST_P(FastSweepKernel, MatchesTheReferenceBitForBit) {
  ForEachRoom([&](const Shape& s, int sweeps, bool many, const FieldGrid& start, const FieldGrid& expected) {
    std::vector<sweep::Plan> plans = PlansFor(sweeps, GetParam());
    if (many) {
      // The long cases take a sample of the groupings.
      std::vector<sweep::Plan> sample;
      for (std::size_t i = 0; i < plans.size(); i += 5) sample.push_back(plans[i]);
      plans = sample;
    }
    for (const sweep::Plan& plan : plans) {
      FieldGrid got = start;
      sweep::RunPlan(got, s.Wall, s.Ceil, sweeps, plan);
      ASSERT_TRUE(SameBits(got, expected)) << Describe(s.Wall, s.Ceil, sweeps, plan);
    }
  });
}

// The entry the program uses, with its own choice and with a given thread
// count.
TEST(RelaxSweepsFast, MatchesTheReferenceBitForBitByItsOwnChoice) {
  ForEachRoom([](const Shape& s, int sweeps, bool, const FieldGrid& start, const FieldGrid& expected) {
    for (int threads : {0, 1, 4}) {
      FieldGrid got = start;
      RelaxSweepsFast(got, s.Wall, s.Ceil, sweeps, threads);
      ASSERT_TRUE(SameBits(got, expected))
          << "Wall " << s.Wall << ", Ceil " << s.Ceil << ", " << sweeps << " sweeps, threads " << threads;
    }
  });
}

// Pass after pass on one grid: the fast sweep continues from its own state
// exactly as the reference does, on a padded row layout, with a room deep
// enough for many groups in flight at once.
TEST(RelaxSweepsFast, SuccessivePassesOnPaddedRowsStayIdentical) {
  const int Wall = 57, Ceil = 230;
  FieldGrid expected = RandomGrid(Wall, Ceil, 77, 1, 5);
  FieldGrid got = expected;
  using sweep::Kernel;
  const sweep::Plan plans[] = {{.kernel = Kernel::Avx512, .threads = 15, .groups = 40},
                               {.kernel = Kernel::Portable, .threads = 4, .groups = 32},
                               {.kernel = Kernel::Avx2, .threads = 2, .groups = 250},
                               {.kernel = Kernel::Avx512, .threads = 3, .groups = 91}};
  for (const sweep::Plan& plan : plans) {
    RelaxSweepsReference(expected, Wall, Ceil, 1000);
    sweep::RunPlan(got, Wall, Ceil, 1000, plan);
    ASSERT_TRUE(SameBits(got, expected)) << Describe(Wall, Ceil, 1000, plan);
  }
}

// A group's row walk cut into tiles, each its own job: with as many threads
// as tiles, fewer (a tile then runs after the one before has finished), and
// more; groups of every width, one group and many in flight; a dense mask
// (held cells at the tile edges) and a sparse one; and rooms just wide
// enough for the tiles, where the first tile is no wider than the axis
// needs.
TEST_P(FastSweepKernel, TiledRowWalksMatchTheReference) {
  struct Case {
    int Wall, Ceil, sweeps, percent;
  };
  const Case cases[] = {{200, 41, 150, 1}, {131, 70, 97, 15}, {256, 9, 64, 5}};
  unsigned seed = 300;
  for (const Case& c : cases) {
    const FieldGrid start = RandomGrid(c.Wall, c.Ceil, seed++, c.percent);
    FieldGrid expected = start;
    RelaxSweepsReference(expected, c.Wall, c.Ceil, c.sweeps);
    const sweep::Kernel kernel = GetParam();
    for (int groups : {sweep::FewestGroups(c.sweeps, kernel), 5, c.sweeps / 3})
      for (int tiles : {2, 3, 4})
        for (int threads : {1, 2, 3, 7, 16}) {
          const sweep::Plan plan{.kernel = kernel, .threads = threads, .groups = groups, .tiles = tiles};
          FieldGrid got = start;
          sweep::RunPlan(got, c.Wall, c.Ceil, c.sweeps, plan);
          ASSERT_TRUE(SameBits(got, expected)) << Describe(c.Wall, c.Ceil, c.sweeps, plan);
        }
  }
}

// Under another rounding mode the two still agree: every rounding is the
// processor's own conversion or operation, in the caller's mode, on every
// thread (no rounding emulated by other means).
TEST_P(FastSweepKernel, MatchesUnderTheCallersRoundingModeOnEveryThread) {
  const int Wall = 140, Ceil = 90;
  const FieldGrid start = RandomGrid(Wall, Ceil, 5, 2);
  for (int mode : {FE_TOWARDZERO, FE_UPWARD}) {
    FieldGrid expected = start, got = start;
    const int saved = std::fegetround();
    std::fesetround(mode);
    RelaxSweepsReference(expected, Wall, Ceil, 200);
    sweep::RunPlan(got, Wall, Ceil, 200, {.kernel = GetParam(), .threads = 4, .groups = 50, .tiles = 2});
    std::fesetround(saved);
    EXPECT_TRUE(SameBits(got, expected)) << "mode " << mode;
  }
}

// The two worked cases of the update rule, through the fast entry.
TEST(RelaxSweepsFast, OneUpdateOfAnInteriorAndAnAxisCell) {
  {
    // (1, 1) free with west 0, east 1, north and south 0: 0.25, then + 1/8.
    auto g = AllocateFieldGrid(3, 2);
    ASSERT_TRUE(g);
    g->A(2, 1) = 1.0f;
    g->P(2, 1) = 1;
    g->P(0, 1) = 1;
    RelaxSweepsFast(*g, 3, 2, 1);
    EXPECT_EQ(g->A(1, 1), 0.375f);
    EXPECT_EQ(g->A(2, 1), 1.0f);
  }
  {
    // A free axis cell with a[1][z] = 1 (held) and axis neighbours 0.
    auto g = AllocateFieldGrid(3, 2);
    ASSERT_TRUE(g);
    g->A(1, 1) = 1.0f;
    g->P(1, 1) = 1;
    RelaxSweepsFast(*g, 3, 2, 1);
    EXPECT_EQ(g->A(0, 1), 0.6666667f);
  }
}

}  // namespace
}  // namespace coilfreq
