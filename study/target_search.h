#pragma once
// Searching a length for a target frequency.  A length that the conversion
// rounds to whole cells moves the grid one cell at a time, so F over an
// interval of its values is a staircase: the search bisects over the distinct
// cell positions of the interval, not over the values.

#include <optional>
#include <string>
#include <vector>

#include "study/study_answers.h"

namespace coilfreq::study {

// One step of the staircase: the least value of the interval (as typed into
// the dialogue) that gives this number of cells.
struct CellPosition {
  std::string value;
  float cells = 0;
};

// The distinct positions of question q over [lo, hi], in order, found with the
// library's own reading and conversion.  Empty when the base with lo or hi in
// q's place is refused by the dialogue.
std::vector<CellPosition> CellPositions(const BaseAnswers& base, Question q, const std::string& lo,
                                        const std::string& hi);

// Bisection over positions lo..hi whose F lie on either side of the target
// (F taken to rise or fall steadily along them).
struct Bisection {
  size_t lo, hi;
  double target;
  // The position to run next; nullopt once lo and hi are neighbours.
  std::optional<size_t> Next() const {
    if (hi - lo <= 1) return std::nullopt;
    return lo + (hi - lo) / 2;
  }
  // Keeps the half whose ends still lie on either side of the target.
  void Take(size_t mid, double F_mid, double F_lo) {
    if ((F_mid - target) * (F_lo - target) > 0) lo = mid;
    else hi = mid;
  }
};

}  // namespace coilfreq::study
