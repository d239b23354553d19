#include "core/classic_line_reader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace coilfreq {
namespace {

// One number per line, or the line is unreadable (nullopt).
TEST(ClassicLineReader, Numbers) {
  struct Case {
    const char* line;
    std::optional<float> value;
  } const cases[] = {
      {"96", 96.0f},         {"  4.5  ", 4.5f},     {"\t-2\t", -2.0f},      {"+.5", 0.5f},
      {"5.", 5.0f},          {"1e3", 1000.0f},      {"2.5E-2", 0.025f},     {"0.1", 0.1f},
      {"3.4028234e38", 3.4028234e38f},
      {"", std::nullopt},    {"   ", std::nullopt}, {"abc", std::nullopt}, {"1,2", std::nullopt},
      {"1 2", std::nullopt}, {"12abc", std::nullopt}, {".", std::nullopt},  {"-", std::nullopt},
      {"1e", std::nullopt},  {"1e+", std::nullopt}, {"\"5\"", std::nullopt}, {"inf", std::nullopt},
      {"nan", std::nullopt}, {"1e39", std::nullopt}, {"-1e39", std::nullopt}, {"0x10", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<float> v = ReadClassicNumber(c.line);
    ASSERT_EQ(v.has_value(), c.value.has_value()) << '"' << c.line << '"';
    if (v) {
      EXPECT_EQ(*v, *c.value) << '"' << c.line << '"';
    }
  }
}

// A decimal answer becomes the float nearest to it, rounded once, never
// through a double.
TEST(ClassicLineReader, NumberIsRoundedOnceToFloat) {
  // 1 + 2^-24 + 2^-60: as a double it rounds to 1 + 2^-24, a tie that then
  // goes to the even float 1; the exact decimal lies above the tie.
  const std::optional<float> v = ReadClassicNumber("1.0000000596046447762579867");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, std::nextafter(1.0f, 2.0f));
}

TEST(ClassicLineReader, Texts) {
  struct Case {
    const char* line;
    std::optional<std::string> text;
  } const cases[] = {
      {"", ""},
      {"  y  ", "y"},
      {"n", "n"},
      {"\tN ", "N"},
      {" no thanks ", "no thanks"},
      {" 0 ", "0"},
      {"\"a, b\"", "a, b"},
      {"  \" 0 \"  ", " 0 "},
      {"\"open to the end", "open to the end"},
      {"1,2", std::nullopt},
      {"yes,", std::nullopt},
      {"\"a\" b", std::nullopt},
      {"\"a\",b", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> t = ReadClassicText(c.line);
    ASSERT_EQ(t.has_value(), c.text.has_value()) << '"' << c.line << '"';
    if (t) {
      EXPECT_EQ(*t, *c.text) << '"' << c.line << '"';
    }
  }
}

}  // namespace
}  // namespace coilfreq
