#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "evaluation/evaluate_pass.h"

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
  EXPECT_TRUE(StandardEdition::Settled(down.Erp));
  EXPECT_FALSE(StandardEdition::Settled(s.Erp));
  const PassFigures cdown = EvaluatePass<ClassicEdition>(1.99e-11, Coil50mH<ClassicEdition>(), 2e-11f);
  EXPECT_NEAR(cdown.Erp, -0.5, 1e-5);
  EXPECT_TRUE(ClassicEdition::Settled(cdown.Erp));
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

// The stop rule's threshold: 0.0001 % in double (standard) or as a float
// (classic).  The float nearest 0.0001 lies just below the double 0.0001, so
// a change of exactly that float ends a standard run but not a classic one.
TEST(EvaluatePass, SettledBelowOneTenThousandthPercent) {
  EXPECT_TRUE(StandardEdition::Settled(0.0000999f));
  EXPECT_TRUE(StandardEdition::Settled(0.0001f));
  EXPECT_FALSE(StandardEdition::Settled(0.00010001f));
  EXPECT_FALSE(ClassicEdition::Settled(0.0001f));
  EXPECT_TRUE(ClassicEdition::Settled(0.0000999f));
}

}  // namespace
}  // namespace coilfreq

namespace coilfreq {
namespace {

// The first pass is measured against the starting value, not a pass: on a
// fine grid its capacitance can lie below that value, and its "change" of
// about -100 % must not end the run.  From the second pass on the signed
// change decides: 0, negative, or below 0.0001 % ends it.
TEST(RunSettled, FirstPassNeverEndsTheRun) {
  RunState<StandardEdition> s;
  s.passes = 1;
  for (const float Erp : {-98.96f, 0.0f, 0.00005f, 1999900.0f}) {
    s.Erp = Erp;
    EXPECT_FALSE(RunSettled(s)) << Erp;
  }
  s.passes = 2;
  for (const float Erp : {-98.96f, -0.5f, 0.0f, 0.00005f}) {
    s.Erp = Erp;
    EXPECT_TRUE(RunSettled(s)) << Erp;
  }
  for (const float Erp : {0.0002f, 0.5f}) {
    s.Erp = Erp;
    EXPECT_FALSE(RunSettled(s)) << Erp;
  }
}

}  // namespace
}  // namespace coilfreq
