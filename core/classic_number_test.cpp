#include "core/classic_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace coilfreq {
namespace {

TEST(ClassicNumber, FormatsTable) {
  struct Case {
    float v;
    const char* text;
  };
  const Case cases[] = {
      // Fixed notation, no 0 before the point.
      {0.5f, " .5 "},
      {1.0f / 3.0f, " .3333333 "},
      {0.25f, " .25 "},
      {0.4999993f, " .4999993 "},
      {0.1234567f, " .1234567 "},
      {0.000123f, " .000123 "},
      {0.00005f, " .00005 "},  // 4.9999998e-05 carries up to 5
      {1e-7f, " .0000001 "},   // last fixed place
      // Whole numbers: trailing zeros instead of a point.
      {2.0f, " 2 "},
      {1200.0f, " 1200 "},
      {199900.0f, " 199900 "},
      {250000.0f, " 250000 "},
      {1000000.0f, " 1000000 "},
      {1234567.0f, " 1234567 "},
      // Point inside the digits.
      {12.34567f, " 12.34567 "},
      {20.1f, " 20.1 "},
      {158758.53f, " 158758.5 "},
      {159154.92f, " 159154.9 "},
      {12345.678f, " 12345.68 "},  // 12345.677734375
      {1.3333334f, " 1.333333 "},
      {0.03937f, " .03937 "},
      {39.37f, " 39.37 "},  // 39.369998931884765625 carries through three digits
      // Exponent notation.
      {10000000.0f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {12345670.0f, " 1.234567E+07 "},
      {1e10f, " 1E+10 "},
      {0.012345678f, " 1.234568E-02 "},
      {1.5e-8f, " 1.5E-08 "},  // 1.4999999e-08 carries up
      {1.2e-7f, " 1.2E-07 "},
      {std::numeric_limits<float>::max(), " 3.402823E+38 "},
      {std::numeric_limits<float>::min(), " 1.175494E-38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
      // Carries that add a digit and so can change the notation.
      {9999999.5f, " 1E+07 "},  // the float is 10000000 itself
      {0.01f, " .01 "},      // 0.00999999977648...
      {1e-6f, " .000001 "},  // 9.99999997e-07: exponent form before the carry
      {1e-8f, " 1E-08 "},    // 9.99999994e-09
      {1e-4f, " .0001 "},
      {99999997952.0f, " 1E+11 "},
      // Exact ties go up (half-even would keep the even digit).
      {1234568.5f, " 1234569 "},
      {524288.25f, " 524288.3 "},
      {123456.25f, " 123456.3 "},
      // 1.00187849998474121...: just below the half, although eight rounded
      // digits would read 1.0018785.
      {1.0018784999847412f, " 1.001878 "},
      // Sign position.
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {-0.5f, "-.5 "},
      {-1.0f, "-1 "},
      {-0.012345678f, "-1.234568E-02 "},
      {-12345.678f, "-12345.68 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassicNumber(c.v), c.text) << "value " << double(c.v);
  }
}

TEST(ClassicInteger, PlainDecimalWithSignPositionAndBlank) {
  EXPECT_EQ(ClassicInteger(5), " 5 ");
  EXPECT_EQ(ClassicInteger(-1), "-1 ");
  EXPECT_EQ(ClassicInteger(0), " 0 ");
  EXPECT_EQ(ClassicInteger(1000), " 1000 ");
  EXPECT_EQ(ClassicInteger(32767), " 32767 ");
  EXPECT_EQ(ClassicInteger(-32768), "-32768 ");
}

// Reads a classic number text back as (significant digits without trailing
// zeros, power of ten of the last digit).
std::pair<std::string, int> ReadBack(const std::string& text) {
  std::string body = text.substr(1, text.size() - 2);  // drop sign and trailing blank
  int exponent = 0;
  if (const auto pos = body.find('E'); pos != std::string::npos) {
    exponent = std::stoi(body.substr(pos + 1));
    body.resize(pos);
  }
  std::string digits;
  int fraction_digits = 0;
  bool after_point = false;
  for (char ch : body) {
    if (ch == '.') {
      after_point = true;
    } else {
      digits += ch;
      fraction_digits += after_point ? 1 : 0;
    }
  }
  int last = exponent - fraction_digits;
  digits.erase(0, digits.find_first_not_of('0'));
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++last;
  }
  return {digits, last};
}

// Rounds the float's full decimal expansion (long enough to be exact for every
// float) half up to seven digits, by string arithmetic.
std::pair<std::string, int> Expected(float v) {
  char buf[256];
  const auto r = std::to_chars(buf, buf + sizeof buf, double(v), std::chars_format::scientific, 130);
  const std::string s(buf, r.ptr);
  const auto epos = s.find('e');
  int lead = std::stoi(s.substr(epos + 1));
  std::string all = s.substr(0, 1) + s.substr(2, epos - 2);
  std::string digits = all.substr(0, 7);
  if (all[7] >= '5') {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits = "1000000";
      ++lead;
    } else {
      ++digits[i];
    }
  }
  int last = lead - 6;
  while (digits.back() == '0') {
    digits.pop_back();
    ++last;
  }
  return {digits, last};
}

TEST(ClassicNumber, RoundsExactValueHalfUpAcrossAllMagnitudes) {
  std::mt19937 gen(20240611);
  std::uniform_int_distribution<uint32_t> finite_positive(1u, 0x7F7FFFFFu);
  for (int i = 0; i < 200000; ++i) {
    const float v = std::bit_cast<float>(finite_positive(gen));
    const std::string text = ClassicNumber(v);
    ASSERT_EQ(ReadBack(text), Expected(v)) << text << " for " << double(v);
    std::string negative = text;
    negative[0] = '-';
    ASSERT_EQ(ClassicNumber(-v), negative);
  }
}

TEST(ClassicColumnWriter, ColumnHeaderTabStops) {
  std::string out;
  auto w = ClassicColumnWriter::ForFile(out);
  w.Text(" Pass");
  w.Tab(10);
  w.Text("Ccalc (pF)");
  w.Tab(30);
  w.Text("% Change");
  w.Tab(50);
  w.Text("Fcalc (Hz)");
  w.EndLine();
  EXPECT_EQ(out, " Pass    Ccalc (pF)          % Change            Fcalc (Hz)\r\n");
  EXPECT_EQ(w.column(), 1);
}

// One pass line: count from column 1, C= at 10, the change at 30, F = at 50.
void WritePassLine(ClassicColumnWriter& w, float count, float pf, float change, float hz) {
  w.Number(count);
  w.Tab(10);
  w.Text("C=");
  w.Number(pf);
  w.Tab(30);
  w.Number(change);
  w.Tab(50);
  w.Text("F =");
  w.Number(hz);
  w.EndLine();
}

TEST(ClassicColumnWriter, PassLineColumns) {
  std::string out;
  auto w = ClassicColumnWriter::ForFile(out);
  WritePassLine(w, 1000.0f, 20.0f, 199900.0f, 159154.92f);
  WritePassLine(w, 2000.0f, 20.1f, -0.5f, 0.0f);
  EXPECT_EQ(out,
            " 1000    C= 20                199900             F = 159154.9 \r\n"
            " 2000    C= 20.1             -.5                 F = 0 \r\n");
}

TEST(ClassicColumnWriter, SevenDigitCountEndsAtColumnNine) {
  std::string out;
  auto w = ClassicColumnWriter::ForFile(out);
  w.Number(1000000.0f);
  EXPECT_EQ(w.column(), 10);
  w.Tab(10);
  w.Text("C=");
  EXPECT_EQ(out, " 1000000 C=");
}

TEST(ClassicColumnWriter, TabPastTheColumnEndsTheLineFirst) {
  std::string out;
  auto w = ClassicColumnWriter::ForFile(out);
  w.Text("123456789");  // next character in column 10: the tab writes nothing
  w.Tab(10);
  w.Text("X");  // now in column 11, one past
  w.Tab(10);
  w.Text("Y");
  EXPECT_EQ(out, "123456789X\r\n         Y");
  EXPECT_EQ(w.column(), 11);

  // Ten digits of an exponent-form count push past column 10.
  std::string console;
  auto c = ClassicColumnWriter::ForConsole(console);
  c.Number(-1.234568e7f);
  c.Tab(10);
  c.Text("C=");
  EXPECT_EQ(console, "-1.234568E+07 \n         C=");
}

TEST(ClassicColumnWriter, ConsoleWrapsANumberThatDoesNotFit) {
  const std::string lead66(66, 'a');  // next character in column 67
  {
    std::string out;
    auto w = ClassicColumnWriter::ForConsole(out);
    w.Text(lead66);
    w.Number(12345678.0f);  // 14 characters: columns 67 to 80, fits
    EXPECT_EQ(out, lead66 + " 1.234568E+07 ");
    EXPECT_EQ(w.column(), 81);
  }
  {
    std::string out;
    auto w = ClassicColumnWriter::ForConsole(out);
    w.Text(lead66 + "b");
    w.Number(12345678.0f);  // would end in column 81
    EXPECT_EQ(out, lead66 + "b\n 1.234568E+07 ");
    EXPECT_EQ(w.column(), 15);
  }
  {
    std::string out;
    auto w = ClassicColumnWriter::ForConsole(out);
    w.Text(std::string(77, 'a'));
    w.Integer(-32768);  // integers wrap the same way
    EXPECT_EQ(out, std::string(77, 'a') + "\n-32768 ");
  }
  {
    // At column 1 a number is written as it is, with no empty line before it.
    std::string out;
    ClassicColumnWriter w(out, 10, "\n");
    w.Number(12345678.0f);
    EXPECT_EQ(out, " 1.234568E+07 ");
  }
}

TEST(ClassicColumnWriter, FileLinesHaveNoLengthLimit) {
  std::string out;
  auto w = ClassicColumnWriter::ForFile(out);
  const std::string lead(200, 'a');
  w.Text(lead);
  w.Number(12345678.0f);
  w.Integer(7);
  EXPECT_EQ(out, lead + " 1.234568E+07  7 ");
  EXPECT_EQ(w.column(), 218);
}

}  // namespace
}  // namespace coilfreq
