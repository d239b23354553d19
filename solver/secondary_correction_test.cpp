#include <gtest/gtest.h>

#include <string>

#include "solver/secondary_correction.h"
#include "tests/editions.h"

namespace coilfreq {
namespace {

// A secondary of radius 5 (column 5) from row 2 to row 8 in a room of 8 x 12
// cells, its inner neighbours at `inner`, its outer ones at outer(y), the
// column itself at an arbitrary assumed profile.
template <class E>
struct Coil {
  CoilParametersT<E> c;
  FieldGrid g;
  Coil(float TermV, float inner, float (*outer)(int y)) {
    c.SecD = 10, c.SecB = 2, c.SecL = 6, c.TermV = TermV, c.Wall = 8, c.Ceil = 12;
    g = *AllocateFieldGrid(8, 12);
    for (int y = 0; y < g.ysize; ++y) {
      for (int x = 0; x < g.xsize; ++x) g.A(x, y) = 0.01f * float(x + 100 * y);
      g.A(4, y) = inner;
      g.A(6, y) = outer(y);
    }
    for (int y = 2; y <= 8; ++y) g.A(5, y) = 0.1f * float(y), g.P(5, y) = 1;
    g.P(5, 4) = -1;  // a Gauss circle mark: the correction writes it all the same
  }
};

template <class E>
int Correct(Coil<E>& k, RunState<E>& s) {
  int announced = 0;
  CorrectSecondaryVoltage(k.g, k.c, s, [&] { ++announced; });
  return announced;
}

// Inner neighbours 0, outer 2, TermV 10: every surface cell averages to 1,
// the factor is 10 and every cell ends at 10.  Nothing else changes.
template <class E>
void ExpectFlatNeighbours() {
  Coil<E> k(10, 0, [](int) { return 2.0f; });
  const FieldGrid before = k.g;
  RunState<E> s;
  s.Erp = 0.8f;
  s.passes = 2;
  EXPECT_EQ(Correct(k, s), 1);
  EXPECT_EQ(s.Cf1, 10.0f);
  for (int x = 0; x < k.g.xsize; ++x) {
    for (int y = 0; y < k.g.ysize; ++y) {
      if (x == 5 && y >= 2 && y <= 8) {
        EXPECT_EQ(k.g.A(x, y), 10.0f) << y;
      } else {
        EXPECT_EQ(k.g.A(x, y), before.A(x, y)) << x << "," << y;
      }
      EXPECT_EQ(k.g.P(x, y), before.P(x, y));
    }
  }
}
template <class E>
class CorrectSecondaryVoltageByEdition : public ::testing::Test {};
TYPED_TEST_SUITE(CorrectSecondaryVoltageByEdition, testing::BothEditions);

TYPED_TEST(CorrectSecondaryVoltageByEdition, FlatNeighboursEndAtTermV) { ExpectFlatNeighbours<TypeParam>(); }

// A profile that is not flat: the factor comes from the averaged top cell and
// every averaged cell is scaled by it, each result stored as a float.
template <class E>
void ExpectScaledProfile() {
  Coil<E> k(1, 0.5f, [](int y) { return float(y) * 0.3f; });
  RunState<E> s;
  s.Erp = 1;  // at most 1 %: due
  s.passes = 5;
  EXPECT_EQ(Correct(k, s), 1);
  const float top = float((double(8 * 0.3f) + 0.5) / 2.0);
  const float Cf1 = float(1.0 / double(top));
  EXPECT_EQ(s.Cf1, Cf1);
  for (int y = 2; y <= 8; ++y) {
    const float mean = float((double(float(y) * 0.3f) + 0.5) / 2.0);
    EXPECT_EQ(k.g.A(5, y), float(double(Cf1) * double(mean))) << y;
  }
}
TYPED_TEST(CorrectSecondaryVoltageByEdition, ScalesTheAveragedProfile) { ExpectScaledProfile<TypeParam>(); }

// The trigger: not on the first pass (Erp starts at 100), once when the last
// change was at most 1 %, and never again once it has run.
template <class E>
void ExpectTrigger() {
  auto outer = [](int) { return 2.0f; };
  {
    Coil<E> k(10, 0, outer);
    const FieldGrid before = k.g;
    RunState<E> s;  // the first pass
    EXPECT_EQ(Correct(k, s), 0);
    EXPECT_EQ(k.g.a, before.a);
    EXPECT_EQ(s.Cf1, 0.0f);
  }
  for (const float Erp : {1.0000001f, 5.0f, 1999900.0f}) {
    Coil<E> k(10, 0, outer);
    RunState<E> s;
    s.Erp = Erp;
    EXPECT_EQ(Correct(k, s), 0) << Erp;
  }
  {
    // A first pass below the starting capacitance shows a change of about
    // -100 %: that is no change against a pass, and nothing is corrected.
    Coil<E> k(10, 0, outer);
    RunState<E> s;
    s.Erp = -98.96f;
    s.passes = 1;
    EXPECT_EQ(Correct(k, s), 0);
  }
  Coil<E> k(10, 0, outer);
  RunState<E> s;
  s.Erp = 0.8f;
  s.passes = 2;
  EXPECT_EQ(Correct(k, s), 1);
  const FieldGrid corrected = k.g;
  k.g.A(6, 8) = 7;  // a later field that would give another profile
  s.Erp = 0.5f;
  EXPECT_EQ(Correct(k, s), 0);
  s.Erp = -0.3f;
  EXPECT_EQ(Correct(k, s), 0);
  EXPECT_EQ(k.g.A(5, 8), corrected.A(5, 8));
  EXPECT_EQ(s.Cf1, 10.0f);
}
TYPED_TEST(CorrectSecondaryVoltageByEdition, RunsOnceWhenTheChangeIsAtMostOnePercent) {
  ExpectTrigger<TypeParam>();
  EXPECT_EQ(std::string(kSecondaryVoltageCorrection), " Secondary Voltage Correction");
}

// When the correction is due at the start of a pass: not yet run, the pass
// before was not the first, and its change at most 1 % in size.  A fall used
// to end the run before this was asked; now a fall of up to 1 % triggers the
// correction like a rise, and a steeper fall (the field still moving) waits.
template <class E>
void ExpectDueRule() {
  struct Case {
    int32_t passes;  // passes done before this one
    float Erp, Cf1;
    bool due;
  };
  const Case cases[] = {
      {0, 100.0f, 0, false},      // the first pass: Erp at its start
      {1, 0.5f, 0, false},        // after the first pass
      {1, -98.96f, 0, false},
      {2, 1999900.0f, 0, false},
      {2, 5.0f, 0, false},
      {2, 1.0000001f, 0, false},
      {2, 1.0f, 0, true},
      {2, 0.8f, 0, true},
      {3, 0.00005f, 0, true},
      {3, 0.0f, 0, true},
      {3, -0.5f, 0, true},
      {3, -1.0f, 0, true},
      {3, -1.0000001f, 0, false},  // a steep fall: the field is still moving
      {3, -4.45f, 0, false},
      {4, 0.8f, 10, false},        // it has run already
      {4, -0.3f, 10, false},
  };
  for (const Case& k : cases) {
    Coil<E> c(10, 0, [](int) { return 2.0f; });
    RunState<E> s;
    s.passes = k.passes, s.Erp = k.Erp, s.Cf1 = k.Cf1;
    EXPECT_EQ(Correct(c, s), k.due ? 1 : 0) << "after pass " << k.passes << ", change " << k.Erp;
  }
}
TYPED_TEST(CorrectSecondaryVoltageByEdition, DueAfterAChangeOfAtMostOnePercentInSize) { ExpectDueRule<TypeParam>(); }

}  // namespace
}  // namespace coilfreq
