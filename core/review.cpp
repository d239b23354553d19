#include "core/review.h"

#include "core/conversion.h"
#include "grid/grounded_parts.h"
#include "output/standard_format.h"

namespace coilfreq {

std::string StandardReviewText(const CoilParameters& c) {
  std::string t;
  auto line = [&t](const char* label, double v) { t += label + FormatLf(v) + "\n"; };
  line(" Grid Size = ", c.Acc);
  line(" Scale Multiplier = ", c.Mult);
  t += CoilTypeLine(c) + "\n";
  line(" Ceiling Height = ", c.Ceil);
  line(" Wall Distance = ", c.Wall);
  line(" Primary Height (Inner Turn) = ", c.PriH);
  line(" Primary Inner Diameter = ", c.PriD0);
  line(" Primary Outer Diameter = ", c.PriD);
  line(" Primary Height (Outer Turn) = ", c.PriH1);
  line(" Strike Rail Height = ", c.StriH);
  line(" Strike Rail Diameter = ", c.StriD);
  line(" Secondary Base Height = ", c.SecB);
  line(" Secondary Diameter = ", c.SecD);
  line(" Secondary Length = ", c.SecL);
  line(" Secondary Inductance (mH) = ", 1000.0 * double(c.SecInd));
  line(" Terminal-1 Height (center) = ", c.TermH);
  line(" Terminal-1 Cord Diameter = ", 2.0 * double(c.TermR));
  line(" Terminal-1 C-C Diameter (toroid only) = ", c.TermD);
  line(" Terminal-2 Height (center) = ", c.TermH2);
  line(" Terminal-2 Cord Diameter = ", 2.0 * double(c.TermR2));
  line(" Terminal-2 C-C Diameter (toroid only) = ", c.TermD2);
  line(" Top Voltage = ", c.TermV);
  if (c.Wall > c.Ceil) t += msg::kWallsWarning;
  if (0.25 * double(c.Ceil) > double(c.SecL)) t += msg::kHeightWarning;
  const GroundedParts parts = CheckGroundedParts(ConvertedCopy(c));
  if (parts.primary_inside) t += msg::kPrimaryInsideWarning;
  if (parts.rail_inside) t += msg::kRailInsideWarning;
  if (parts.primary_inverted) t += msg::kPrimaryNotDrawnWarning;
  return t;
}

}  // namespace coilfreq
