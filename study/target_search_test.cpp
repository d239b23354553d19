#include "study/target_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/conversion.h"
#include "study/test_answers.h"

namespace coilfreq::study {
namespace {

TEST(TargetSearch, CellPositionsAreTheLeastValueOfEveryStep) {
  const BaseAnswers base = Typical();
  const std::vector<CellPosition> positions = CellPositions(base, Question::TermH, "40", "60");
  // 2.2222 cells an inch: 40 inches are 89 cells, 60 are 133.
  ASSERT_EQ(positions.size(), 45u);
  EXPECT_EQ(positions.front().value, "40");
  EXPECT_EQ(positions.front().cells, 89);
  EXPECT_EQ(positions.back().cells, 133);
  auto cells = [&](const std::string& v) {
    CoilParameters c;
    EXPECT_TRUE(DialogueRecord(VariantAnswers(base, {{Question::TermH, v}}), c));
    return ConvertedCopy(c).TermH;
  };
  for (size_t i = 1; i < positions.size(); ++i) {
    SCOPED_TRACE(positions[i].value);
    EXPECT_EQ(positions[i].cells, positions[i - 1].cells + 1);
    EXPECT_EQ(cells(positions[i].value), positions[i].cells);
    // Step k begins at (k - 0.5) / 2.2222 inches and is 0.45 inches wide;
    // its value is the shortest decimal in it.
    const double boundary = (double(positions[i].cells) - 0.5) * 4.5 / 10;
    EXPECT_GE(std::stod(positions[i].value), boundary - 1e-5);
    EXPECT_LT(std::stod(positions[i].value), boundary + 0.45);
  }
  EXPECT_EQ(positions[1].value, "40.3");  // from 40.275 inches
  EXPECT_EQ(positions[2].value, "41");    // from 40.725 inches
}

TEST(TargetSearch, AStepCutShortByTheIntervalsEndStillGetsAShortValue) {
  // 114 cells begin at 51.075 inches: 52 lies past the end, 51.1 is the end
  // itself (read as the float just below 51.1).
  const std::vector<CellPosition> positions = CellPositions(Typical(), Question::TermH, "51", "51.1");
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(positions[1].value, "51.1");
  EXPECT_EQ(positions[1].cells, 114);
}

TEST(TargetSearch, ValuesBetweenAreShortAndStrictlyInside) {
  struct Case {
    const char* a;
    const char* b;
    const char* between;
  } cases[] = {
      {"8", "24", "12"},        // the shortest in the middle half, 12 to 20
      {"16", "17", "16.3"},
      {"16.1", "16.13", "16.11"},
      {"0", "0.001", "0.0003"},
      {"16.11505", "16.11506", "16.115053"},
      {"16.115053", "16.115056", ""},  // neighbouring floats: nothing between
      {"1", "1.0000001", ""},
      {"5", "5", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ValueBetween(c.a, c.b), c.between) << c.a << " " << c.b;
}

TEST(TargetSearch, TheDrawingOfATerminalChangesOnlyWhereItsPointsDo) {
  const BaseAnswers base = Typical();
  auto drawing = [&](const std::string& v) { return *DrawingOf(VariantAnswers(base, {{Question::TermD, v}})); };
  // 16 inches are 35.56 cells; a thousandth of an inch moves no point.
  EXPECT_EQ(drawing("16"), drawing("16.001"));
  EXPECT_NE(drawing("16"), drawing("17"));
  // Only the toroid moves: the column and the secondary stay as they are.
  const Drawing d16 = drawing("16"), d17 = drawing("17");
  EXPECT_EQ(d16.sphere_radius, d17.sphere_radius);
  EXPECT_FALSE(DrawingOf(VariantAnswers(base, {{Question::TermD, "-1"}})));
}

}  // namespace
}  // namespace coilfreq::study
