#include <gtest/gtest.h>

#include "grid/field_grid.h"

namespace coilfreq {
namespace {

// Wall 10, Ceil 20: 14 columns and 24 rows, x = 11..13 and y = 21..23 the
// margin; a fresh grid is 0 volts and free everywhere, the grounded boundary
// and the margin included (the boundary is grounded by never being written).
TEST(AllocateFieldGrid, ExtentsAndZeroFill) {
  const auto g = AllocateFieldGrid(10.0f, 20.0f);
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(g->xsize, 14);
  EXPECT_EQ(g->ysize, 24);
  for (int x = 0; x < g->xsize; ++x) {
    for (int y = 0; y < g->ysize; ++y) {
      EXPECT_EQ(g->A(x, y), 0.0f) << x << "," << y;
      EXPECT_EQ(g->P(x, y), 0) << x << "," << y;
    }
  }
  EXPECT_TRUE(g->Contains(13, 23));
  EXPECT_FALSE(g->Contains(14, 0));
  EXPECT_FALSE(g->Contains(0, 24));
  EXPECT_FALSE(g->Contains(-1, 0));
}

}  // namespace
}  // namespace coilfreq
