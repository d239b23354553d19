#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "grid/rasterize.h"
#include "tests/editions.h"

namespace coilfreq {
namespace {

using Point = std::pair<int64_t, int64_t>;  // (x, y): radius, height

// The points one drawing step plots, in drawing order.
template <class E>
std::vector<Point> Plotted(const CoilParametersT<E>& c, Electrode part) {
  std::vector<Point> points;
  TraceElectrodes<E>(c, [&](Electrode p, int64_t i, int64_t j, float) {
    if (p == part) points.emplace_back(i, j);
  });
  return points;
}
std::set<Point> AsSet(const std::vector<Point>& v) { return {v.begin(), v.end()}; }

template <class E>
CoilParametersT<E> FlatPrimary() {
  CoilParametersT<E> c;
  c.SecD = 10, c.PriD0 = 25, c.PriD = 41, c.PriH = 10, c.PriH1 = 10, c.TermV = 1;
  return c;
}

// Odd inner diameter: every radius of the primary is a half.  The standard
// edition rounds each up (13 .. 21), the classic edition to the even column,
// so it fixes only every second one.
TEST(RasterizePrimary, FlatWithOddInnerDiameter) {
  std::vector<Point> standard, classic;
  for (int64_t x = 13; x <= 21; ++x) standard.emplace_back(x, 10);
  for (int64_t x : {12, 14, 14, 16, 16, 18, 18, 20, 20}) classic.emplace_back(x, 10);
  EXPECT_EQ(Plotted(FlatPrimary<StandardEdition>(), Electrode::Primary), standard);
  EXPECT_EQ(Plotted(FlatPrimary<ClassicEdition>(), Electrode::Primary), classic);
}

// The line is anchored at the secondary's surface (radius 5, height 10), not
// at the primary's inner radius: its inner end stands at height 13.
template <class E>
void ExpectSlopingPrimary() {
  CoilParametersT<E> c;
  c.SecD = 10, c.PriD0 = 20, c.PriD = 40, c.PriH = 10, c.PriH1 = 20, c.TermV = 1;
  const std::vector<Point> expected = {{10, 13}, {11, 14}, {12, 15}, {13, 15}, {14, 16}, {15, 17},
                                       {16, 17}, {17, 18}, {18, 19}, {19, 19}, {20, 20}};
  EXPECT_EQ(Plotted(c, Electrode::Primary), expected);
}
template <class E>
class RasterizePrimaryByEdition : public ::testing::Test {};
TYPED_TEST_SUITE(RasterizePrimaryByEdition, testing::BothEditions);

TYPED_TEST(RasterizePrimaryByEdition, SlopingAnchoredAtTheSecondary) { ExpectSlopingPrimary<TypeParam>(); }

// One point at (StriD/2, StriH); without a rail it is the floor point, which
// becomes fixed at 0 volts.
TEST(RasterizeStrikeRail, OnePointHalvesByEdition) {
  struct Case {
    float StriD, StriH;
    Point standard, classic;
  } const cases[] = {
      {0, 0, {0, 0}, {0, 0}},
      {5, 12, {3, 12}, {2, 12}},
      {7, 12, {4, 12}, {4, 12}},
  };
  for (const auto& k : cases) {
    CoilParametersT<StandardEdition> s;
    CoilParametersT<ClassicEdition> c;
    s.StriD = c.StriD = k.StriD;
    s.StriH = c.StriH = k.StriH;
    EXPECT_EQ(Plotted(s, Electrode::StrikeRail), std::vector<Point>{k.standard}) << k.StriD;
    EXPECT_EQ(Plotted(c, Electrode::StrikeRail), std::vector<Point>{k.classic}) << k.StriD;
  }
}

TEST(RasterizeStrikeRail, NoRailFixesTheFloorPointAtZero) {
  CoilParameters c;
  c.SecD = 10, c.SecB = 10, c.SecL = 20, c.TermH = c.TermH2 = 30, c.TermV = 1;
  c.PriD0 = 12, c.PriD = 20, c.PriH = c.PriH1 = 8;  // keeps the primary off the floor
  auto g = AllocateFieldGrid(20, 40);
  ASSERT_TRUE(g);
  RasterizeElectrodes<StandardEdition>(*g, c);
  EXPECT_EQ(g->P(0, 0), 1);
  EXPECT_EQ(g->A(0, 0), 0.0f);
}

// The secondary of SecB 10, SecL 20, SecD 10 at TermV 1, terminated and bare.
// Expected values are the profile formulas evaluated with each edition's
// constants: the exponent 2.71828 (classic: as a float) and pi as a float
// (classic: 3.141593), the sine's argument in each edition's order.
struct ProfileConstants {
  double exponent;
  double (*sine_argument)(double t, double SecL);
};
constexpr ProfileConstants kStandardProfile = {
    2.71828, [](double t, double SecL) { return (double(3.14159265358979f) / 2.0) * t / SecL; }};
constexpr ProfileConstants kClassicProfile = {
    double(2.71828f), [](double t, double SecL) { return t / (2.0 * SecL) * double(3.141593f); }};

float ExpectedProfile(const ProfileConstants& k, bool bare, double z) {
  const double SecB = 10, SecL = 20, r = 5, TermV = 1;
  const float TermVM = bare ? float(TermV) : float(TermV * std::pow((r + SecL) / SecL, k.exponent));
  float V = float(TermV * TermV / double(TermVM) * std::pow((z - SecB + r) / SecL, k.exponent));
  const float S = float(TermV * std::sin(k.sine_argument(z - SecB, SecL)));
  if (bare && V > S) V = S;
  return V;
}

template <class E>
FieldGrid SecondaryGrid(bool bare) {
  CoilParametersT<E> c;
  c.Bare = bare ? 1 : 0;
  c.SecB = 10, c.SecL = 20, c.SecD = 10, c.TermV = 1, c.TermH = c.TermH2 = 30;
  auto g = AllocateFieldGrid(20, 40);
  EXPECT_TRUE(g);
  RasterizeElectrodes<E>(*g, c);
  return std::move(*g);
}

template <class E>
void ExpectSecondaryProfiles(const ProfileConstants& k) {
  for (const bool bare : {false, true}) {
    const FieldGrid g = SecondaryGrid<E>(bare);
    for (int z = 10; z <= 30; ++z) {
      EXPECT_EQ(g.A(5, z), ExpectedProfile(k, bare, z)) << (bare ? "bare z=" : "terminated z=") << z;
      EXPECT_EQ(g.P(5, z), 1) << z;
    }
    EXPECT_EQ(g.P(5, 9), 0);
    EXPECT_EQ(g.P(5, 31), 0);
    EXPECT_EQ(g.P(4, 20), 0);  // inside the winding: free
    EXPECT_EQ(g.A(4, 20), 0.0f);
    EXPECT_EQ(g.A(5, 30), 1.0f) << "the top is at exactly TermV";
    if (bare) {
      EXPECT_EQ(g.A(5, 10), 0.0f);
      EXPECT_NEAR(g.A(5, 11), 0.037903, 5e-7);  // power term
      EXPECT_NEAR(g.A(5, 20), 0.45749, 5e-6);   // power term
      EXPECT_NEAR(g.A(5, 25), 0.92388, 5e-6);   // sine term
      EXPECT_EQ(g.A(5, 25), float(std::sin(k.sine_argument(15, 20))));
    } else {
      EXPECT_NEAR(g.A(5, 10), 0.012589, 5e-7);
      EXPECT_NEAR(g.A(5, 20), 0.24943, 5e-6);
    }
  }
}
template <class E>
class RasterizeSecondaryByEdition : public ::testing::Test {};
TYPED_TEST_SUITE(RasterizeSecondaryByEdition, testing::BothEditions);

TYPED_TEST(RasterizeSecondaryByEdition, TerminatedAndBareProfiles) {
  ExpectSecondaryProfiles<TypeParam>(testing::PerEdition<TypeParam>(kStandardProfile, kClassicProfile));
}

// Axis columns: from the winding's top to the first terminal's centre, then on
// to the second's; without a second terminal steps 8 to 11 fix (0, TermH) only.
template <class E>
void ExpectAxisColumns() {
  CoilParametersT<E> c;
  c.SecB = 10, c.SecL = 20, c.SecD = 10, c.TermV = 1, c.TermH = 35, c.TermR = 3;
  c.TermH2 = 40;
  std::vector<Point> to1, to2;
  for (int64_t z = 30; z <= 35; ++z) to1.emplace_back(0, z);
  for (int64_t z = 35; z <= 40; ++z) to2.emplace_back(0, z);
  EXPECT_EQ(Plotted(c, Electrode::AxisToTerminal1), to1);
  EXPECT_EQ(Plotted(c, Electrode::AxisToTerminal2), to2);

  c.TermH2 = c.TermH;
  EXPECT_EQ(Plotted(c, Electrode::AxisToTerminal2), (std::vector<Point>{{0, 35}}));
  EXPECT_EQ(AsSet(Plotted(c, Electrode::Terminal2)), (std::set<Point>{{0, 35}}));
}
template <class E>
class RasterizeTerminalsByEdition : public ::testing::Test {};
TYPED_TEST_SUITE(RasterizeTerminalsByEdition, testing::BothEditions);

TYPED_TEST(RasterizeTerminalsByEdition, AxisColumns) { ExpectAxisColumns<TypeParam>(); }

template <class E>
CoilParametersT<E> Terminal(float TermH, float TermR, float TermD) {
  CoilParametersT<E> c;
  c.SecB = 0, c.SecL = 10, c.SecD = 2, c.TermV = 1;
  c.TermH = c.TermH2 = TermH, c.TermR = TermR, c.TermD = TermD;
  return c;
}

// A sphere of radius 3 at height 20: the outer half circle, top and bottom
// and the spoke's single point; the inside stays free.  41 outline angles.
template <class E>
void ExpectSphereRadius3() {
  const auto points = Plotted(Terminal<E>(20, 3, 0), Electrode::Terminal1);
  EXPECT_EQ(points.size(), 1u + 41u + 2u);
  const std::set<Point> expected = {{0, 17}, {1, 17}, {2, 17}, {2, 18}, {3, 18}, {3, 19}, {3, 20}, {3, 21},
                                    {3, 22}, {2, 22}, {2, 23}, {1, 23}, {0, 23}, {0, 20}};
  EXPECT_EQ(AsSet(points), expected);
  EXPECT_EQ(AsSet(points).count({1, 20}), 0u);
}
TYPED_TEST(RasterizeTerminalsByEdition, SphereRadius3) { ExpectSphereRadius3<TypeParam>(); }

// Top and bottom of a sphere of radius 2.5 at 20: the standard edition adds
// the 0.5 to TermH first (20.5 + 2.5 = 23), the classic edition rounds 22.5
// to the even 22.
TEST(RasterizeTerminals, SphereHalfRadiusTopPoint) {
  const auto standard = Plotted(Terminal<StandardEdition>(20, 2.5f, 0), Electrode::Terminal1);
  const auto classic = Plotted(Terminal<ClassicEdition>(20, 2.5f, 0), Electrode::Terminal1);
  ASSERT_GE(standard.size(), 2u);
  ASSERT_GE(classic.size(), 2u);
  EXPECT_EQ(standard[standard.size() - 2], Point(0, 23));
  EXPECT_EQ(standard.back(), Point(0, 18));
  EXPECT_EQ(classic[classic.size() - 2], Point(0, 22));
  EXPECT_EQ(classic.back(), Point(0, 18));
}

// A toroid of cord radius 2 about a centre circle of diameter 9 at height 30:
// the whole cord (inner half included, 2 <= 4.5 + 1) and the spoke 0 .. 4.
template <class E>
void ExpectToroid() {
  std::set<Point> expected;
  for (int64_t y = 28; y <= 32; ++y) expected.insert({3, y}), expected.insert({6, y});
  for (int64_t x : {4, 5}) expected.insert({x, 28}), expected.insert({x, 32});
  for (int64_t x = 0; x <= 4; ++x) expected.insert({x, 30});
  EXPECT_EQ(AsSet(Plotted(Terminal<E>(30, 2, 9), Electrode::Terminal1)), expected);
}
TYPED_TEST(RasterizeTerminalsByEdition, ToroidWithInnerHalf) { ExpectToroid<TypeParam>(); }

// The inner half of the outline is drawn while the cord's radius is at most
// one cell more than the centre circle's: 2.5 about a centre radius of 2 is
// (it reaches the axis at the centre's height + 1), 3.1 is not.
template <class E>
void ExpectInnerHalfRule() {
  EXPECT_EQ(AsSet(Plotted(Terminal<E>(30, 2.5f, 4), Electrode::Terminal1)).count({0, 31}), 1u);
  EXPECT_EQ(AsSet(Plotted(Terminal<E>(30, 3.1f, 4), Electrode::Terminal1)).count({0, 31}), 0u);
}
TYPED_TEST(RasterizeTerminalsByEdition, InnerHalfOnlyForACordNoWiderThanCentrePlusOne) {
  ExpectInnerHalfRule<TypeParam>();
}

// The outline at the 41 loop angles alone, outer point then inner point when
// the cord is narrow enough: what every outline was before it was closed.
template <class E>
std::vector<Point> FortyOneAngleOutline(float TermH, float TermR, float TermD) {
  std::vector<Point> points;
  for (float z = float(-double(E::kPi) / 2.0); double(z) <= E::OutlineEnd();
       z = float(double(z) + double(E::kOutlineStep))) {
    const float y = float(std::sin(double(z)) * double(TermR) + double(TermH));
    const float x = float(double(TermD) / 2.0 + std::cos(double(z)) * double(TermR));
    points.emplace_back(CellIndex<E>(x), CellIndex<E>(y));
    if (double(TermR) <= double(TermD) / 2.0 + 1.0)
      points.emplace_back(CellIndex<E>(float(double(TermD) / 2.0 - std::cos(double(z)) * double(TermR))),
                          CellIndex<E>(y));
  }
  return points;
}

// The outline points of terminal 1 in drawing order, without the spoke
// before them and the top and bottom points after them.
template <class E>
std::vector<Point> OutlineOnly(const CoilParametersT<E>& c) {
  std::vector<Point> points = Plotted(c, Electrode::Terminal1);
  const std::size_t spoke = std::size_t(std::floor(double(c.TermD) / 2.0)) + 1;
  return {points.begin() + spoke, points.end() - 2};
}

// Up to a radius of 12.7 cells neighbouring angles lie less than a cell
// apart and the outline is the 41 angles' points, as it always was.
template <class E>
void ExpectOutlineUnchangedAtRadius12() {
  for (const float TermD : {0.0f, 24.0f}) {  // a sphere; a toroid with its inner half
    SCOPED_TRACE(TermD);
    const auto c = Terminal<E>(60, 12, TermD);
    EXPECT_EQ(OutlineOnly(c), FortyOneAngleOutline<E>(60, 12, TermD));
  }
}
TYPED_TEST(RasterizeTerminalsByEdition, OutlineUpToRadius12IsTheFortyOneAngles) {
  ExpectOutlineUnchangedAtRadius12<TypeParam>();
}

bool Touch(Point a, Point b) { return std::abs(a.first - b.first) <= 1 && std::abs(a.second - b.second) <= 1; }

// Free points reached from `from` through free neighbours (left, right, up,
// down: the points a sweep relaxes each point from).
std::set<Point> FreeRegion(const FieldGrid& g, Point from) {
  std::set<Point> seen{from};
  std::vector<Point> todo{from};
  while (!todo.empty()) {
    const Point q = todo.back();
    todo.pop_back();
    for (const Point& d : {Point{1, 0}, Point{-1, 0}, Point{0, 1}, Point{0, -1}}) {
      const Point n{q.first + d.first, q.second + d.second};
      if (g.Contains(n.first, n.second) && g.P(n.first, n.second) <= 0 && seen.insert(n).second) todo.push_back(n);
    }
  }
  return seen;
}

// Wider outlines: between each two loop angles k - 1 more, so that each
// point of either half touches the next from the bottom point to the top
// one, and no free path leads from inside the terminal to the room.  At a
// radius of 40 the 41 angles alone leave gaps (at 13, 1.02 cells apart,
// their rounding may still close it).
template <class E>
void ExpectClosedOutline(float TermR, float TermD) {
  SCOPED_TRACE(::testing::Message() << "radius " << TermR << ", centre diameter " << TermD);
  const float TermH = 60;
  const auto c = Terminal<E>(TermH, TermR, TermD);
  const std::vector<Point> all = OutlineOnly(c);
  const bool inner = double(TermR) <= double(TermD) / 2.0 + 1.0;
  const int64_t cx = CellIndex<E>(double(TermD) / 2.0);
  const Point bottom{cx, E::TerminalEndIndex(TermH, TermR, -1)}, top{cx, E::TerminalEndIndex(TermH, TermR, +1)};
  for (int half = 0; half < (inner ? 2 : 1); ++half) {
    std::vector<Point> h{bottom};
    for (std::size_t i = half; i < all.size(); i += inner ? 2 : 1) h.push_back(all[i]);
    h.push_back(top);
    for (std::size_t i = 1; i < h.size(); ++i)
      ASSERT_TRUE(Touch(h[i - 1], h[i])) << "half " << half << ": (" << h[i - 1].first << ", " << h[i - 1].second
                                         << ") and (" << h[i].first << ", " << h[i].second << ")";
  }
  if (TermR >= 40) {
    bool gaps = false;
    const std::vector<Point> old = FortyOneAngleOutline<E>(TermH, TermR, TermD);
    for (std::size_t i = inner ? 2 : 1; i < old.size(); ++i) gaps |= !Touch(old[i - (inner ? 2 : 1)], old[i]);
    EXPECT_TRUE(gaps);
  }

  FieldGrid g = *AllocateFieldGrid(100, 120);
  RasterizeElectrodes<E>(g, c);
  const std::set<Point> inside = FreeRegion(g, {cx + int64_t(TermR / 2), int64_t(TermH) + int64_t(TermR / 2)});
  EXPECT_EQ(inside.count({99, 119}), 0u) << inside.size() << " free points reached";
}
TYPED_TEST(RasterizeTerminalsByEdition, WideOutlinesAreClosed) {
  for (const float TermR : {13.0f, 40.0f}) {
    ExpectClosedOutline<TypeParam>(TermR, 0);           // a sphere
    ExpectClosedOutline<TypeParam>(TermR, 2 * TermR);  // a toroid, both halves
  }
}

// The Gauss circle of g0 10 above a primary at 5 (centre 15.5, radius 9.5),
// 3140 angles from -1.57 to 1.57.  In the classic edition one xr, stored as a
// float, is exactly 9.5 and rounds to the even column 10.
template <class E>
std::vector<Point> GaussMarks(float g0, float y_zero) {
  std::vector<Point> marks;
  TraceGaussCircle<E>({g0, y_zero}, [&](int64_t i, int64_t j) { marks.emplace_back(i, j); });
  return marks;
}
TEST(MarkGaussCircle, MarksByEdition) {
  // g0 10 above a primary at 5: the centre at 15.5.
  const auto standard = GaussMarks<StandardEdition>(10, 15.5f);
  const auto classic = GaussMarks<ClassicEdition>(10, 15.5f);
  EXPECT_EQ(standard.size(), 3140u);
  EXPECT_EQ(classic.size(), 3140u);
  const auto s = AsSet(standard), c = AsSet(classic);
  EXPECT_EQ(s.size(), 38u);
  EXPECT_EQ(c.size(), 39u);
  for (const auto* marks : {&s, &c}) {
    for (int64_t y = 6; y <= 25; ++y) EXPECT_EQ(marks->count({0, y}), 0u + (y == 6 || y == 25)) << y;
    for (const auto& [x, y] : *marks) {
      EXPECT_GE(y, 6);
      EXPECT_LE(y, 25);
    }
  }
  int64_t max_x_standard = 0;
  for (const auto& pt : s) max_x_standard = std::max(max_x_standard, pt.first);
  EXPECT_EQ(max_x_standard, 9);
  EXPECT_EQ(c.count({10, 16}), 1u);
  std::set<Point> extra;
  std::set_difference(c.begin(), c.end(), s.begin(), s.end(), std::inserter(extra, extra.end()));
  EXPECT_EQ(extra, (std::set<Point>{{10, 16}}));
}

// The marker overwrites the mask, 1 included, and leaves the potential: a
// secondary point under the circle becomes free at its profile value.
template <class E>
void ExpectMarkOverSecondary() {
  CoilParametersT<E> c;
  c.SecD = 10, c.SecB = 2, c.SecL = 30, c.TermV = 1, c.TermH = c.TermH2 = 32, c.PriH = c.PriH1 = 5;
  auto g = AllocateFieldGrid(30, 40);
  ASSERT_TRUE(g);
  RasterizeElectrodes<E>(*g, c);
  const FieldGrid before = *g;
  MarkGaussCircle<E>(*g, {10, 15.5f}, GroundedCellsOf(c));
  const auto marks = AsSet(GaussMarks<E>(10, 15.5f));
  int crossings = 0;
  for (int x = 0; x < g->xsize; ++x) {
    for (int y = 0; y < g->ysize; ++y) {
      EXPECT_EQ(g->A(x, y), before.A(x, y));
      if (marks.count({x, y})) {
        EXPECT_EQ(g->P(x, y), -1) << x << "," << y;
        if (x == 5 && before.P(x, y) == 1 && before.A(x, y) > 0) ++crossings;
      } else {
        EXPECT_EQ(g->P(x, y), before.P(x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_GE(crossings, 2) << "the circle crosses the secondary column below and above its centre";
}
template <class E>
class MarkGaussCircleByEdition : public ::testing::Test {};
TYPED_TEST_SUITE(MarkGaussCircleByEdition, testing::BothEditions);

TYPED_TEST(MarkGaussCircleByEdition, MarkOverTheSecondaryFreesIt) { ExpectMarkOverSecondary<TypeParam>(); }

}  // namespace
}  // namespace coilfreq
