#pragma once
// From user units to grid cells.
//
// The grid scale AcF (cells per user unit) first makes the room's Ceil x Wall
// rectangle hold about Acc^2 cells; after the confirmation it is lowered so
// that the secondary's radius is a whole number t of cells.  Then every length
// of the record is rewritten in place: heights and most diameters rounded to
// whole cells, the secondary's and the terminals' sizes scaled without
// rounding.  The run report's header (output/report_header.h) lists the
// answers in user units; it is written before the record is converted.

#include <cmath>

#include "core/coil_parameters.h"

namespace coilfreq {

// x = floor(AcF * x + 0.5), formed in double and stored as a float.
template <class Scale>
float RoundToCells(Scale AcF, float x) {
  return static_cast<float>(std::floor(double(AcF) * double(x) + 0.5));
}
// x = AcF * x, stored as a float.
template <class Scale>
float ScaleToCells(Scale AcF, float x) {
  return static_cast<float>(double(AcF) * double(x));
}

// The secondary's radius in whole cells at the record's current scale: the
// t of the final scale.  0 means the radius is under one cell.
template <class E>
double SecondaryRadiusCells(const CoilParametersT<E>& c) {
  return std::floor(double(c.SecD) * double(c.AcF) / 2.0);
}

// The lengths of the record and how each becomes cells: heights and most
// diameters rounded to whole cells, the secondary's diameter and the
// terminals' sizes scaled without rounding.  The one statement of the rule.
// Three lengths also set the grid scale itself: the room's sides the first
// scale (Ceil x Wall holds about Acc^2 cells) and the secondary's diameter
// the final one (its radius a whole number of cells); changing one of them
// moves every other length's cells with it.
enum class CellConversion { Round, Scale };
template <class E>
struct LengthConversion {
  float CoilParametersT<E>::*field;
  CellConversion conversion;
  bool sets_scale;
};
template <class E>
constexpr LengthConversion<E> kLengthConversions[] = {
    {&CoilParametersT<E>::Ceil, CellConversion::Round, true},
    {&CoilParametersT<E>::Wall, CellConversion::Round, true},
    {&CoilParametersT<E>::PriH, CellConversion::Round, false},
    {&CoilParametersT<E>::PriD0, CellConversion::Round, false},
    {&CoilParametersT<E>::PriD, CellConversion::Round, false},
    {&CoilParametersT<E>::PriH1, CellConversion::Round, false},
    {&CoilParametersT<E>::StriH, CellConversion::Round, false},
    {&CoilParametersT<E>::StriD, CellConversion::Round, false},
    {&CoilParametersT<E>::SecB, CellConversion::Round, false},
    {&CoilParametersT<E>::SecD, CellConversion::Scale, true},
    {&CoilParametersT<E>::SecL, CellConversion::Round, false},
    {&CoilParametersT<E>::TermH, CellConversion::Round, false},
    {&CoilParametersT<E>::TermR, CellConversion::Scale, false},
    {&CoilParametersT<E>::TermD, CellConversion::Scale, false},
    {&CoilParametersT<E>::TermH2, CellConversion::Round, false},
    {&CoilParametersT<E>::TermR2, CellConversion::Scale, false},
    {&CoilParametersT<E>::TermD2, CellConversion::Scale, false},
};

// How a field of the record becomes cells; nullptr for one that is no length.
template <class E>
constexpr const LengthConversion<E>* FindLengthConversion(float CoilParametersT<E>::*field) {
  for (const LengthConversion<E>& lc : kLengthConversions<E>)
    if (lc.field == field) return &lc;
  return nullptr;
}

// Rewrites every length of the record in cells at its grid scale AcF.  Each
// field is converted from its own value alone, so converting them all after
// the header is written gives what converting each right after its line would.
template <class E>
void ConvertToCells(CoilParametersT<E>& c) {
  for (const LengthConversion<E>& lc : kLengthConversions<E>) {
    float& x = c.*lc.field;
    x = lc.conversion == CellConversion::Round ? RoundToCells(c.AcF, x) : ScaleToCells(c.AcF, x);
  }
}

// Lowers the grid scale so that the secondary's radius is a whole number of cells.
template <class E>
void FinalizeGridScale(CoilParametersT<E>& c) {
  c.AcF = E::FinalScale(c.AcF, c.SecD);
}

// The conversion at the final scale: for looking ahead at the grid a
// confirmed record will give, without writing anything.
template <class E>
CoilParametersT<E> ConvertedCopy(CoilParametersT<E> c) {
  FinalizeGridScale(c);
  ConvertToCells(c);
  return c;
}

}  // namespace coilfreq
