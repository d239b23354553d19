/*
 * Checks AppendPercentLfBlank against snprintf, so the C library supplies the expected texts:
 * first for chosen edge values, then for random ones.
 */
#include "core/standard_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace coilfreq {
namespace {

// 400 characters hold any finite double: at most 309 digits before the point, plus sign, point,
// six decimals, blank and terminator.
std::string Printf(double v) {
  char text[400];
  std::snprintf(text, sizeof text, "%lf ", v);
  return text;
}

std::string Appended(double v) {
  std::string out;
  AppendPercentLfBlank(out, v);
  return out;
}

TEST(StandardFormat, AgreesWithPrintfOnChosenValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {
      0.0, -0.0, 1.0, -1.0, 250000.0, double(12345.678f), double(0.000123f), 0.5,
      // Exact halves of a millionth: printf rounds them to even.
      0.0078125, 0.0234375, 1.0000005, 2.0 / 128.0 * 3.0, 1e-7, -1e-7, 4.9e-7, 5e-7, 5.000001e-7,
      std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(), 8796093022207.999, 8796093022208.0, 1e13, 1e300, -1e300,
      double(std::numeric_limits<float>::max()), 999999.9999995, 0.9999995, 2.5e-6, inf, -inf,
      std::nan(""), double(50.0f * 1.0f / 1000.0f) * 1000.0};
  for (double v : values) EXPECT_EQ(Appended(v), Printf(v)) << v;
}

TEST(StandardFormat, AgreesWithPrintfOnRandomFloatsAndDoubles) {
  // The fixed seed repeats the same values on every run.
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 300000; ++i) {
    // Raw random bits also give infinities, NaNs and subnormals.
    uint32_t fbits = uint32_t(random());
    float f;
    std::memcpy(&f, &fbits, sizeof f);
    ASSERT_EQ(Appended(f), Printf(f)) << f;
    // Doubles of the sizes a map holds, and their exact ties.
    const double d = std::ldexp(double(random() >> 11), -int(random() % 80));
    ASSERT_EQ(Appended(d), Printf(d)) << d;
    // k/128 is k times 7812.5 millionths, so an odd k lies exactly halfway: 1/128 must print as
    // 0.007812, the even neighbour.
    const double tie = double(random() % 100000000) / 128.0;
    ASSERT_EQ(Appended(tie), Printf(tie)) << tie;
  }
}

}  // namespace
}  // namespace coilfreq
