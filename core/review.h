#pragma once
// The review: every answer shown again in the user's unit, with the two
// warnings about the room's proportions.  It changes nothing.

#include <string>

#include "core/coil_parameters.h"

namespace coilfreq {

// The standard edition's review lines and warnings, line ends included.
std::string StandardReviewText(const CoilParameters& c);

inline constexpr std::string_view kStandardConfirmPrompt = " Is this correct (y=1/n=0) ?\n";

}  // namespace coilfreq
