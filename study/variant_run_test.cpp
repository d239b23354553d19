#include "study/variant_run.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coilfreq::study {
namespace {

constexpr double MB = 1e6;

TEST(FitsBeside, AVariantStartsWhenItsMemoryFitsBesideThoseRunning) {
  struct Case {
    const char* name;
    double needed;
    std::vector<MemoryInUse> running;
    double available, limit;
    bool fits;
  } cases[] = {
      {"alone, however large", 9000 * MB, {}, 100 * MB, 50 * MB, true},
      {"beside one that has taken its memory", 400 * MB, {{500 * MB, 500 * MB}}, 500 * MB, HUGE_VAL, true},
      // A run just started has not taken its memory yet: it is counted.
      {"beside one yet to take its memory", 400 * MB, {{500 * MB, 10 * MB}}, 800 * MB, HUGE_VAL, false},
      {"within the address-space limit", 400 * MB, {{500 * MB, 500 * MB}}, 10000 * MB, 1000 * MB, true},
      {"beyond the address-space limit", 600 * MB, {{500 * MB, 500 * MB}}, 10000 * MB, 1000 * MB, false},
      {"beside two", 100 * MB, {{100 * MB, 0}, {100 * MB, 0}}, 250 * MB, HUGE_VAL, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitsBeside(c.needed, c.running, c.available, c.limit), c.fits) << c.name;
}

TEST(ErrorTail, TheLastLineThatSaysSomething) {
  struct Case {
    std::vector<std::string> parts;
    std::string last;
  } cases[] = {
      {{}, ""},
      {{"coilfreq: output.txt: No space left on device\n"}, "coilfreq: output.txt: No space left on device"},
      {{"coilfreq: diag.xls: warned\n", "coilfreq: out", "put.txt: gone\n\n  \r\n"}, "coilfreq: output.txt: gone"},
      {{"no line end"}, "no line end"},
      // Much said before: only the end is kept, and the last line is whole.
      {{std::string(100000, 'x') + "\n", "the end\n"}, "the end"},
  };
  for (const Case& c : cases) {
    ErrorTail tail;
    for (const std::string& part : c.parts) tail.Append(part);
    EXPECT_EQ(tail.LastLine(), c.last);
  }
}

}  // namespace
}  // namespace coilfreq::study
