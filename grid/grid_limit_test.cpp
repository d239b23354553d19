#include "grid/grid_limit.h"

#include <gtest/gtest.h>

#include "core/edition.h"

namespace coilfreq {
namespace {

// (Wall + 4) x (Ceil + 4) points: at most 16384 in the classic edition.
TEST(GridLimit, ClassicArraysHoldAtMost16384Points) {
  struct Case {
    float Wall, Ceil;
    bool fits;
  } const cases[] = {
      {480, 20, true},    // 484 x 24 = 11616
      {480, 30, false},   // 484 x 34 = 16456
      {124, 124, true},   // 128 x 128 = 16384 exactly
      {125, 124, false},  // 129 x 128 = 16512
      {80, 128, true},    // the typical room
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithinGridLimit<ClassicEdition>(c.Wall, c.Ceil), c.fits) << c.Wall << " x " << c.Ceil;
    EXPECT_TRUE(WithinGridLimit<StandardEdition>(c.Wall, c.Ceil));
  }
  EXPECT_TRUE(WithinGridLimit<StandardEdition>(100000, 100000));
}

}  // namespace
}  // namespace coilfreq
