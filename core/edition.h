#pragma once
// The two editions of the calculator, side by side.
//
// Everything in which the standard edition (`coilfreq`) and the classic
// edition (`coilfreq-classic`) differ in arithmetic is described here: the
// widths of the scale factors and of the sphere integration, the constants,
// the rounding rule from a position to a grid index, and the few formulas
// whose order of operations differs.  The shared code takes one of these
// structs as a template parameter; reading one struct tells how that edition
// computes.  Texts, console and number formats have their own per-edition
// descriptions beside the code that prints them.
//
// Every formula is evaluated in double precision from the stored operands and
// rounded to the width of the variable that receives it when stored.

#include <cmath>
#include <cstdint>

#include "core/units.h"

namespace coilfreq {

struct StandardEdition {
  // ---- record and run constants
  using Scale = double;    // Mult (inches per user unit) and AcF (cells per unit)
  using Count = int32_t;   // count: sweeps so far
  static constexpr bool kAsksArraySize = true;
  // No menu between passes: a pass's maps may be written while the next pass sweeps.
  static constexpr bool kPauseMenu = false;
  // Inches in one user unit, indexed by the units choice 1..5.
  static constexpr double kUnitsFactor[6] = {0.0,
                                             kLengthUnits[0].inches,
                                             kLengthUnits[1].inches,
                                             kLengthUnits[2].inches,
                                             kLengthUnits[3].inches,
                                             kLengthUnits[4].inches};
  static constexpr float kPi = 3.14159265358979323846f;  // pi as a float: 3.14159274
  static constexpr float kCap1Start = 1e-15f;             // previous capacitance before pass 1
  static constexpr double kInchesPerMetre = 39.3700787402;
  static constexpr double kPermittivity = 8.854187818e-12;  // of free space, farads per metre

  // First grid scale: the room's Ceil x Wall rectangle holds Acc^2 cells.
  static Scale FirstScale(float Acc, float Ceil, float Wall) {
    return std::sqrt(double(Acc) * double(Acc) / double(Ceil) / double(Wall));
  }
  // Final grid scale: lowered so that the secondary's radius r = SecD*AcF/2
  // becomes the whole number t of cells.
  static Scale FinalScale(Scale AcF, float SecD) {
    const double r = double(SecD) * AcF / 2.0;
    const double t = std::floor(r);
    return (t * AcF) / r;
  }

  // ---- grid
  static constexpr int64_t kMaxGridPoints = 0;  // no limit but the machine's memory
  // Position to index: add 0.5 and cut towards zero.
  static int64_t CellIndex(double v) { return static_cast<int64_t>(std::trunc(v + 0.5)); }
  using SlopeReal = double;   // Q, the primary's slope divisor
  // The secondary's voltage profile exponent: the five-decimal constant the
  // profile has always used, not e to full precision.
  static constexpr double kProfileExponent = 2.71828;
  using MarkReal = double;    // xr, yr of the Gauss circle marks
  // Outline angles run from -pi/2 while z <= pi/2; the end is compared in double.
  static constexpr double kOutlineStep = 0.0785;
  static double OutlineEnd() { return double(kPi) / 2.0; }
  // Gauss circle marks: from -1.57 while ts <= 1.57, step 0.001.
  static constexpr float kMarkStart = -1.57f;
  static constexpr double kMarkEnd = 1.57;
  static constexpr double kMarkStep = 0.001;
  // Argument of the bare coil's sine profile: (pi/2)*(z-SecB), then / SecL.
  static double SineArgument(float z, float SecB, float SecL) {
    return (double(kPi) / 2.0) * (double(z) - double(SecB)) / double(SecL);
  }
  // Index of a terminal's top or bottom point: the 0.5 joins TermH first.
  static int64_t TerminalEndIndex(float TermH, float TermR, int sign) {
    return static_cast<int64_t>(std::trunc(double(TermH) + 0.5 + sign * double(TermR)));
  }

