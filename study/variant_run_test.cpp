#include "study/variant_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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

TEST(ShareCpus, EachJobHasANearlyEqualShareInOrder) {
  struct Case {
    std::vector<int> cpus;
    int jobs;
    std::vector<std::vector<int>> shares;
  } cases[] = {
      {{0, 1, 2, 3}, 1, {{0, 1, 2, 3}}},
      {{0, 1, 2, 3}, 2, {{0, 1}, {2, 3}}},
      {{0, 1, 2, 3, 4}, 2, {{0, 1}, {2, 3, 4}}},
      {{2, 5, 7, 8, 9, 11, 12}, 3, {{2, 5}, {7, 8}, {9, 11, 12}}},  // a taskset's mask, gaps and all
      {{4, 6}, 5, {{4}, {6}, {4}, {6}, {4}}},                      // more jobs than processors: in turn
      {{0, 1}, 0, {{0, 1}}},                                         // no jobs asked: one
      {{}, 2, {{}, {}}},                                             // nothing known: no pinning
  };
  for (const Case& c : cases) EXPECT_EQ(ShareCpus(c.cpus, c.jobs), c.shares) << c.cpus.size() << " " << c.jobs;
}

}  // namespace
}  // namespace coilfreq::study
