#pragma once
// Searching a length for a target frequency.  A length that the conversion
// rounds to whole cells moves the grid one cell at a time, so F over an
// interval of its values is a staircase: the search bisects over the distinct
// cell positions of the interval, not over the values.  A terminal's size is
// scaled without rounding, but it too reaches the grid only as the points its
// outline is drawn on: its staircase is that of the drawing.

#include <optional>
#include <string>
#include <utility>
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

// Of the F of points taken in order along an interval: the first two
// neighbours that lie on either side of the target (or on it), by index;
// nullopt when all lie strictly on one side.
std::optional<std::pair<size_t, size_t>> FirstBracket(const std::vector<double>& F, double target);

// Whether q is a terminal's size: what it changes in a run is the drawing.
bool MovesTheDrawing(Question q);

// What a run of the answers draws: the fixed points of the grid with their
// potentials, and the Gauss sphere's radius.  With the grid's size and
// everything else unchanged, two variants that draw the same give the same
// figures.  nullopt when the dialogue refuses the answers.
struct Drawing {
  std::vector<int64_t> points;  // i, j and the potential's bits, in the order of i, then j
  float g0 = 0;
  bool operator==(const Drawing&) const = default;
};
std::optional<Drawing> DrawingOf(const std::string& answers);

// A decimal strictly between the values a and b (a below b) as the dialogue
// reads them, as short as any in the middle half of the interval; empty when
// no float lies between them.
std::string ValueBetween(const std::string& a, const std::string& b);

}  // namespace coilfreq::study