  // ---- evaluation
  using GaussReal = double;   // samples, node values, distances, Et and Qt
  static constexpr float kGaussStart = -1.5708f;
  static constexpr double kGaussStep = 0.0001;
  static constexpr double kGaussEnd = 1.5708;
  static constexpr double kGaussHalfStep = 5e-05;
  static GaussReal ChargeFromDrop(GaussReal Et, float g0, Scale AcF, Scale Mult) {
    // 6.5797362674 (2 pi^2 / 3 to the digits given) is the factor this
    // calculator has always used; the results users compare against rely on it.
    Et = 6.5797362674 * Et * double(g0) * double(g0) / AcF / kInchesPerMetre;
    return kPermittivity * Et * Mult;
  }
  static float PercentChange(float Cap, float Cap1) {
    return static_cast<float>(100.0 * ((double(Cap) - double(Cap1)) / double(Cap1)));
  }
  static float Frequency(float Cap, float SecInd) {
    const double root = std::sqrt(double(Cap) * double(SecInd));
    return static_cast<float>(1.0 / ((2.0 * double(kPi)) * root));
  }
  // A fall larger than the threshold is the field still moving, not a
  // settled figure: the change counts by its size, widened to double.
  static bool Settled(float Erp) { return std::fabs(double(Erp)) < 0.0001; }
};

struct ClassicEdition {
  // ---- record and run constants: every real a 32-bit float
  using Scale = float;
  using Count = float;
  static constexpr bool kAsksArraySize = false;
  // A menu between passes, after the pass's maps are whole.
  static constexpr bool kPauseMenu = true;
  static constexpr float kUnitsFactor[6] = {0.0f, 0.03937f, 0.3937f, 1.0f, 12.0f, 39.37f};
  static constexpr float kPi = 3.141593f;                 // 3.14159298
  static constexpr float kCap1Start = 1e-14f;
  static constexpr float kInchesPerMetre = 39.37f;
  static constexpr float kRoomCells = 14400.0f;           // a fixed 120 x 120 room

  static Scale FirstScale(float /*Acc*/, float Ceil, float Wall) {
    return static_cast<float>(std::sqrt(double(kRoomCells) / (double(Ceil) * double(Wall))));
  }
  static Scale FinalScale(Scale AcF, float SecD) {
    const double r = double(SecD) * double(AcF) / 2.0;
    const double t = std::floor(r);
    return static_cast<float>((t / (double(SecD) * double(AcF))) * double(AcF) * 2.0);
  }

  // ---- grid
  // Each array must fit in 65536 bytes: at most 16384 float potentials.
  static constexpr int64_t kMaxGridPoints = 16384;
  // Position to index: nearest, halves to the even neighbour.
  static int64_t CellIndex(double v) { return static_cast<int64_t>(std::nearbyint(v)); }
  using SlopeReal = float;
  static constexpr double kProfileExponent = double(2.71828f);
  using MarkReal = float;
  static constexpr float kOutlineStep = 0.0785f;
  static double OutlineEnd() { return double(static_cast<float>(double(kPi) / 2.0)); }
  static constexpr float kMarkStart = -1.57f;
  static constexpr float kMarkEnd = 1.57f;
  static constexpr float kMarkStep = 0.001f;
  // (z - SecB) / (2 SecL), times pi.
  static double SineArgument(float z, float SecB, float SecL) {
    return (double(z) - double(SecB)) / (2.0 * double(SecL)) * double(kPi);
  }
  static int64_t TerminalEndIndex(float TermH, float TermR, int sign) {
    return CellIndex(double(TermH) + sign * double(TermR));
  }

  // ---- evaluation
  using GaussReal = float;
  static constexpr float kGaussStart = -1.57f;
  static constexpr float kGaussStep = 0.001f;
  static constexpr float kGaussEnd = 1.57f;
  static constexpr float kGaussHalfStep = 0.0005f;
  static GaussReal ChargeFromDrop(GaussReal Et, float g0, Scale AcF, Scale Mult) {
    Et = static_cast<float>(double(Et) / (double(AcF) * double(kInchesPerMetre)) *
                            double(6.579736f) * double(g0) * double(g0));
    return static_cast<float>(double(8.8542e-12f) * double(Et) * double(Mult));
  }
  static float PercentChange(float Cap, float Cap1) {
    return static_cast<float>(((double(Cap) - double(Cap1)) * 100.0) / double(Cap1));
  }
  static float Frequency(float Cap, float SecInd) {
    const double root = std::sqrt(double(SecInd) * double(Cap));
    return static_cast<float>(1.0 / ((root * double(kPi)) * 2.0));
  }
  // The size of the change as a float against the float nearest 0.0001.
  static bool Settled(float Erp) { return std::fabs(Erp) < 0.0001f; }
};

}  // namespace coilfreq
