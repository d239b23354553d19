#pragma once
// The review: every answer shown again in the user's unit, with the two
// warnings about the room's proportions and those about the grounded parts
// as the run will draw them.  It changes nothing.

#include <string>

#include "core/coil_parameters.h"

namespace coilfreq {

// The standard edition's review lines and warnings, line ends included.
std::string StandardReviewText(const CoilParameters& c);

namespace msg {
inline constexpr std::string_view kWallsWarning = " WARNING! - Walls are further than the ceiling height.\n";
inline constexpr std::string_view kHeightWarning = " WARNING! - Coil is less than 1/4 of the room height.\n";
inline constexpr std::string_view kPrimaryInsideWarning =
    " WARNING! - Primary inside the Gauss sphere: capacitance will read low.\n";
inline constexpr std::string_view kRailInsideWarning =
    " WARNING! - Strike rail inside the Gauss sphere: capacitance will read low.\n";
inline constexpr std::string_view kPrimaryNotDrawnWarning =
    " WARNING! - Primary inner diameter exceeds outer: none of it is drawn.\n";
}  // namespace msg

inline constexpr std::string_view kStandardConfirmPrompt = " Is this correct (y=1/n=0) ?\n";

}  // namespace coilfreq
