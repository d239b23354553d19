#include "core/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/edition.h"

namespace coilfreq {
namespace {

TEST(LengthUnits, EachChoiceItsUnitAndTheEditionsFactors) {
  const struct {
    long choice;
    const char* symbol;
    const char* name;
  } cases[] = {{1, "mm", "mm"}, {2, "cm", "cm"}, {3, "in", "inches"}, {4, "ft", "feet"}, {5, "m", "metres"}};
  for (const auto& c : cases) {
    const LengthUnit* unit = LengthUnitOfChoice(c.choice);
    ASSERT_NE(unit, nullptr) << c.choice;
    EXPECT_EQ(std::string(unit->symbol), c.symbol);
    EXPECT_EQ(std::string(unit->name), c.name);
    EXPECT_EQ(StandardEdition::kUnitsFactor[c.choice], unit->inches);
    // A classic run's header gives its own rounding of the factor; a reader
    // knows the unit by the table within a few parts in a million.
    EXPECT_NEAR(double(ClassicEdition::kUnitsFactor[c.choice]) / unit->inches, 1.0, 1e-5) << c.choice;
  }
  EXPECT_EQ(LengthUnitOfChoice(0), nullptr);
  EXPECT_EQ(LengthUnitOfChoice(6), nullptr);
}

}  // namespace
}  // namespace coilfreq
