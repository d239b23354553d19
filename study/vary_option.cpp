#include "study/vary_option.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace coilfreq::study {

namespace {

bool ReadNumber(std::string_view text, double& value) {
  // Decimal numbers only, as the dialogue reads them (no hexadecimal, no inf).
  if (text.empty() || text.find_first_not_of("+-0123456789.eE") != std::string_view::npos) return false;
  const std::string s(text);
  char* end = nullptr;
  value = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(value);
}

// The decimals a number is written with: the digits after the point, less
// the exponent when it has one (1e-1 and 0.1 both have one, 2.5e1 none).
int Decimals(std::string_view text) {
  const size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  const size_t point = mantissa.find('.');
  const int digits = point == std::string_view::npos ? 0 : int(mantissa.size() - point - 1);
  const long exponent = e == std::string_view::npos ? 0 : std::strtol(std::string(text.substr(e + 1)).c_str(), nullptr, 10);
  return int(std::clamp(long(digits) - std::clamp(exponent, -1000L, 1000L), 0L, 1000L));
}

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const size_t at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::string NotANumber(std::string_view whole, std::string_view part) {
  return "--vary " + std::string(whole) + ": '" + std::string(part) + "' is not a number";
}

}  // namespace

double ValueOf(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::string Interval(const Vary& vary) { return "[" + vary.values[0] + ", " + vary.values[1] + "]"; }

std::string IntervalOption(const Vary& vary) {
  return "--vary " + std::string(vary.name->name) + "=" + vary.values[0] + ":" + vary.values[1];
}

std::string ParseVary(std::string_view text, Vary& vary) {
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) return "--vary " + std::string(text) + ": expected NAME=FROM:TO:STEP or NAME=V1,V2,...";
  const std::string_view name = text.substr(0, eq), given = text.substr(eq + 1);
  vary = Vary{};
  vary.name = FindAnswerName(name);
  if (!vary.name) return "--vary: unknown name '" + std::string(name) + "' (--help lists the names)";
  if (given.empty()) return "--vary " + std::string(text) + ": no value";

  if (given.find(':') == std::string_view::npos) {
    for (std::string_view part : Split(given, ',')) {
      double v;
      if (part.empty()) return "--vary " + std::string(text) + ": an empty value in the list";
      if (!ReadNumber(part, v)) return NotANumber(text, part);
      vary.values.emplace_back(part);
    }
    if (vary.values.size() > kMaxVariants) return "--vary " + std::string(text) + ": too many values";
    return {};
  }

  const std::vector<std::string_view> parts = Split(given, ':');
  if (parts.size() != 2 && parts.size() != 3) return "--vary " + std::string(text) + ": expected FROM:TO:STEP";
  double v[3] = {0, 0, 0};
  for (size_t i = 0; i < parts.size(); ++i)
    if (!ReadNumber(parts[i], v[i])) return NotANumber(text, parts[i]);
  if (v[0] > v[1]) return "--vary " + std::string(text) + ": FROM is greater than TO, the range has no value";
  if (parts.size() == 2) {
    vary.interval = true;
    vary.values = {std::string(parts[0]), std::string(parts[1])};
    return {};
  }
  if (!(v[2] > 0)) return "--vary " + std::string(text) + ": STEP must be greater than 0";
  const double count = std::floor((v[1] - v[0]) / v[2] * (1 + 1e-12) + 1e-9) + 1;
  if (!(count <= double(kMaxVariants))) return "--vary " + std::string(text) + ": too many values";
  const int decimals = std::max(Decimals(parts[0]), Decimals(parts[2]));
  for (long k = 0; k < long(count); ++k) {
    const double value = v[0] + double(k) * v[2];
    char buf[64];
    if (decimals <= 15) {
      std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    } else {
      const auto r = std::to_chars(buf, buf + sizeof buf - 1, value);
      *r.ptr = '\0';
    }
    std::string s = buf;
    if (s == "-0" || s.find_first_not_of("-0.") == std::string::npos) s = s.substr(s[0] == '-' ? 1 : 0);
    vary.values.push_back(s);
  }
  return {};
}

}  // namespace coilfreq::study
