#pragma once
// The review: every answer shown again in the user's unit, with the two
// warnings about the room's proportions and those about the grounded parts
// as the run will draw them.  It changes nothing.  The lines of the
// values are the coil's fields (core/coil_fields.h) with their review labels.

#include <string>

#include "core/coil_parameters.h"

namespace coilfreq {

// What the review warns of the grounded parts, as the run will draw them
// (evaluation/grounded_parts.h finds it from the converted record).
struct GroundedParts {
  bool primary_inverted = false;  // inner diameter over the outer: nothing drawn
  bool primary_inside = false;    // some point of the primary lies inside the sphere or on its circle
  bool rail_inside = false;       // the strike rail's point lies inside it or on its circle
};

// The standard edition's review lines and warnings, line ends included.
std::string StandardReviewText(const CoilParameters& c, const GroundedParts& parts);

}  // namespace coilfreq
