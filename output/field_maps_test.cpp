#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#include "output/field_map_writer.h"
#include "output/field_maps.h"
#include "tests/temp_dir.h"

namespace coilfreq {
namespace {

using FieldMaps = testing::InTempDir;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

FieldGrid Room(int Wall, int Ceil) {
  auto g = AllocateFieldGrid(float(Wall), float(Ceil));
  EXPECT_TRUE(g);
  return std::move(*g);
}

bool WriteBoth(const FieldGrid& g, int Wall, int Ceil, double AcF) {
  std::string error;
  const bool v = WritePotentialMap<StandardEdition>(g, Wall, Ceil, 0, &error);
  EXPECT_TRUE(v) << error;
  const bool s = WriteGradientMap<StandardEdition>(g, Wall, Ceil, AcF, 0, &error);
  EXPECT_TRUE(s) << error;
  return v && s;
}

// Wall 2, Ceil 2, every potential 0 but a[0][1] = 1, AcF 2: three lines of
// five "%lf " values for the potentials, and one line of the gradient of the
// point (1, 1) twice: Str = (1 + 0 + 0 + 0) / 4 = 0.25, written as 0.5.
// Earlier files are replaced.
TEST_F(FieldMaps, SmallRoomByteForByte) {
  { std::ofstream("voutput.xls") << Repeat("an earlier potential map\r\n", 20); }
  { std::ofstream("soutput.xls") << Repeat("an earlier gradient map\r\n", 20); }
  FieldGrid g = Room(2, 2);
  g.A(0, 1) = 1;
  ASSERT_TRUE(WriteBoth(g, 2, 2, 2.0));
  const std::string zeros = "0.000000 0.000000 0.000000 0.000000 0.000000 \r\n";
  const std::string middle = "0.000000 0.000000 1.000000 0.000000 0.000000 \r\n";
  ASSERT_EQ(zeros.size(), 45u + 2u);
  EXPECT_EQ(Slurp("voutput.xls"), zeros + middle + zeros);
  EXPECT_EQ(Slurp("soutput.xls"), "0.500000 0.500000 \r\n");
}

// Wall 1: three potentials a line (x = 1, 0, 1) and gradient lines of no
// values, Ceil - 1 bare line ends.
TEST_F(FieldMaps, WallOfOneCell) {
  FieldGrid g = Room(1, 4);
  g.A(0, 2) = 3;
  g.A(1, 2) = 2;  // the wall: written in the potential map only
  ASSERT_TRUE(WriteBoth(g, 1, 4, 5.0));
  const std::string zeros = "0.000000 0.000000 0.000000 \r\n";
  EXPECT_EQ(Slurp("voutput.xls"), zeros + zeros + "2.000000 3.000000 2.000000 \r\n" + zeros + zeros);
  EXPECT_EQ(Slurp("soutput.xls"), "\r\n\r\n\r\n");
}

// Ceil 1: two potential lines and an empty gradient map.
TEST_F(FieldMaps, CeilingOfOneCell) {
  FieldGrid g = Room(3, 1);
  g.A(2, 1) = 1;
  ASSERT_TRUE(WriteBoth(g, 3, 1, 5.0));
  EXPECT_EQ(Slurp("voutput.xls"),
            "0.000000 1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 \r\n" + Repeat("0.000000 ", 7) +
                "\r\n");
  EXPECT_EQ(Slurp("soutput.xls"), "");
}

// Values as "%lf" writes the stored float widened to double.
TEST_F(FieldMaps, PotentialValueTexts) {
  struct Case {
    float v;
    const char* text;
  } const cases[] = {
      {250000.0f, "250000.000000"}, {12345.678f, "12345.677734"}, {0.000123f, "0.000123"},
      {-1.5f, "-1.500000"},         {1e-7f, "0.000000"},
  };
  for (const auto& k : cases) {
    FieldGrid g = Room(1, 1);
    g.A(0, 1) = k.v;
    std::string error;
    ASSERT_TRUE(WritePotentialMap<StandardEdition>(g, 1, 1, 0, &error)) << error;
    EXPECT_EQ(Slurp("voutput.xls"), std::string("0.000000 ") + k.text + " 0.000000 \r\n" + Repeat("0.000000 ", 3) + "\r\n")
        << k.text;
  }
}

// The gradient map: rows from the ceiling down, each from the wall in to
// radius 1 and out again (the two middle columns are both radius 1), the
// axis column left out; fixed points get values like any other.  Str is the
// mean absolute difference to the four neighbours, written times AcF: at
// (1, 1) (8.9 + 0.6 + 0.2 + 0.1) / 4 = 2.45, at (2, 1) 0.65, at (1, 2) 0.45,
// at (2, 2) 1.05, all times 0.1.
TEST_F(FieldMaps, GradientValuesAndLayout) {
  FieldGrid g = Room(3, 3);
  const float v[5][4] = {{0, 0, 0, 0}, {0, 0.1f, 0.7f, 0}, {0, 0.3f, 1.3f, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) g.A(x, y) = v[y][x];
  g.A(0, 1) = 9;  // the axis: a neighbour only
  g.P(2, 2) = 1;
  ASSERT_TRUE(WriteBoth(g, 3, 3, 0.1));
  EXPECT_EQ(Slurp("soutput.xls"),
            "0.105000 0.045000 0.045000 0.105000 \r\n"
            "0.065000 0.245000 0.245000 0.065000 \r\n");
}

// Str is stored as a float before it is scaled: 2^25 beside 1 differs by
// 33554431, whose quarter 8388607.75 rounds to the float 8388608 (halfway,
// to even); kept in double it would print as 8388607.750000.
TEST_F(FieldMaps, GradientIsRoundedToAFloatBeforeScaling) {
  FieldGrid g = Room(2, 2);
  const float big = 33554432.0f;
  g.A(1, 1) = g.A(2, 1) = g.A(1, 2) = g.A(1, 0) = big;
  g.A(0, 1) = 1;
  ASSERT_TRUE(WriteBoth(g, 2, 2, 1.0));
  EXPECT_EQ(Slurp("soutput.xls"), "8388608.000000 8388608.000000 \r\n");
}

// Writing again on the same grid reproduces both files byte for byte.
TEST_F(FieldMaps, RewriteIsIdentical) {
  FieldGrid g = Room(4, 5);
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 6; ++y) g.A(x, y) = 0.37f * float(x * y) - 1.0f;
  ASSERT_TRUE(WriteBoth(g, 4, 5, 3.25));
  const std::string v = Slurp("voutput.xls"), s = Slurp("soutput.xls");
  ASSERT_TRUE(WriteBoth(g, 4, 5, 3.25));
  EXPECT_EQ(Slurp("voutput.xls"), v);
  EXPECT_EQ(Slurp("soutput.xls"), s);
}

// A room large enough for the rows to be formatted on several threads, and
// for the writer to work from its copy on a thread of its own: the files are
// the same bytes as row by row on one thread, for any number of threads, and
// the copy is the grid as it was when the maps were begun.
TEST_F(FieldMaps, ParallelAndBackgroundWritingGiveTheSameBytes) {
  const int Wall = 300, Ceil = 420;  // 252721 potentials
  FieldGrid g = Room(Wall, Ceil);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> volts(-2e5f, 2e5f);
  for (float& a : g.a) a = volts(rng);
  g.A(5, 5) = 1e15f;  // a text longer than the usual
  const double AcF = 1.7;
  ASSERT_TRUE(WriteBoth(g, Wall, Ceil, AcF));
  const std::string v = Slurp("voutput.xls"), s = Slurp("soutput.xls");
  for (int threads : {1, 3, 8}) {
    std::string error;
    ASSERT_TRUE(WritePotentialMap<StandardEdition>(g, Wall, Ceil, threads, &error)) << error;
    ASSERT_TRUE(WriteGradientMap<StandardEdition>(g, Wall, Ceil, AcF, threads, &error)) << error;
    EXPECT_TRUE(Slurp("voutput.xls") == v) << threads << " threads";
    EXPECT_TRUE(Slurp("soutput.xls") == s) << threads << " threads";
  }
  FieldMapWriter<StandardEdition> writer(2);
  writer.Begin(g, Wall, Ceil, AcF);
  for (float& a : g.a) a = 0;  // the next pass goes on meanwhile
  const auto outcome = writer.Finish();
  EXPECT_EQ(outcome.potential_error, "");
  EXPECT_EQ(outcome.gradient_error, "");
  EXPECT_TRUE(Slurp("voutput.xls") == v);
  EXPECT_TRUE(Slurp("soutput.xls") == s);
}

}  // namespace
}  // namespace coilfreq
