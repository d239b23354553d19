#pragma once
// What the pictures need from the run report "output.txt": the room in the
// user's unit, the coil type, the top voltage and the last pass's figures.

#include <string>

namespace coilfreq::plot {

enum class Edition { kStandard, kClassic };

struct RunReport {
  Edition edition = Edition::kStandard;
  bool bare = false;
  double ceiling = 0;         // "Ceiling Distance", user units
  double wall = 0;            // "Wall Distance", user units
  double top_voltage = 0;     // "Top Voltage", volts
  double multiplier = 0;      // "Scale Multiplier", inches per user unit; 0 when absent
  std::string unit;           // "in", "mm", ...; "units" when the multiplier is unknown
  // The last pass record, its figures as the calculator printed them.
  double sweeps = 0;
  std::string capacitance_pf;
  std::string frequency_hz;
};

// Reads the run report at path (shown in messages as shown).  On failure
// returns false and a one-line message naming the file and, where there is
// one, the line.
bool ReadRunReport(const std::string& path, const std::string& shown, RunReport& report,
                   std::string& error);

// The unit whose inches-per-unit factor is multiplier ("mm", "cm", "in",
// "ft", "m"), or "units".
std::string UnitName(double multiplier);

}  // namespace coilfreq::plot
