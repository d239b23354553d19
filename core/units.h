#pragma once
// The dialogue's five units of length, by the units answer (1 mm, 2 cm,
// 3 inches, 4 feet, 5 metres): each with its names and the inches in one of
// it, which the standard edition takes as its units factor.  The classic
// edition's factors are its own 32-bit roundings (ClassicEdition).

namespace coilfreq {

struct LengthUnit {
  int choice;          // the units answer that picks it
  const char* symbol;  // "mm", "cm", "in", "ft", "m": on the pictures' axes
  const char* name;    // "mm", "cm", "inches", "feet", "metres": in a study's heads
  double inches;       // inches per unit
};

inline constexpr LengthUnit kLengthUnits[] = {
    {1, "mm", "mm", 0.0393700787402},
    {2, "cm", "cm", 0.393700787402},
    {3, "in", "inches", 1.0},
    {4, "ft", "feet", 12.0},
    {5, "m", "metres", 39.3700787402},
};

// The unit the units answer choice picks; null for a choice outside 1 to 5.
constexpr const LengthUnit* LengthUnitOfChoice(long choice) {
  for (const LengthUnit& unit : kLengthUnits)
    if (unit.choice == choice) return &unit;
  return nullptr;
}

}  // namespace coilfreq
