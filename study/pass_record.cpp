#include "study/pass_record.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace coilfreq::study {

namespace {

// Longer than any record (a figure of 1e38 pF prints 45 digits).
constexpr size_t kMaxRecordLength = 512;

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
}

// The word up to the next blank; empty when it does not read as a number as
// printf writes them ("12.5", "-0.000100", "inf", "-nan").
std::string_view Number(std::string_view& s) {
  const size_t end = std::min(s.find(' '), s.size());
  const std::string_view word = s.substr(0, end);
  if (word.empty()) return {};
  double value;
  const auto r = std::from_chars(word.data(), word.data() + word.size(), value);
  if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range) return {};
  if (r.ptr != word.data() + word.size()) return {};
  s.remove_prefix(end);
  return word;
}

bool Take(std::string_view& s, std::string_view label) {
  SkipBlanks(s);
  if (!s.starts_with(label)) return false;
  s.remove_prefix(label.size());
  SkipBlanks(s);  // "F=" pads its figure to seven characters
  return true;
}

}  // namespace

bool ParsePassRecord(std::string_view s, PassRecord& record) {
  SkipBlanks(s);
  size_t digits = 0;
  while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) ++digits;
  if (digits == 0 || digits > 10 || digits == s.size() || s[digits] != ' ') return false;
  long sweeps = 0;
  if (std::from_chars(s.data(), s.data() + digits, sweeps).ec != std::errc()) return false;
  s.remove_prefix(digits);
  PassRecord r;
  r.sweeps = sweeps;
  if (!Take(s, "C=") || (r.C = Number(s)).empty()) return false;
  if (!Take(s, "Err%=") || (r.Err = Number(s)).empty()) return false;
  if (!Take(s, "F=") || (r.F = Number(s)).empty()) return false;
  SkipBlanks(s);
  if (!s.empty()) return false;
  record = std::move(r);
  return true;
}

bool ReadRunFigures(std::istream& in, RunFigures& f, std::string& error) {
  f = RunFigures{};
  std::string line;
  bool too_long = false;
  auto end_line = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    PassRecord r;
    if (!too_long && ParsePassRecord(line, r)) {
      f.C = r.C, f.F = r.F, f.sweeps = r.sweeps;
      ++f.passes;
    }
    line.clear();
    too_long = false;
  };
  char buf[4096];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    const std::string_view chunk(buf, size_t(in.gcount()));
    for (char ch : chunk) {
      if (ch == '\n') {
        end_line();
      } else if (!too_long) {
        if (line.size() == kMaxRecordLength) too_long = true, line.clear();
        else line += ch;
      }
    }
  }
  if (!line.empty() || too_long) end_line();
  if (f.passes == 0) {
    error = "no pass was recorded";
    return false;
  }
  return true;
}

}  // namespace coilfreq::study
