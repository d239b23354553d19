/*
 * Checks ParseVary through tables of option texts: the first test compares the resulting value
 * strings and the interval flag, the second the exact error messages. Names such as ceiling and
 * walls must be known to the name lookup, or the cases fail before their values are read.
 */
#include "study/vary_option.h"

#include <gtest/gtest.h>

namespace coilfreq::study {
namespace {

// Values are compared as strings because the number of decimals matters too: "60.00" and "60"
// would be different results. In 200:250:100 the next step, 300, passes TO, so only FROM remains.
TEST(VaryOption, RangesAndListsGiveTheValuesAsTyped) {
  struct Case {
    const char* text;
    std::vector<std::string> values;
  } cases[] = {
      {"ceiling=90:100:5", {"90", "95", "100"}},
      // Decimal steps do not pile up binary rounding: 0.1 * 3 is written 0.3.
      {"terminal-height=0:0.3:0.1", {"0.0", "0.1", "0.2", "0.3"}},
      {"walls=60:61.5:0.75", {"60.00", "60.75", "61.50"}},
      {"array-size=200:250:100", {"200"}},
      // A step written with an exponent has the decimals it stands for.
      {"walls=50:50.3:1e-1", {"50.0", "50.1", "50.2", "50.3"}},
      {"walls=5e1:6e1:5", {"50", "55", "60"}},
      {"toroid-diameter=12,16,20", {"12", "16", "20"}},
      {"top-voltage=1", {"1"}},
  };
  // An empty result means success, so a failure here prints the parser's own reason.
  for (const Case& c : cases) {
    Vary v;
    EXPECT_EQ(ParseVary(c.text, v), "") << c.text;
    EXPECT_EQ(v.values, c.values) << c.text;
    EXPECT_FALSE(v.interval) << c.text;
  }
  // Two parts without a step make an interval, and its bounds stay as typed instead of being
  // expanded.
  Vary v;
  ASSERT_EQ(ParseVary("terminal-height=40:60", v), "");
  EXPECT_TRUE(v.interval);
  EXPECT_EQ(v.values, (std::vector<std::string>{"40", "60"}));
}

// Inputs fail at different stages: 'inf' and '0x60' on their characters, 1e999 only after
// conversion, and 90:1e9:1e-3 on its count of about 1e12, before any value is generated.
TEST(VaryOption, BadInputIsNamed) {
  struct Case {
    const char* text;
    const char* problem;
  } cases[] = {
      {"height=1,2", "--vary: unknown name 'height' (--help lists the names)"},
      {"ceiling=", "--vary ceiling=: no value"},
      {"ceiling=100:90:5", "--vary ceiling=100:90:5: FROM is greater than TO, the range has no value"},
      {"ceiling=90:100:0", "--vary ceiling=90:100:0: STEP must be greater than 0"},
      {"ceiling=90:1e9:1e-3", "--vary ceiling=90:1e9:1e-3: too many values"},
      {"ceiling=9O", "--vary ceiling=9O: '9O' is not a number"},
      {"ceiling=90:abc:5", "--vary ceiling=90:abc:5: 'abc' is not a number"},
      {"ceiling=1,,2", "--vary ceiling=1,,2: an empty value in the list"},
      {"ceiling=inf", "--vary ceiling=inf: 'inf' is not a number"},
      {"ceiling=0x60", "--vary ceiling=0x60: '0x60' is not a number"},
      {"ceiling=1e999", "--vary ceiling=1e999: '1e999' is not a number"},
      {"ceiling", "--vary ceiling: expected NAME=FROM:TO:STEP or NAME=V1,V2,..."},
  };
  for (const Case& c : cases) {
    Vary v;
    EXPECT_EQ(ParseVary(c.text, v), c.problem) << c.text;
  }
}

}  // namespace
}  // namespace coilfreq::study
