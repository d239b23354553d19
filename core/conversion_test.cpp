/*
 * Checks the grid scale and the conversion to cells on a typical coil in both editions, then the
 * rounding rule and very small secondaries by themselves. ConvertedCopy works on a copy, so the
 * original record keeps its first scale and user units.
 */
#include "core/conversion.h"

#include <gtest/gtest.h>

#include "tests/typical_coil.h"

namespace coilfreq {
namespace {

using testing::TypicalCoil;

// The first scale is sqrt(40000 / (96 * 60)), about 2.635. A secondary 4.5 wide then has a radius
// of 5.93 cells, cut to 5, so the final scale is 10 / 4.5, about 2.222. The ceiling of 96 becomes
// 213.33 cells, rounded to 213.
TEST(GridScale, StandardWorkedExample) {
  CoilParameters c = TypicalCoil<StandardEdition>();
  EXPECT_NEAR(c.AcF, 2.63523138, 5e-9);
  EXPECT_EQ(c.AcF, std::sqrt(40000.0 / 96.0 / 60.0));
  EXPECT_EQ(SecondaryRadiusCells(c), 5.0);
  const CoilParameters cells = ConvertedCopy(c);
  EXPECT_NEAR(cells.AcF, 2.2222222, 5e-8);
  EXPECT_NEAR(cells.AcF, 10.0 / 4.5, 1e-15);
  EXPECT_EQ(cells.Ceil, 213.0f);
  EXPECT_EQ(cells.Wall, 133.0f);
  EXPECT_EQ(cells.SecD, 10.0f);
  EXPECT_EQ(cells.SecL, 53.0f);
  EXPECT_EQ(cells.SecB, 44.0f);
  EXPECT_EQ(cells.TermH, 107.0f);
  EXPECT_EQ(cells.TermR, 4.4444447f);
  EXPECT_EQ(cells.TermD, 35.555557f);
  EXPECT_EQ(cells.StriH, 0.0f);
  EXPECT_EQ(cells.StriD, 0.0f);
  EXPECT_EQ(cells.PriH, 44.0f);    // 44.44 cells
  EXPECT_EQ(cells.PriD0, 13.0f);   // 13.33
  EXPECT_EQ(cells.PriD, 53.0f);    // 53.33
  EXPECT_EQ(cells.PriH1, 44.0f);
  EXPECT_EQ(cells.TermH2, 107.0f);
  EXPECT_EQ(cells.TermR2, 0.0f);
  EXPECT_EQ(cells.TermD2, 0.0f);
  EXPECT_EQ(cells.SecInd, 0.05f);  // henries and volts are not converted
  EXPECT_EQ(cells.TermV, 1.0f);
}

// The same steps at a coarser scale: the radius of 3.56 cells is cut to 3, giving 6 / 4.5.
TEST(GridScale, ClassicWorkedExample) {
  ClassicCoilParameters c = TypicalCoil<ClassicEdition>();
  EXPECT_EQ(c.AcF, 1.5811388f);
  EXPECT_EQ(SecondaryRadiusCells(c), 3.0);
  const ClassicCoilParameters cells = ConvertedCopy(c);
  EXPECT_EQ(cells.AcF, 1.3333334f);
  EXPECT_EQ(cells.Ceil, 128.0f);
  EXPECT_EQ(cells.Wall, 80.0f);
  EXPECT_EQ(std::nearbyint(cells.SecD), 6.0f);
  EXPECT_EQ(cells.SecL, 32.0f);
  EXPECT_EQ(cells.SecB, 27.0f);
}

TEST(GridScale, HalvesRoundUpAndSmallSecondariesHaveNoRadius) {
  // 2.5 + 0.5 is exactly 3, so floor keeps 3; 1.2499 gives 2.9998 and falls to 2.
  EXPECT_EQ(RoundToCells(2.0, 1.25f), 3.0f);   // 2.5 cells
  EXPECT_EQ(RoundToCells(2.0, 1.75f), 4.0f);   // 3.5 cells
  EXPECT_EQ(RoundToCells(2.0, 1.2499f), 2.0f);
  CoilParameters c = TypicalCoil<StandardEdition>();
  c.SecD = 0.7f;  // radius 0.92 cells at the first scale
  EXPECT_EQ(SecondaryRadiusCells(c), 0.0);
  c.SecD = 0;
  EXPECT_EQ(SecondaryRadiusCells(c), 0.0);
}

}  // namespace
}  // namespace coilfreq
