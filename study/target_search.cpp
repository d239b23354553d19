#include "study/target_search.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/conversion.h"

namespace coilfreq::study {

namespace {

float CoilParameters::*FieldOf(Question q) {
  using C = CoilParameters;
  switch (q) {
    case Question::PriH: return &C::PriH;
    case Question::PriD0: return &C::PriD0;
    case Question::PriD: return &C::PriD;
    case Question::PriH1: return &C::PriH1;
    case Question::StriH: return &C::StriH;
    case Question::StriD: return &C::StriD;
    case Question::SecB: return &C::SecB;
    case Question::SecL: return &C::SecL;
    case Question::TermH: return &C::TermH;
    case Question::TermH2: return &C::TermH2;
    default: return nullptr;
  }
}

// Floats of one sign ordered as their bit patterns: bisection over them
// visits every float between two values.
uint32_t Bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}
float FromBits(uint32_t b) {
  float v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

}  // namespace

std::vector<CellPosition> CellPositions(const BaseAnswers& base, Question q, const std::string& lo,
                                        const std::string& hi) {
  float CoilParameters::*field = FieldOf(q);
  if (!field) return {};
  // The cells the whole conversion gives the answer typed as text.
  auto cells = [&](const std::string& text, bool& ok) {
    CoilParameters c;
    ok = DialogueRecord(VariantAnswers(base, {{q, text}}), c);
    return ok ? ConvertedCopy(c).*field : 0.0f;
  };
  bool ok_lo, ok_hi;
  const float k_lo = cells(lo, ok_lo), k_hi = cells(hi, ok_hi);
  if (!ok_lo || !ok_hi) return {};
  std::vector<CellPosition> positions{{lo, k_lo}};
  const float f_lo = std::strtof(lo.c_str(), nullptr), f_hi = std::strtof(hi.c_str(), nullptr);
  if (f_lo < 0) return {};
  for (float k = k_lo + 1; k <= k_hi; k += 1) {
    // The least float whose conversion gives k cells or more.
    uint32_t a = Bits(f_lo), b = Bits(f_hi);
    while (b - a > 1) {
      const uint32_t m = a + (b - a) / 2;
      bool ok;
      if (cells(DialogueText(FromBits(m)), ok) >= k) b = m;
      else a = m;
    }
    bool ok;
    const float first = FromBits(b);
    const float got = cells(DialogueText(first), ok);
    // A short decimal in the same step reads better than the float's digits.
    std::string text = DialogueText(first);
    for (int d = 0; d <= 6; ++d) {
      const double scale = std::pow(10.0, d);
      const double v = std::ceil(double(first) * scale) / scale;
      if (v > double(f_hi)) break;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", d, v);
      if (cells(buf, ok) == got) {
        text = buf;
        break;
      }
    }
    positions.push_back({text, got});
    k = got;  // a conversion that skips a count goes on from the one it gives
  }
  return positions;
}

}  // namespace coilfreq::study
