#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "evaluation/evaluate_pass.h"
#include "tests/editions.h"

namespace coilfreq {
namespace {

// v to seven significant digits, as the classic edition's figures show it.
std::string Seven(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.7g", v);
  return text;
}

template <class E>
CoilParametersT<E> Coil50mH() {
  CoilParametersT<E> c;
  c.TermV = 1;
  c.SecInd = 50.0f / 1000.0f;  // 50 mH entered
  return c;
}

// The run's starting values and the two editions' pi, to the bit.
TEST(EvaluatePass, StartingValuesAndPi) {
  const RunState<StandardEdition> s;
  const RunState<ClassicEdition> c;
  EXPECT_EQ(double(s.Cap1), 1.0000000036274937e-15);
  EXPECT_EQ(double(c.Cap1), 9.9999998245167e-15);
  EXPECT_EQ(s.Erp, 100.0f);
  EXPECT_EQ(c.Erp, 100.0f);
  EXPECT_EQ(s.Cf1, 0.0f);
  EXPECT_EQ(double(StandardEdition::kPi), 3.1415927410125732);
  EXPECT_EQ(double(ClassicEdition::kPi), 3.1415929794311523);
}

// 2e-11 C at 1 V: 20 pF, and with 50 mH 159154.94 Hz (standard pi as a float)
// or 159154.92 Hz (classic 3.141593).  Against the starting Cap1 the first
// change is 1999900 % (1e-15 F) or 199900 % (1e-14 F).
TEST(EvaluatePass, FirstPassOf20pF) {
  const PassFigures s = EvaluatePass<StandardEdition>(2e-11, Coil50mH<StandardEdition>(), RunState<StandardEdition>().Cap1);
  const PassFigures c = EvaluatePass<ClassicEdition>(2e-11, Coil50mH<ClassicEdition>(), RunState<ClassicEdition>().Cap1);
  EXPECT_EQ(s.Cap, 2e-11f);
  EXPECT_EQ(c.Cap, 2e-11f);
  EXPECT_EQ(s.Fo, 159154.94f);
  EXPECT_EQ(c.Fo, 159154.92f);
  EXPECT_NE(s.Fo, c.Fo);
  EXPECT_EQ(s.Erp, 1999900.0f);
  EXPECT_EQ(c.Erp, 199900.0f);
  EXPECT_EQ(Seven(float(double(c.Cap) * double(1e12f))), "20");
  EXPECT_EQ(Seven(c.Fo), "159154.9");
}

// The next pass at 20.1 pF: a change of about 0.5 % (0.499999 in float
// arithmetic), 158758.53 Hz; 19.9 pF after 20 pF: about -0.5 %.
TEST(EvaluatePass, NextPassChangeAndFrequency) {
  const PassFigures s = EvaluatePass<StandardEdition>(2.01e-11, Coil50mH<StandardEdition>(), 2e-11f);
  const PassFigures c = EvaluatePass<ClassicEdition>(2.01e-11, Coil50mH<ClassicEdition>(), 2e-11f);
  EXPECT_EQ(s.Cap, 2.01e-11f);
  EXPECT_NEAR(s.Erp, 0.499999, 5e-7);
  EXPECT_NEAR(s.Fo, 158758.53, 0.005);
  EXPECT_EQ(Seven(float(double(c.Cap) * double(1e12f))), "20.1");
  EXPECT_EQ(Seven(c.Erp), "0.4999993");
  EXPECT_EQ(Seven(c.Fo), "158758.5");

  const PassFigures down = EvaluatePass<StandardEdition>(1.99e-11, Coil50mH<StandardEdition>(), 2e-11f);
  EXPECT_NEAR(down.Erp, -0.5, 1e-5);
  EXPECT_FALSE(StandardEdition::Settled(down.Erp));
  EXPECT_FALSE(StandardEdition::Settled(s.Erp));
  const PassFigures cdown = EvaluatePass<ClassicEdition>(1.99e-11, Coil50mH<ClassicEdition>(), 2e-11f);
  EXPECT_NEAR(cdown.Erp, -0.5, 1e-5);
  EXPECT_FALSE(ClassicEdition::Settled(cdown.Erp));
}

// A negative capacitance has no resonant frequency: Fo is 0, the rest is
// reported as it is.
TEST(EvaluatePass, NegativeCapacitanceGivesZeroFrequency) {
  const PassFigures s = EvaluatePass<StandardEdition>(-2e-11, Coil50mH<StandardEdition>(), 2e-11f);
  EXPECT_EQ(s.Cap, -2e-11f);
  EXPECT_EQ(s.Fo, 0.0f);
  EXPECT_NEAR(s.Erp, -200.0, 1e-4);
  const PassFigures c = EvaluatePass<ClassicEdition>(-2e-11, Coil50mH<ClassicEdition>(), 2e-11f);
  EXPECT_EQ(c.Fo, 0.0f);
}

// The stop rule's threshold: the change's size below 0.0001 % in double
// (standard) or as a float (classic).  The float nearest 0.0001 lies just
// below the double 0.0001, so a change of exactly that float ends a standard
// run but not a classic one.  A fall counts like a rise of the same size:
// the rows marked "was" ended the run under the signed rule and go on now.
TEST(EvaluatePass, SettledWhenTheChangeIsBelowOneTenThousandthPercentInSize) {
  struct Case {
    float Erp;
    bool standard, classic;
    const char* was;
  };
  const Case cases[] = {
      {0.0f, true, true, ""},
      {-0.0f, true, true, ""},
      {0.00005f, true, true, ""},
      {0.0000999f, true, true, ""},
      {0.0001f, true, false, ""},
      {0.00010001f, false, false, ""},
      {0.0002f, false, false, ""},
      {0.5f, false, false, ""},
      {-0.00005f, true, true, ""},
      {-0.0000999f, true, true, ""},
      {-0.0001f, true, false, "was settled in the classic edition too"},
      {-0.00010001f, false, false, "was settled"},
      {-0.0002f, false, false, "was settled"},
      {-0.0128f, false, false, "was settled"},
      {-4.45f, false, false, "was settled"},
      {-98.96f, false, false, "was settled"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(StandardEdition::Settled(k.Erp), k.standard) << k.Erp << " " << k.was;
    EXPECT_EQ(ClassicEdition::Settled(k.Erp), k.classic) << k.Erp << " " << k.was;
  }
}

}  // namespace
}  // namespace coilfreq

namespace coilfreq {
namespace {

// The first pass is measured against the starting value, not a pass: on a
// fine grid its capacitance can lie below that value, and its "change" of
// about -100 % must not end the run, nor may a tiny one.  From the second
// pass on the change's size decides: 0 or below 0.0001 % ends it, a fall
// larger than that goes on.
template <class E>
void ExpectStopRule() {
  struct Case {
    int32_t passes;
    float Erp;
    bool settled;
  };
  const Case cases[] = {
      {1, -98.96f, false}, {1, 0.0f, false},     {1, 0.00005f, false}, {1, 1999900.0f, false},
      {2, 0.0f, true},     {2, 0.00005f, true},  {2, -0.00005f, true}, {7, 0.0f, true},
      {2, 0.0002f, false}, {2, 0.5f, false},     {2, -0.0002f, false}, {2, -0.5f, false},
      {2, -4.45f, false},  {2, -98.96f, false},  {9, -0.0128f, false},
  };
  for (const Case& k : cases) {
    RunState<E> s;
    s.passes = k.passes;
    s.Erp = k.Erp;
    EXPECT_EQ(RunSettled(s), k.settled) << "pass " << k.passes << ", change " << k.Erp;
  }
}
template <class E>
class RunSettledByEdition : public ::testing::Test {};
TYPED_TEST_SUITE(RunSettledByEdition, testing::BothEditions);

TYPED_TEST(RunSettledByEdition, TheFirstPassNeverEndsTheRunAndAFallGoesOn) { ExpectStopRule<TypeParam>(); }

}  // namespace
}  // namespace coilfreq
