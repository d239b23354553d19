#include "plot/run_report.h"

#include <cfloat>
#include <cmath>
#include <optional>
#include <sstream>

#include "plot/text_input.h"

namespace coilfreq::plot {

namespace {

// The longest line a run writes is under 200 bytes (a pass record of the
// largest figures a float holds); a longer one is not the run's.
constexpr size_t kMaxLine = 4096;

// A header line "label = value" with the value in either edition's format,
// and the range a run can write: what the dialogue accepts, held in a
// 32-bit float.
struct HeaderValue {
  const char* label;
  double* target;
  double low, high;
  const char* range;  // said when the value is outside it
  bool needed;        // every run of either edition writes it
  long line = 0;
};

// A value as it is shown in a message, cut short when long.
std::string Shown(std::string_view text) {
  constexpr size_t kMax = 24;
  return text.size() > kMax ? std::string(text.substr(0, kMax)) + "..." : std::string(text);
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The first blank-separated token of text, which must be a number; rest is
// what follows it.
bool LeadingNumber(std::string_view text, double& value, std::string_view& token, std::string_view& rest) {
  Tokens tokens(text);
  if (!tokens.Next(token) || !ParseNumber(token, value)) return false;
  rest = text.substr(size_t(token.data() + token.size() - text.data()));
  return true;
}

// One pass record.  Standard: "%6d   C=%3.5f       Err%=%4.6f       F=%7.2f";
// classic: count, "C=" and the capacitance, the change, "F =" and the
// frequency, each number with its sign position and trailing blank.
bool ParsePassRecord(std::string_view line, RunReport& report) {
  const size_t c = line.find("C=");
  if (c == std::string_view::npos) return false;
  double sweeps = 0, capacitance = 0, change = 0, frequency = 0;
  if (!ParseNumber(Trim(line.substr(0, c)), sweeps)) return false;
  std::string_view capacitance_text, rest;
  if (!LeadingNumber(line.substr(c + 2), capacitance, capacitance_text, rest)) return false;
  size_t f = rest.find("F=");
  size_t after_f = f + 2;
  if (f == std::string_view::npos) {
    f = rest.find("F =");
    after_f = f + 3;
  }
  if (f == std::string_view::npos) return false;
  std::string_view change_text = Trim(rest.substr(0, f));
  if (StartsWith(change_text, "Err%=")) change_text.remove_prefix(5);
  if (!ParseNumber(Trim(change_text), change)) return false;
  std::string_view frequency_text, tail;
  if (!LeadingNumber(rest.substr(after_f), frequency, frequency_text, tail) || !Trim(tail).empty()) return false;
  report.sweeps = sweeps;
  report.capacitance_pf = std::string(capacitance_text);
  report.frequency_hz = std::string(frequency_text);
  return true;
}

// The lines a converged run writes after its records; " C = X pF, between
// LO and HI on neighbouring grids" gives the doubt.
bool ParseConvergedLine(std::string_view line, RunReport& report) {
  static constexpr std::string_view kPrefixes[] = {
      " Electrostatic C=", " Gauss sphere C / electrostatic C=", " Warning: ", " No Gauss sphere figure: ",
      " Neighbouring grids: ", " No neighbouring grid ", " F = ",
  };
  for (std::string_view prefix : kPrefixes)
    if (StartsWith(line, prefix)) return true;
  constexpr std::string_view kFigure = " C = ";
  if (!StartsWith(line, kFigure)) return false;
  double x = 0, low = 0, high = 0;
  std::string_view x_text, low_text, high_text, rest;
  if (!LeadingNumber(line.substr(kFigure.size()), x, x_text, rest) || !StartsWith(rest, " pF, between ")) return false;
  rest.remove_prefix(std::string_view(" pF, between ").size());
  std::string_view tail;
  if (!LeadingNumber(rest, low, low_text, tail) || !StartsWith(tail, " and ")) return false;
  tail.remove_prefix(5);
  if (!LeadingNumber(tail, high, high_text, rest) || Trim(rest) != "on neighbouring grids") return false;
  report.capacitance_low_pf = std::string(low_text);
  report.capacitance_high_pf = std::string(high_text);
  return true;
}

}  // namespace

std::string UnitName(double multiplier) {
  struct Unit {
    double inches;
    const char* name;
  };
  static constexpr Unit kUnits[] = {
      {0.0393700787402, "mm"}, {0.393700787402, "cm"}, {1, "in"}, {12, "ft"}, {39.3700787402, "m"}};
  // The header prints the factor with six decimals (standard) or seven
  // significant digits of a 32-bit float (classic): a close match is enough.
  for (const Unit& u : kUnits)
    if (std::fabs(multiplier - u.inches) <= 0.002 * u.inches) return u.name;
  return "units";
}

bool ReadRunReport(const std::string& path, const std::string& shown, RunReport& report, std::string& error) {
  InputFile file(path, shown);
  if (file.get() == nullptr) {
    error = file.error();
    return false;
  }
  report = RunReport{};
  constexpr double kFloatMax = FLT_MAX;
  HeaderValue values[] = {
      {"Grid Size =", &report.grid_size, 50, 100000, "the dialogue's array sizes, 50 to 100000", false},
      {"Scale Multiplier =", &report.multiplier, 0, kFloatMax, "", true},
      {"Ceiling Distance =", &report.ceiling, FLT_TRUE_MIN, kFloatMax,
       "a length a run holds (a 32-bit float above 0, 1.4e-45 to 3.4e+38)", true},
      {"Wall Distance =", &report.wall, FLT_TRUE_MIN, kFloatMax,
       "a length a run holds (a 32-bit float above 0, 1.4e-45 to 3.4e+38)", true},
      {"Top Voltage =", &report.top_voltage, 1, kFloatMax, "the dialogue's top voltages, 1 to 3.4e+38", true},
  };
  HeaderValue& grid_size = values[0];
  HeaderValue& multiplier = values[1];
  HeaderValue& ceiling = values[2];
  HeaderValue& wall = values[3];
  auto at = [&](long line) { return shown + " line " + std::to_string(line) + ": "; };
  std::optional<bool> bare;
  bool in_records = false;
  long records = 0;
  LineReader reader(file.get(), kMaxLine);
  std::string_view line;
  while (reader.Next(line)) {
    const std::string_view text = Trim(line);
    const long n = reader.line_number();
    if (in_records) {
      if (text.empty()) continue;
      // After a converged run's records, its doubt and no record more.
      if ((report.converged || records > 0) && ParseConvergedLine(line, report)) {
        report.converged = true;
        continue;
      }
      if (report.converged || !ParsePassRecord(line, report)) {
        error = at(n) + "not a pass record (sweeps, C=, change, F=)";
        return false;
      }
      ++records;
      continue;
    }
    if (text == "Bare Coil" || text == "Terminated Coil") {
      bare = text == "Bare Coil";
    } else if (StartsWith(text, "Pass")) {
      in_records = true;
    } else {
      for (HeaderValue& v : values) {
        if (!StartsWith(text, v.label)) continue;
        const std::string_view value_text = Trim(text.substr(std::string_view(v.label).size()));
        if (!ParseNumber(value_text, *v.target)) {
          error = at(n) + Quoted(value_text) + " is not a number";
          return false;
        }
        if (&v == &multiplier ? UnitName(*v.target) == "units" : !(*v.target >= v.low && *v.target <= v.high)) {
          error = at(n) + v.label + " " + Shown(value_text) + " is not " +
                  (&v == &multiplier ? "the factor of one of the dialogue's units (mm, cm, in, ft, m)" : v.range);
          return false;
        }
        v.line = n;
      }
    }
  }
  if (reader.too_long()) {
    error = at(reader.line_number()) + "longer than any line a run writes (over " + std::to_string(kMaxLine) +
            " bytes)";
    return false;
  }
  if (reader.failed()) {
    error = shown + ": read error";
    return false;
  }
  if (reader.bytes() == 0) {
    error = shown + ": empty file";
    return false;
  }
  for (const HeaderValue& v : values) {
    if (v.line == 0 && v.needed) {
      error = shown + ": no '" + v.label + "' line in the header";
      return false;
    }
  }
  // The dialogue takes the walls only when the ceiling is at most twice as
  // far ("The walls are too close to the coil!"); the printed figures may
  // have been rounded apart by a digit.
  if (report.ceiling > 2 * report.wall * (1 + 1e-6) + 1e-6) {
    std::ostringstream why;
    why << at(ceiling.line) << "a ceiling distance of " << report.ceiling << " is more than twice the wall distance "
        << report.wall << " (line " << wall.line << "), which the dialogue refuses";
    error = why.str();
    return false;
  }
  if (!bare) {
    error = shown + ": no 'Bare Coil' or 'Terminated Coil' line in the header";
    return false;
  }
  if (!in_records) {
    error = shown + ": no column head line (' Pass ...') after the header";
    return false;
  }
  if (records == 0) {
    error = shown + " line " + std::to_string(reader.line_number() + 1) +
            ": no pass record yet (the first pass has not finished)";
    return false;
  }
  report.bare = *bare;
  // Only the standard edition writes its array size; the classic edition's
  // fixed 14400 cells are a square of 120 a side.
  report.edition = grid_size.line != 0 ? Edition::kStandard : Edition::kClassic;
  if (report.edition == Edition::kClassic) report.grid_size = 120;
  report.unit = UnitName(report.multiplier);
  return true;
}

double RoomCellsBound(const RunReport& report) {
  // The header's grid size is rounded to six decimals; the classic edition
  // forms its scale in single precision, a few parts in 10^7 off.
  const double side = (report.grid_size + 1e-6) * (1 + 1e-6);
  return side * side;
}

bool GridHoldsRoom(const RunReport& report, double wall, double ceil) {
  return (wall - 0.5) * (ceil - 0.5) <= RoomCellsBound(report);
}

}  // namespace coilfreq::plot
