#include "run/converged_run.h"

#include <gtest/gtest.h>

#include "tests/typical_coil.h"

namespace coilfreq {
namespace {

using E = StandardEdition;

double RadiusAt(CoilParameters c, float Acc) {
  c.Acc = Acc;
  c.AcF = E::FirstScale(c.Acc, c.Ceil, c.Wall);
  return SecondaryRadiusCells(c);
}

// The doubt's grids are those with one cell less and one cell more to the
// secondary's radius, at the array sizes nearest the user's own that give
// them: the size one step nearer still gives the user's radius.
TEST(ConvergedRun, NeighbouringGridsAreTheNearestWithOneCellLessAndMore) {
  for (const float Acc : {200.0f, 1000.0f, 333.5f, 5000.0f}) {
    CoilParameters c = testing::TypicalCoil<E>();
    c.Acc = Acc;
    c.AcF = E::FirstScale(c.Acc, c.Ceil, c.Wall);
    const double t = SecondaryRadiusCells(c);
    const std::optional<float> lower = ArraySizeForRadius(c, t - 1), upper = ArraySizeForRadius(c, t + 1);
    ASSERT_TRUE(lower && upper) << Acc;
    EXPECT_EQ(RadiusAt(c, *lower), t - 1) << Acc;
    EXPECT_EQ(RadiusAt(c, *lower + 1), t) << Acc;
    EXPECT_EQ(RadiusAt(c, *upper), t + 1) << Acc;
    EXPECT_EQ(RadiusAt(c, *upper - 1), t) << Acc;
  }
  // The typical coil at 200 (5 cells): 168 gives 4 and 203 gives 6.
  CoilParameters c = testing::TypicalCoil<E>();
  EXPECT_EQ(ArraySizeForRadius(c, 4), 168.0f);
  EXPECT_EQ(ArraySizeForRadius(c, 6), 203.0f);
}

}  // namespace
}  // namespace coilfreq
