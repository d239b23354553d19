#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluation/gauss_charge.h"
#include "tests/editions.h"

namespace coilfreq {
namespace {

template <class E>
struct Sample {
  typename E::GaussReal CircFac, xr1, yr1, xr2, yr2;
};
template <class E>
std::vector<Sample<E>> Samples(float g0, float y_zero) {
  std::vector<Sample<E>> out;
  ForEachGaussSample<E>(g0, y_zero, [&](auto CircFac, auto xr1, auto yr1, auto xr2, auto yr2) {
    out.push_back({CircFac, xr1, yr1, xr2, yr2});
  });
  return out;
}

// A sample as pinned below: the zone's weight sin(t + h) - sin(t - h), then
// the inner and the outer shell point (radius, height), half a cell inside and
// outside the sphere, each rounded to the edition's width.
struct PinnedSample {
  double CircFac, xr1, yr1, xr2, yr2;
};
template <class E>
void ExpectSample(const Sample<E>& got, const PinnedSample& want, const char* which) {
  using R = typename E::GaussReal;
  EXPECT_EQ(got.CircFac, R(want.CircFac)) << which;
  EXPECT_EQ(got.xr1, R(want.xr1)) << which;
  EXPECT_EQ(got.yr1, R(want.yr1)) << which;
  EXPECT_EQ(got.xr2, R(want.xr2)) << which;
  EXPECT_EQ(got.yr2, R(want.yr2)) << which;
}

// The angle held as a float and rounded after every step makes the steps a
// little longer than nominal: 31414 angles from -1.5708 to 1.5707966 in the
// standard edition, 3140 from -1.57 to 1.5690345 in the classic edition; the
// zone weights add up to just under 2, the whole sphere.
TEST(ForEachGaussSample, AnglesByEdition) {
  const float g0 = 30, y_zero = 50.5f;
  const auto standard = Samples<StandardEdition>(g0, y_zero);
  const auto classic = Samples<ClassicEdition>(g0, y_zero);
  ASSERT_EQ(standard.size(), 31414u);
  ASSERT_EQ(classic.size(), 3140u);
  // At -1.5708f and 1.5707966f (h = 5e-05), and at -1.57f and 1.5690345f (h = 0.0005f).
  ExpectSample(standard.front(),
               {-3.6199898634237115e-10, -0.00010678970725726311, 21.000000000193289, -0.0001104096973337805,
                20.000000000199844},
               "standard first");
  ExpectSample(standard.back(),
               {-2.8213098524076941e-11, -8.3228340885509256e-06, 79.999999999998835, -8.6049640576543458e-06,
                80.999999999998792},
               "standard last");
  ExpectSample(classic.front(), {7.96274264e-07f, 0.0234900899f, 21.0000095f, 0.0242863651f, 20.0000095f},
               "classic first");
  ExpectSample(classic.back(), {1.7618687e-06f, 0.0519751273f, 79.9999542f, 0.0537369959f, 80.9999542f},
               "classic last");

  // Both standard end angles lie just beyond +-pi/2: a tiny negative radius
  // and a tiny negative weight.
  for (const auto* s : {&standard.front(), &standard.back()}) {
    EXPECT_LT(s->xr1, 0);
    EXPECT_LT(s->CircFac, 0);
    EXPECT_GT(s->CircFac, -1e-9);
  }
  double sum = 0;
  for (const auto& s : standard) sum += s.CircFac;
  EXPECT_LT(sum, 2.0);
  EXPECT_GT(sum, 1.999);
  sum = 0;
  for (const auto& s : classic) sum += s.CircFac;
  EXPECT_LT(sum, 2.0);
  EXPECT_GT(sum, 1.99);
}

// g0 30 above a primary at 20 (centre 50.5): the samples read rows 20 to 81
// and columns 0 to 31.
TEST(GaussSampleBounds, RowsAndColumnsRead) {
  for (const NodeBounds b : {GaussSampleBounds<StandardEdition>(30, 50.5f), GaussSampleBounds<ClassicEdition>(30, 50.5f)}) {
    EXPECT_EQ(b.min_i, 0);
    EXPECT_EQ(b.max_i, 31);
    EXPECT_EQ(b.min_j, 20);
    EXPECT_EQ(b.max_j, 81);
  }
}

// A room that holds g0 10 above a primary at 5 (centre 15.5).
template <class E>
CoilParametersT<E> Room() {
  CoilParametersT<E> c;
  c.Wall = 20, c.Ceil = 30, c.PriH = 5, c.AcF = 1, c.Mult = E::kUnitsFactor[5];  // metres
  return c;
}

template <class E>
void ExpectZeroGridNoCharge() {
  const auto c = Room<E>();
  auto g = AllocateFieldGrid(c.Wall, c.Ceil);
  ASSERT_TRUE(g);
  GaussSphere s;
  s.g0 = 10;
  s.y_zero = 15.5f;
  EXPECT_EQ(GaussCharge<E>(*g, c, s), 0);
}
template <class E>
class GaussChargeByEdition : public ::testing::Test {};
TYPED_TEST_SUITE(GaussChargeByEdition, testing::BothEditions);

TYPED_TEST(GaussChargeByEdition, ZeroGridHasNoCharge) { ExpectZeroGridNoCharge<TypeParam>(); }

// Every node at k times its distance from the centre: PotentialAt gives k
// times the point's own distance, each sample's drop across the shell is -k,
// and the charge is that of a drop of -k over the whole sphere: negative.
template <class E>
void ExpectLinearPotential(double tolerance) {
  using R = typename E::GaussReal;
  const double k = 3;
  const float g0 = 10, y_zero = 15.5f;
  const auto c = Room<E>();
  auto g = AllocateFieldGrid(c.Wall, c.Ceil);
  ASSERT_TRUE(g);
  for (int x = 0; x < g->xsize; ++x)
    for (int y = 0; y < g->ysize; ++y) g->A(x, y) = float(k * std::hypot(double(x), y - double(y_zero)));

  double weights = 0;
  int checked = 0;
  ForEachGaussSample<E>(g0, y_zero, [&](R CircFac, R xr1, R yr1, R xr2, R yr2) {
    weights += double(CircFac);
    if (xr1 < 0) return;  // the two end samples look up column 0 for radius -1
    const double d1 = std::hypot(double(xr1), double(yr1) - double(y_zero));
    const double vs1 = PotentialAt<E>(*g, xr1, yr1, y_zero);
    const double vs2 = PotentialAt<E>(*g, xr2, yr2, y_zero);
    EXPECT_NEAR(vs1, k * d1, k * d1 * tolerance);
    EXPECT_NEAR(vs1 - vs2, -k, k * 20 * tolerance);
    ++checked;
  });
  EXPECT_GT(checked, 3000);
  GaussSphere s;
  s.g0 = g0;
  s.y_zero = y_zero;
  // With one cell a metre the charge is eps0 * 6.5797362674 * g0^2 * (-k * weights).
  const double expected = 8.854187818e-12 * 6.5797362674 * (-k * weights) * g0 * g0;
  const double Qt = GaussCharge<E>(*g, c, s);
  EXPECT_LT(Qt, 0);
  EXPECT_NEAR(Qt, expected, std::fabs(expected) * 20 * tolerance);
}
TYPED_TEST(GaussChargeByEdition, LinearPotentialGivesDropMinusK) {
  ExpectLinearPotential<TypeParam>(testing::PerEdition<TypeParam>(1e-6, 1e-5));
}

// Just beyond the axis (a tiny negative radius) the look-up truncates to
// column 0 for both columns while the distances floor to -1 and 0.
TEST(PotentialAt, TinyNegativeRadiusReadsColumnZero) {
  auto g = AllocateFieldGrid(4, 20);
  ASSERT_TRUE(g);
  for (int y = 0; y < g->ysize; ++y) g->A(0, y) = 1, g->A(1, y) = 100;
  const double xr = -2e-9, yr = 6.25, y_zero = 15.5;
  const double Dr1 = std::sqrt(1.0 + 9.5 * 9.5), Dr2 = 9.5, Dr3 = std::sqrt(1.0 + 8.5 * 8.5), Dr4 = 8.5;
  const double Qtt = (1 / Dr1 + 1 / Dr2 + 1 / Dr3 + 1 / Dr4) / 4;
  const double expected = std::sqrt(xr * xr + (yr - y_zero) * (yr - y_zero)) * Qtt;
  EXPECT_DOUBLE_EQ(PotentialAt<StandardEdition>(*g, xr, yr, float(y_zero)), expected);
}

}  // namespace
}  // namespace coilfreq
