#pragma once
// The review: every answer shown again in the user's unit, with the two
// warnings about the room's proportions and those about the grounded parts
// as the run will draw them.  It changes nothing.

#include <string>
#include <string_view>
#include <vector>

#include "core/coil_parameters.h"

namespace coilfreq {

// One line of the review: its label in the standard edition's words and the
// answer it shows, in the user's unit, evaluated in double (the classic
// edition rounds it to its float).  A row without a value is the coil type.
template <class E>
struct ReviewRow {
  std::string_view label;
  double (*value)(const CoilParametersT<E>&) = nullptr;
};

// The lines both editions review, from the scale multiplier to the top
// voltage; the classic edition words a few labels its own way.
template <class E>
const std::vector<ReviewRow<E>>& ReviewRows() {
  using C = CoilParametersT<E>;
  static const std::vector<ReviewRow<E>> rows = {
      {" Scale Multiplier = ", [](const C& c) { return double(c.Mult); }},
      {{}},  // " Bare Coil" or " Terminated Coil"
      {" Ceiling Height = ", [](const C& c) { return double(c.Ceil); }},
      {" Wall Distance = ", [](const C& c) { return double(c.Wall); }},
      {" Primary Height (Inner Turn) = ", [](const C& c) { return double(c.PriH); }},
      {" Primary Inner Diameter = ", [](const C& c) { return double(c.PriD0); }},
      {" Primary Outer Diameter = ", [](const C& c) { return double(c.PriD); }},
      {" Primary Height (Outer Turn) = ", [](const C& c) { return double(c.PriH1); }},
      {" Strike Rail Height = ", [](const C& c) { return double(c.StriH); }},
      {" Strike Rail Diameter = ", [](const C& c) { return double(c.StriD); }},
      {" Secondary Base Height = ", [](const C& c) { return double(c.SecB); }},
      {" Secondary Diameter = ", [](const C& c) { return double(c.SecD); }},
      {" Secondary Length = ", [](const C& c) { return double(c.SecL); }},
      {" Secondary Inductance (mH) = ", [](const C& c) { return 1000.0 * double(c.SecInd); }},
      {" Terminal-1 Height (center) = ", [](const C& c) { return double(c.TermH); }},
      {" Terminal-1 Cord Diameter = ", [](const C& c) { return 2.0 * double(c.TermR); }},
      {" Terminal-1 C-C Diameter (toroid only) = ", [](const C& c) { return double(c.TermD); }},
      {" Terminal-2 Height (center) = ", [](const C& c) { return double(c.TermH2); }},
      {" Terminal-2 Cord Diameter = ", [](const C& c) { return 2.0 * double(c.TermR2); }},
      {" Terminal-2 C-C Diameter (toroid only) = ", [](const C& c) { return double(c.TermD2); }},
      {" Top Voltage = ", [](const C& c) { return double(c.TermV); }},
  };
  return rows;
}

// What the review warns of the grounded parts, as the run will draw them
// (evaluation/grounded_parts.h finds it from the converted record).
struct GroundedParts {
  bool primary_inverted = false;  // inner diameter over the outer: nothing drawn
  bool primary_inside = false;    // some point of the primary lies inside the sphere or on its circle
  bool rail_inside = false;       // the strike rail's point lies inside it or on its circle
};

// The standard edition's review lines and warnings, line ends included.
std::string StandardReviewText(const CoilParameters& c, const GroundedParts& parts);

}  // namespace coilfreq
