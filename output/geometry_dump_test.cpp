#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "output/geometry_dump.h"
#include "tests/temp_dir.h"

namespace coilfreq {
namespace {

using GeometryDump = testing::InTempDir;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Wall 2, Ceil 1, the floor point fixed (what a coil without strike rail
// leaves): the ceiling row first, each row wall .. axis .. wall, "%d " per
// value and CRLF right after the last blank; an earlier file is replaced.
TEST_F(GeometryDump, SmallRoomByteForByte) {
  { std::ofstream("diag.xls") << "an earlier, longer dump that must disappear\r\n"; }
  auto g = AllocateFieldGrid(2, 1);
  ASSERT_TRUE(g);
  g->P(0, 0) = 1;
  g->P(3, 0) = 1;  // margin: not written
  std::string error;
  ASSERT_TRUE(WriteGeometryDump<StandardEdition>(*g, 2, 1, &error)) << error;
  EXPECT_EQ(Slurp("diag.xls"), "0 0 0 0 0 \r\n0 0 1 0 0 \r\n");
}

// A Gauss circle marker takes three bytes, "-1 ".
TEST_F(GeometryDump, MarkerTakesThreeBytes) {
  auto g = AllocateFieldGrid(2, 1);
  ASSERT_TRUE(g);
  g->P(0, 0) = 1;
  g->P(1, 0) = -1;
  g->P(2, 1) = -1;
  std::string error;
  ASSERT_TRUE(WriteGeometryDump<StandardEdition>(*g, 2, 1, &error)) << error;
  EXPECT_EQ(Slurp("diag.xls"), "-1 0 0 0 -1 \r\n0 -1 1 -1 0 \r\n");
}

// Wall 100, Ceil 150: 151 lines of 201 values, none broken.
TEST_F(GeometryDump, LargeRoomLineAndValueCounts) {
  auto g = AllocateFieldGrid(100, 150);
  ASSERT_TRUE(g);
  g->P(100, 150) = 1;  // the wall's top corner: first and last value of the first line
  std::string error;
  ASSERT_TRUE(WriteGeometryDump<StandardEdition>(*g, 100, 150, &error)) << error;
  const std::string text = Slurp("diag.xls");
  const std::string first = "1 " + Repeat("0 ", 199) + "1 \r\n";
  const std::string other = Repeat("0 ", 201) + "\r\n";
  EXPECT_EQ(text.size(), first.size() + 150 * other.size());
  EXPECT_EQ(text, first + Repeat(other, 150));
}

}  // namespace
}  // namespace coilfreq
