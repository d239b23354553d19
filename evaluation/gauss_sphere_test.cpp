#include <gtest/gtest.h>

#include "evaluation/gauss_sphere.h"
#include "tests/editions.h"

namespace coilfreq {
namespace {

struct SphereCase {
  const char* what;
  float TermH, TermR, TermD, TermH2, TermR2, TermD2, SecB, Ceil, PriH;
  float Htot, g0, y_zero;
};

// Both editions place the sphere by the same rule: Htot the higher terminal's
// top (centre + radius + half the centre diameter), g0 the quarter-sum of the
// two heights above the secondary's base, rounded half up.
const SphereCase kCases[] = {
    {"Htot 60, SecB 20, Ceil 100", 60, 0, 0, 60, 0, 0, 20, 100, 20, 60, 30, 50.5f},
    {"quarter-sum exactly 30.5", 62, 0, 0, 62, 0, 0, 0, 60, 0, 62, 31, 31.5f},
    {"quarter-sum 30.49", 60, 1.96f, 0, 60, 0, 0, 0, 60, 0, 61.96f, 30, 30.5f},
    {"toroid TermH 50, TermR 3, TermD 20", 50, 3, 20, 50, 0, 0, 10, 100, 10, 63, 36, 46.5f},
    {"lower second terminal", 60, 2, 0, 55, 3, 0, 20, 100, 20, 62, 31, 51.5f},
    {"higher second terminal", 60, 2, 0, 70, 2, 4, 20, 100, 20, 74, 34, 54.5f},
    {"bare, sizes 0: the winding's top", 40, 0, 0, 40, 0, 0, 10, 90, 12, 40, 28, 40.5f},
};

template <class E>
void ExpectPlacement(const SphereCase& k) {
  CoilParametersT<E> c;
  c.TermH = k.TermH, c.TermR = k.TermR, c.TermD = k.TermD;
  c.TermH2 = k.TermH2, c.TermR2 = k.TermR2, c.TermD2 = k.TermD2;
  c.SecB = k.SecB, c.Ceil = k.Ceil, c.PriH = k.PriH;
  const GaussSphere s = PlaceGaussSphere(c);
  EXPECT_EQ(s.Htot, k.Htot) << k.what;
  EXPECT_EQ(s.g0, k.g0) << k.what;
  EXPECT_EQ(s.y_zero, k.y_zero) << k.what;
}

template <class E>
class PlaceGaussSphereByEdition : public ::testing::Test {};
TYPED_TEST_SUITE(PlaceGaussSphereByEdition, testing::BothEditions);

TYPED_TEST(PlaceGaussSphereByEdition, HeightRadiusAndCentre) {
  for (const auto& k : kCases) ExpectPlacement<TypeParam>(k);
}

}  // namespace
}  // namespace coilfreq
