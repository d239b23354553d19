#include "evaluation/coil_charge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/conversion.h"
#include "evaluation/gauss_charge.h"
#include "evaluation/gauss_sphere.h"
#include "grid/rasterize.h"
#include "solver/multigrid.h"
#include "tests/typical_coil.h"

// Capacitors whose capacitance is known exactly, solved to the grid's own
// fixed point and counted on their held points: the electrostatic figure
// against the truth as the grid is refined, and the Gauss sphere's figure
// against the electrostatic one.  Each test prints its figures, one line a
// grid, for the README's table (run coilfreq_evaluation_tests with
// --gtest_filter='CoilChargeExact*').

namespace coilfreq {
namespace {

using E = StandardEdition;
constexpr double kPi = 3.141592653589793;

// A record whose cell is one metre (metres as the unit, one cell a unit),
// at one volt.
CoilParameters MetreCells() {
  CoilParameters c;
  c.Mult = UnitsFactor<E>(5);
  c.AcF = 1;
  c.TermV = 1;
  return c;
}

ConvergedField SolvedField(const FieldGrid& g, int Wall, int Ceil) {
  ConvergedField f = WidenField(g);
  const SolveOutcome o = SolveFixedPoint(g, f, Wall, Ceil, 1e-12, 1);
  EXPECT_TRUE(o.converged) << "relative residual " << o.relative_residual;
  return f;
}

double Percent(double x, double truth) { return 100.0 * (x / truth - 1.0); }

// ---- concentric spheres
//
// An inner sphere of radius a inside a grounded one of radius b, both
// centred on the axis half a cell between two rows, as the Gauss sphere is:
// C = 4 pi eps0 a b / (b - a).  Every point of the room within a of the
// centre is held, and every point at b or beyond.  Drawn as the calculator
// draws electrodes, the held points are at 1 V and 0; held at the exact
// potential of their own radius, V(r) = (1/r - 1/b) / (1/a - 1/b) (above 1
// inside, below 0 outside), the exact field is that potential everywhere and
// no staircase is left, only the stencil's own error.  A grounded point
// (a strike rail's ring) can be put level with the centre.
enum class Held { AsDrawn, AtExactPotential };

struct Spheres {
  FieldGrid g;
  int Wall = 0, Ceil = 0;
  float y_zero = 0;
  double a = 0;
};

Spheres MakeSpheres(double a, double b, Held held, int64_t rail_x = -1) {
  Spheres s;
  s.a = a;
  s.Wall = int(std::ceil(b)) + 2;
  s.Ceil = 2 * int(std::ceil(b)) + 5;  // odd: the centre falls between two rows
  s.y_zero = float(s.Ceil) / 2.0f;
  s.g = *AllocateFieldGrid(float(s.Wall), float(s.Ceil));
  for (int64_t y = 0; y <= s.Ceil; ++y)
    for (int64_t x = 0; x <= s.Wall; ++x) {
      const double r = std::hypot(double(x), double(y) - double(s.y_zero));
      if (r > a && r < b) continue;
      s.g.P(x, y) = 1;
      s.g.A(x, y) = held == Held::AsDrawn ? (r <= a ? 1.0f : 0.0f) : float((1 / r - 1 / b) / (1 / a - 1 / b));
    }
  if (rail_x >= 0) {
    const int64_t rail_y = int64_t(std::floor(s.y_zero));
    s.g.P(rail_x, rail_y) = 1;
    s.g.A(rail_x, rail_y) = 0;
  }
  return s;
}

double ExactSpheres(double a, double b) { return 4 * kPi * kPermittivity * a * b / (b - a); }

// The inner sphere's capacitance (farads): counted on its own held points,
// and the shell's figure of a Gauss sphere of radius g0 round the centre.
struct SphereFigures {
  double electrostatic = 0, shell = 0;
};
SphereFigures SolveSpheres(const Spheres& s, float g0) {
  const ConvergedField f = SolvedField(s.g, s.Wall, s.Ceil);
  const CoilParameters c = MetreCells();
  const double flux = CoilFlux(s.g, f, s.Wall, s.Ceil, [&](int64_t x, int64_t y) {
    return std::hypot(double(x), double(y) - double(s.y_zero)) <= s.a;
  });
  return {CoilChargeFromFlux(flux, c) / double(c.TermV),
          GaussCharge<E>(f, c, GaussSphere{0, g0, s.y_zero}) / double(c.TermV)};
}

// b = 2a, the Gauss sphere midway (1.5a): a in cells at three grids.
constexpr double kSphereRadii[] = {8, 16, 32};

// Drawn by whole cells, each electrode's outline is a staircase of held
// points up to a cell inside the inner sphere (and outside the outer one),
// on average half a cell, and the field sees a smaller inner sphere in a
// larger outer one: the figure lies between C(a - 1/2, b + 1/2) and C(a, b)
// and its error falls as 1/a.
TEST(CoilChargeExact, SpheresDrawnByCellsApproachTheTruthAtFirstOrder) {
  double previous = 0;
  for (const double a : kSphereRadii) {
    const double b = 2 * a;
    const SphereFigures fig = SolveSpheres(MakeSpheres(a, b, Held::AsDrawn), float(1.5 * a));
    const double exact = ExactSpheres(a, b);
    std::printf("spheres as drawn, a=%2.0f b=%2.0f: exact %.5f pF, electrostatic %.5f (%+.3f %%), shell %.5f, "
                "shell/(pi/3) %.5f (%+.3f %%)\n",
                a, b, exact * 1e12, fig.electrostatic * 1e12, Percent(fig.electrostatic, exact), fig.shell * 1e12,
                fig.shell / (kPi / 3) * 1e12, Percent(fig.shell / (kPi / 3), exact));
    EXPECT_LT(fig.electrostatic, exact) << "a = " << a;
    EXPECT_GT(fig.electrostatic, ExactSpheres(a - 0.5, b + 0.5)) << "a = " << a;
    const double error = std::fabs(fig.electrostatic / exact - 1);
    if (previous > 0) {
      EXPECT_LT(error, previous * 2 / 3) << "a = " << a;
    }
    previous = error;
  }
}

// Held at the exact potential, the figure's error is the stencil's
// truncation, second order in the cell: a quarter per halving of the cell
// (at least a third asked), under 0.15 / a^2 (0.12 / a^2 at a = 8).
TEST(CoilChargeExact, SpheresHeldAtTheExactPotentialApproachTheTruthAtSecondOrder) {
  double previous = 0;
  for (const double a : kSphereRadii) {
    const double b = 2 * a;
    const SphereFigures fig = SolveSpheres(MakeSpheres(a, b, Held::AtExactPotential), float(1.5 * a));
    const double exact = ExactSpheres(a, b);
    std::printf("spheres held exactly, a=%2.0f b=%2.0f: exact %.5f pF, electrostatic %.5f (%+.4f %%), shell %.5f, "
                "shell/(pi/3) %.5f (%+.3f %%)\n",
                a, b, exact * 1e12, fig.electrostatic * 1e12, Percent(fig.electrostatic, exact), fig.shell * 1e12,
                fig.shell / (kPi / 3) * 1e12, Percent(fig.shell / (kPi / 3), exact));
    const double error = std::fabs(fig.electrostatic / exact - 1);
    EXPECT_LT(error, 0.15 / (a * a)) << "a = " << a;
    if (previous > 0) {
      EXPECT_LT(error, previous / 3) << "a = " << a;
    }
    previous = error;
  }
}

// The shell's factor 2 pi^2 / 3 against Gauss's 2 pi puts its figure pi/3
// above the charge of the same field.  Where the Gauss sphere holds the
// inner sphere and nothing grounded, the shell's figure over pi/3 is the
// electrostatic one within the shell's sampling error: a drop across one
// cell read through a fit of four nodes, off by terms of order 1 / g0^2
// (3 / g0^2 allowed; 1.8 / g0^2 at g0 = 12).  A grounded ring inside the
// sphere takes its induced charge off the shell's figure, not off the
// charge counted on the inner sphere: a quarter and more here.
TEST(CoilChargeExact, ShellOverPiThirdsIsTheElectrostaticFigureUnlessTheSphereHoldsARail) {
  for (const double a : kSphereRadii) {
    const double b = 2 * a, g0 = 1.5 * a;
    const SphereFigures clear = SolveSpheres(MakeSpheres(a, b, Held::AsDrawn), float(g0));
    const double ratio = clear.shell / clear.electrostatic;
    const SphereFigures railed = SolveSpheres(MakeSpheres(a, b, Held::AsDrawn, int64_t(1.25 * a)), float(g0));
    const double railed_ratio = railed.shell / railed.electrostatic;
    std::printf("spheres as drawn, a=%2.0f, Gauss sphere g0=%2.0f: shell / electrostatic / (pi/3) - 1 = %+.3f %%, "
                "with a grounded ring at %2.0f inside it %+.2f %%\n",
                a, g0, 100 * (ratio / (kPi / 3) - 1), double(int64_t(1.25 * a)),
                100 * (railed_ratio / (kPi / 3) - 1));
    EXPECT_NEAR(ratio / (kPi / 3), 1.0, 3 / (g0 * g0)) << "a = " << a;
    EXPECT_LT(railed_ratio / (kPi / 3), 0.85) << "a = " << a;
    // The rail draws charge to the inner sphere: it holds more than without.
    EXPECT_GT(railed.electrostatic, clear.electrostatic) << "a = " << a;
  }
}

// The same on the typical coil as the calculator draws it (array size 200):
// its Gauss sphere holds the coil and nothing grounded, and the two figures
// are pi/3 apart within the shell's sampling (0.02 % here); a strike rail
// 30 inches across at 40 inches, inside the sphere, takes its induced charge
// off the shell's figure (about 30 % below pi/3 times the coil's) while the
// charge counted on the coil rises (15 %: the rail draws it).
TEST(CoilChargeExact, TypicalCoilsFiguresArePiThirdsApartUnlessARailIsInsideTheSphere) {
  struct Case {
    const char* what;
    float StriH, StriD;
    double ratio_low, ratio_high;  // shell / electrostatic / (pi/3)
  };
  const Case cases[] = {{"no rail", 0, 0, 0.998, 1.002}, {"rail at 40 inches", 40, 30, 0.5, 0.8}};
  double clear_electrostatic = 0;
  for (const Case& k : cases) {
    CoilParameters c = testing::TypicalCoil<E>();
    c.StriH = k.StriH;
    c.StriD = k.StriD;
    c = ConvertedCopy(c);
    const GaussSphere sphere = PlaceGaussSphere(c);
    const GroundedCells grounded = GroundedCellsOf(c);
    FieldGrid g = *AllocateFieldGrid(c.Wall, c.Ceil);
    RasterizeElectrodes<E>(g, c);
    MarkGaussCircle<E>(g, {sphere.g0, sphere.y_zero}, grounded);
    const ConvergedField f = SolvedField(g, int(c.Wall), int(c.Ceil));
    const double flux = CoilFlux(g, f, int(c.Wall), int(c.Ceil),
                                 [&](int64_t x, int64_t y) { return !grounded.Contains(x, y); });
    const double electrostatic = CoilChargeFromFlux(flux, c);
    const double ratio = GaussCharge<E>(f, c, sphere) / electrostatic / (kPi / 3);
    std::printf("typical coil, %s: shell / electrostatic / (pi/3) - 1 = %+.3f %%, electrostatic %.5f pF\n", k.what,
                100 * (ratio - 1), electrostatic * 1e12);
    EXPECT_GT(ratio, k.ratio_low) << k.what;
    EXPECT_LT(ratio, k.ratio_high) << k.what;
    if (k.StriD == 0) {
      clear_electrostatic = electrostatic;
    } else {
      EXPECT_GT(electrostatic, clear_electrostatic) << k.what;
    }
  }
}

// ---- coaxial cylinders
//
// An inner cylinder of radius a (the columns from the axis to x = a held at
// 1 V over the room's height) inside the grounded wall at x = b, the floor's
// and ceiling's rows held at the exact profile V(r) = ln(b/r) / ln(b/a): the
// exact field is that profile at every height, and the charge per length
// 2 pi eps0 / ln(b/a) for a length of the Ceil - 1 held rows.  Both radii are
// whole cells, so nothing is rounded to the grid; the stencil's radial links
// sum the resistance sum of 1/(x + 1/2) from a to b - 1, the midpoint rule of
// the integral of dr/r, which falls short of ln(b/a) by (1/a^2 - 1/b^2) / 24
// to leading order: the figure is high by that over ln(b/a), a quarter per
// halving of the cell.  The end rows, held at the exact rather than the
// grid's profile, add a little (up to a tenth more here).
TEST(CoilChargeExact, CoaxApproachesTheTruthAsTheMidpointRulePredicts) {
  for (const int64_t a : {4, 8, 16}) {
    const int64_t b = 4 * a;
    const int Ceil = int(4 * b);
    FieldGrid g = *AllocateFieldGrid(float(b), float(Ceil));
    const double L = std::log(double(b) / double(a));
    for (int64_t x = 0; x <= b; ++x) {
      const double v = x <= a ? 1.0 : std::log(double(b) / double(x)) / L;
      g.A(x, 0) = g.A(x, Ceil) = float(v);
    }
    for (int64_t y = 1; y < Ceil; ++y)
      for (int64_t x = 0; x <= a; ++x) {
        g.P(x, y) = 1;
        g.A(x, y) = 1;
      }
    const ConvergedField f = SolvedField(g, int(b), Ceil);
    const double flux = CoilFlux(g, f, int(b), Ceil, [a](int64_t x, int64_t) { return x <= a; });
    const double C = CoilChargeFromFlux(flux, MetreCells());
    const double exact = 2 * kPi * kPermittivity * double(Ceil - 1) / L;
    const double predicted = (1.0 / double(a * a) - 1.0 / double(b * b)) / 24.0 / L;
    std::printf("coax a=%2ld b=%3ld, %3d rows: exact %.5f pF, electrostatic %.5f (%+.4f %%, midpoint rule %+.4f %%)\n",
                long(a), long(b), Ceil - 1, exact * 1e12, C * 1e12, Percent(C, exact), 100 * predicted);
    EXPECT_GT(C / exact - 1, 0.95 * predicted) << "a = " << a;
    EXPECT_LT(C / exact - 1, 1.2 * predicted) << "a = " << a;
  }
}

// A held point of the coil on the room's boundary (the foot of a bare
// secondary standing on the floor) is the grounded floor's: its links do not
// count as the coil's charge.  A column held at 1 V from two cells above
// the floor, the cell below it free (as where the Gauss circle crosses a
// winding): the flux is the same whether a foot at 0 V is drawn on the floor
// under it or not.
TEST(CoilFlux, PointsOnTheFloorAreTheFloors) {
  const int Wall = 20, Ceil = 30;
  auto column = [&](bool with_foot) {
    FieldGrid g = *AllocateFieldGrid(float(Wall), float(Ceil));
    for (int y = 2; y <= 10; ++y) {
      g.A(3, y) = 1.0f;
      g.P(3, y) = 1;
    }
    if (with_foot) g.P(3, 0) = 1;
    ConvergedField f = WidenField(g);
    SolveFixedPoint(g, f, Wall, Ceil, 1e-12, 1);
    return CoilFlux(g, f, Wall, Ceil, [](int64_t, int64_t) { return true; });
  };
  EXPECT_DOUBLE_EQ(column(true), column(false));
  EXPECT_GT(column(false), 0.0);
}

}  // namespace
}  // namespace coilfreq
