#include "plot/run_report.h"

#include <cmath>
#include <optional>

#include "plot/text_input.h"

namespace coilfreq::plot {

namespace {

// A header line "label = value" with the value in either edition's format.
struct HeaderValue {
  const char* label;
  double* target;
  bool positive;
  long line = 0;
};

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
  InputFile file(path);
  if (file.get() == nullptr) {
    error = shown + ": cannot open (" + file.open_error() + ")";
    return false;
  }
  report = RunReport{};
  HeaderValue values[] = {
      {"Ceiling Distance =", &report.ceiling, true},
      {"Wall Distance =", &report.wall, true},
      {"Top Voltage =", &report.top_voltage, true},
      {"Scale Multiplier =", &report.multiplier, false},
  };
  auto at = [&](long line) { return shown + " line " + std::to_string(line) + ": "; };
  bool grid_size = false;
  std::optional<bool> bare;
  bool in_records = false;
  long records = 0;
  LineReader reader(file.get());
  std::string_view line;
  while (reader.Next(line)) {
    const std::string_view text = Trim(line);
    const long n = reader.line_number();
    if (in_records) {
      if (text.empty()) continue;
      if (!ParsePassRecord(line, report)) {
        error = at(n) + "not a pass record (sweeps, C=, change, F=)";
        return false;
      }
      ++records;
      continue;
    }
    if (text == "Bare Coil" || text == "Terminated Coil") {
      bare = text == "Bare Coil";
    } else if (StartsWith(text, "Grid Size =")) {
      grid_size = true;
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
        if (v.positive && !(*v.target > 0)) {
          error = at(n) + std::string(v.label) + " " + std::string(value_text) + " must be above 0";
          return false;
        }
        v.line = n;
      }
    }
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
    if (v.line == 0 && v.positive) {
      error = shown + ": no '" + v.label + "' line in the header";
      return false;
    }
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
  report.edition = grid_size ? Edition::kStandard : Edition::kClassic;
  report.unit = UnitName(report.multiplier);
  return true;
}

}  // namespace coilfreq::plot
