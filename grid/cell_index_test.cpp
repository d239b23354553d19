#include <gtest/gtest.h>

#include "core/edition.h"
#include "grid/rasterize.h"

namespace coilfreq {
namespace {

// The two editions part only at exact halves: the standard edition adds 0.5
// and cuts towards zero (halves go up), the classic edition rounds halves to
// the even neighbour.
struct CellIndexCase {
  double v;
  int64_t standard;
  int64_t classic;
};

TEST(CellIndex, HalvesUpInStandardToEvenInClassic) {
  const CellIndexCase cases[] = {
      {2.5, 3, 2},      {3.5, 4, 4},   {2.4999, 2, 2}, {12.5, 13, 12}, {13.5, 14, 14},
      {14.5, 15, 14},   {-0.5, 0, 0},  {0.0, 0, 0},    {7.0, 7, 7},    {6.9999999, 7, 7},
      {2.5000001, 3, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CellIndex<StandardEdition>(c.v), c.standard) << "v = " << c.v;
    EXPECT_EQ(CellIndex<ClassicEdition>(c.v), c.classic) << "v = " << c.v;
  }
}

// A coordinate first stored as a float is rounded from the stored value: the
// float nearest 2.4999999 is 2.5 exactly, so it takes the halfway rule.
TEST(CellIndex, RoundsTheStoredFloat) {
  const float stored = 2.4999999f;
  ASSERT_EQ(double(stored), 2.5);
  EXPECT_EQ(CellIndex<StandardEdition>(stored), 3);
  EXPECT_EQ(CellIndex<ClassicEdition>(stored), 2);
}

}  // namespace
}  // namespace coilfreq
