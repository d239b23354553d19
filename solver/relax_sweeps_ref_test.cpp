#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "solver/relax_sweeps.h"
#include "tests/editions.h"

namespace coilfreq {
namespace {

// A room of Wall x Ceil cells in which every interior and axis point is held
// at 0 volts, so that one sweep changes only the points a test frees.
FieldGrid AllHeld(int Wall, int Ceil) {
  auto g = AllocateFieldGrid(float(Wall), float(Ceil));
  EXPECT_TRUE(g);
  for (int y = 1; y <= Ceil - 1; ++y)
    for (int x = 0; x <= Wall - 1; ++x) g->P(x, y) = 1;
  return std::move(*g);
}

// One update of a free interior point from its four held neighbours: the mean
// stored as a float, then the radial term (east - west) / (8 x) added and
// stored again.  0.375 is 0.25 + 1/8; the fourth row's neighbours are values
// whose sum rounded once would give 0.422575742 instead.
TEST(RelaxSweepsReference, InteriorUpdate) {
  struct Case {
    int x;
    float west, east, north, south, expected;
  } const cases[] = {
      {1, 0, 1, 0, 0, 0.375f},
      {2, 0, 1, 0, 0, 0.3125f},
      {1, 1, 0, 0, 0, 0.125f},
      {1, 0.186260208f, 0.387910753f, 0.34556073f, 0.669746041f, 0.422575772f},
  };
  for (const auto& k : cases) {
    FieldGrid g = AllHeld(4, 4);
    g.P(k.x, 2) = 0;
    g.A(k.x - 1, 2) = k.west;
    g.A(k.x + 1, 2) = k.east;
    g.A(k.x, 3) = k.north;
    g.A(k.x, 1) = k.south;
    RelaxSweepsReference(g, 4, 4, 1);
    EXPECT_EQ(g.A(k.x, 2), k.expected) << "x=" << k.x << " west=" << k.west;
  }
}

// A free axis point: (4 a[1] + a[0][z-1] + a[0][z+1]) / 6.
TEST(RelaxSweepsReference, AxisUpdate) {
  FieldGrid g = AllHeld(4, 4);
  g.P(0, 2) = 0;
  g.A(1, 2) = 1;
  RelaxSweepsReference(g, 4, 4, 1);
  EXPECT_EQ(g.A(0, 2), 0.6666667f);
}

// The axis step follows the whole interior and sees column 1 as this sweep
// left it; the interior at x = 1 sees the axis value of the sweep before.
TEST(RelaxSweepsReference, AxisAfterInteriorOrder) {
  FieldGrid g = AllHeld(4, 4);
  g.P(1, 2) = 0;
  g.P(0, 2) = 0;
  g.A(2, 2) = 1;
  RelaxSweepsReference(g, 4, 4, 1);
  EXPECT_EQ(g.A(1, 2), 0.375f);
  EXPECT_EQ(g.A(0, 2), 0.25f);
  RelaxSweepsReference(g, 4, 4, 1);
  EXPECT_EQ(g.A(1, 2), 0.40625f);  // 0.25 (1.25 / 4 + 0.75 / 8)
  EXPECT_EQ(g.A(0, 2), float(4.0 * 0.40625 / 6.0));
}

// A mixed grid: held points (mask > 0) keep their potentials, the floor,
// ceiling, wall and margin are never written, and -1 relaxes exactly like 0.
FieldGrid Mixed(int Wall, int Ceil, bool with_markers) {
  auto g = AllocateFieldGrid(float(Wall), float(Ceil));
  EXPECT_TRUE(g);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> volts(-3.0f, 10.0f);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int x = 0; x < g->xsize; ++x) {
    for (int y = 0; y < g->ysize; ++y) {
      g->A(x, y) = volts(rng);
      const int k = kind(rng);
      g->P(x, y) = k == 0 ? 1 : (k == 1 && with_markers ? -1 : 0);
    }
  }
  return std::move(*g);
}

TEST(RelaxSweepsReference, HeldAndBoundaryPointsNeverChange) {
  const int Wall = 7, Ceil = 9;
  FieldGrid g = Mixed(Wall, Ceil, true);
  const FieldGrid before = g;
  RelaxSweepsReference(g, Wall, Ceil, 50);
  int relaxed = 0;
  for (int x = 0; x < g.xsize; ++x) {
    for (int y = 0; y < g.ysize; ++y) {
      const bool boundary = y == 0 || y >= Ceil || x >= Wall;
      if (boundary || before.P(x, y) > 0) {
        EXPECT_EQ(g.A(x, y), before.A(x, y)) << x << "," << y;
      } else if (g.A(x, y) != before.A(x, y)) {
        ++relaxed;
      }
      EXPECT_EQ(g.P(x, y), before.P(x, y));
    }
  }
  EXPECT_GT(relaxed, 0);
}

TEST(RelaxSweepsReference, MarkerRelaxesLikeFree) {
  const int Wall = 7, Ceil = 9;
  FieldGrid marked = Mixed(Wall, Ceil, true);
  FieldGrid free = Mixed(Wall, Ceil, false);
  ASSERT_EQ(marked.a, free.a);
  RelaxSweepsReference(marked, Wall, Ceil, 50);
  RelaxSweepsReference(free, Wall, Ceil, 50);
  EXPECT_EQ(std::memcmp(marked.a.data(), free.a.data(), marked.a.size() * sizeof(float)), 0);
}

TEST(RelaxSweepsReference, ZeroGridStaysZero) {
  auto g = AllocateFieldGrid(6, 8);
  ASSERT_TRUE(g);
  g->P(2, 3) = 1, g->P(0, 5) = 1, g->P(4, 6) = -1;
  RelaxSweepsReference(*g, 6, 8, 100);
  for (float v : g->a) EXPECT_EQ(v, 0.0f);
}

// A pass is CountInc = 1000 sweeps; count reports 1000 after the first pass
// and 1000 n after the n-th, in either edition's width.
template <class E>
void ExpectPassCount() {
  auto g = AllocateFieldGrid(3, 3);
  ASSERT_TRUE(g);
  CoilParametersT<E> c;
  c.Wall = 3, c.Ceil = 3;
  RunState<E> s;
  SweepScheduler scheduler;
  EXPECT_EQ(s.count, 0);
  RelaxSweeps(scheduler, *g, c, s);
  EXPECT_EQ(s.count, 1000);
  RelaxSweeps(scheduler, *g, c, s);
  RelaxSweeps(scheduler, *g, c, s);
  EXPECT_EQ(s.count, 3000);
}
template <class E>
class RelaxSweepsByEdition : public ::testing::Test {};
TYPED_TEST_SUITE(RelaxSweepsByEdition, testing::BothEditions);

TYPED_TEST(RelaxSweepsByEdition, CountGrowsByAThousandPerPass) { ExpectPassCount<TypeParam>(); }

}  // namespace
}  // namespace coilfreq
