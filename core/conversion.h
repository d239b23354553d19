#pragma once
// From user units to grid cells.
//
// The grid scale AcF (cells per user unit) first makes the room's Ceil x Wall
// rectangle hold about Acc^2 cells; after the confirmation it is lowered so
// that the secondary's radius is a whole number t of cells.  Then every length
// of the record is rewritten in place: heights and most diameters rounded to
// whole cells, the secondary's and the terminals' sizes scaled without
// rounding.  The run report's header lists the answers in user units, each
// line written before its field is converted.

#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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

enum class CellConversion { None, Round, Scale };

// One line of the run report's header: its label, the value shown after it
// (if any) and how the field it shows is converted once the line is written.
template <class E>
struct HeaderRow {
  std::string_view label;
  double (*value)(const CoilParametersT<E>&) = nullptr;
  CellConversion conversion = CellConversion::None;
  float CoilParametersT<E>::*field = nullptr;
  // For a line whose whole text depends on the record (the coil type).
  std::string (*line)(const CoilParametersT<E>&) = nullptr;
};

// Writes the header rows into text while converting the record; format turns
// a value into the edition's number text, line_end ends every line.
template <class E, class Format>
void WriteHeaderAndConvert(CoilParametersT<E>& c, const std::vector<HeaderRow<E>>& rows,
                           Format format, std::string_view line_end, std::string& text) {
  for (const HeaderRow<E>& row : rows) {
    text += row.line ? row.line(c) : std::string(row.label);
    if (row.value) text += format(row.value(c));
    text += line_end;
    if (row.conversion == CellConversion::Round) c.*row.field = RoundToCells(c.AcF, c.*row.field);
    if (row.conversion == CellConversion::Scale) c.*row.field = ScaleToCells(c.AcF, c.*row.field);
  }
}

// The lengths of the record and how each becomes cells, in header order.
template <class E>
struct LengthConversion {
  float CoilParametersT<E>::*field;
  CellConversion conversion;
};
template <class E>
constexpr LengthConversion<E> kLengthConversions[] = {
    {&CoilParametersT<E>::Ceil, CellConversion::Round},   {&CoilParametersT<E>::Wall, CellConversion::Round},
    {&CoilParametersT<E>::PriH, CellConversion::Round},   {&CoilParametersT<E>::PriD0, CellConversion::Round},
    {&CoilParametersT<E>::PriD, CellConversion::Round},   {&CoilParametersT<E>::PriH1, CellConversion::Round},
    {&CoilParametersT<E>::StriH, CellConversion::Round},  {&CoilParametersT<E>::StriD, CellConversion::Round},
    {&CoilParametersT<E>::SecB, CellConversion::Round},   {&CoilParametersT<E>::SecD, CellConversion::Scale},
    {&CoilParametersT<E>::SecL, CellConversion::Round},   {&CoilParametersT<E>::TermH, CellConversion::Round},
    {&CoilParametersT<E>::TermR, CellConversion::Scale},  {&CoilParametersT<E>::TermD, CellConversion::Scale},
    {&CoilParametersT<E>::TermH2, CellConversion::Round}, {&CoilParametersT<E>::TermR2, CellConversion::Scale},
    {&CoilParametersT<E>::TermD2, CellConversion::Scale},
};

// " Bare Coil" or " Terminated Coil": the line of the review and the header.
template <class E>
std::string CoilTypeLine(const CoilParametersT<E>& c) {
  return c.Bare != 0 ? " Bare Coil" : " Terminated Coil";
}

// The header lines both editions share, from the ceiling to the secondary's
// length: each length shown in user units, then converted.
template <class E>
std::vector<HeaderRow<E>> RoomAndSecondaryHeaderRows() {
  using C = CoilParametersT<E>;
  constexpr auto R = CellConversion::Round;
  constexpr auto S = CellConversion::Scale;
  return {
      {" Ceiling Distance = ", [](const C& c) { return double(c.Ceil); }, R, &C::Ceil},
      {" Wall Distance = ", [](const C& c) { return double(c.Wall); }, R, &C::Wall},
      {" Primary Height (Inner Turn) = ", [](const C& c) { return double(c.PriH); }, R, &C::PriH},
      {" Primary Inner Diameter = ", [](const C& c) { return double(c.PriD0); }, R, &C::PriD0},
      {" Primary  Outer Diameter = ", [](const C& c) { return double(c.PriD); }, R, &C::PriD},
      {" Primary Height (Outer Turn) = ", [](const C& c) { return double(c.PriH1); }, R, &C::PriH1},
      {" Strike Rail Height = ", [](const C& c) { return double(c.StriH); }, R, &C::StriH},
      {" Strike Rail Diameter = ", [](const C& c) { return double(c.StriD); }, R, &C::StriD},
      {" Secondary Base Height = ", [](const C& c) { return double(c.SecB); }, R, &C::SecB},
      {" Secondary Diameter = ", [](const C& c) { return double(c.SecD); }, S, &C::SecD},
      {" Secondary Length = ", [](const C& c) { return double(c.SecL); }, R, &C::SecL},
  };
}

// Rows one after another: an edition's table from its own lines and the shared ones.
template <class E>
std::vector<HeaderRow<E>> JoinRows(std::initializer_list<std::vector<HeaderRow<E>>> parts) {
  std::vector<HeaderRow<E>> rows;
  for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

// Lowers the grid scale so that the secondary's radius is a whole number of cells.
template <class E>
void FinalizeGridScale(CoilParametersT<E>& c) {
  c.AcF = E::FinalScale(c.AcF, c.SecD);
}

// The conversion alone, as the header does it: for looking ahead at the grid
// a confirmed record will give, without writing anything.
template <class E>
CoilParametersT<E> ConvertedCopy(CoilParametersT<E> c) {
  FinalizeGridScale(c);
  for (const auto& lc : kLengthConversions<E>) {
    if (lc.conversion == CellConversion::Round) c.*lc.field = RoundToCells(c.AcF, c.*lc.field);
    if (lc.conversion == CellConversion::Scale) c.*lc.field = ScaleToCells(c.AcF, c.*lc.field);
  }
  return c;
}

// The standard edition's header rows.
const std::vector<HeaderRow<StandardEdition>>& StandardHeaderRows();

}  // namespace coilfreq
