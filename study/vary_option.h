#pragma once
// One --vary option: an answer by its readable name and the values it takes,
// NAME=FROM:TO:STEP (FROM, FROM+STEP, ... up to TO) or NAME=V1,V2,...; and for
// a target search the interval NAME=LO:HI.

#include <string>
#include <string_view>
#include <vector>

#include "study/study_names.h"

namespace coilfreq::study {

// No more variants than a study could ever run, whether of one --vary or of
// the grid of two.
inline constexpr size_t kMaxVariants = 100000;
// A study varies up to this many answers at once: every combination of their values.
inline constexpr size_t kMaxVaries = 4;

struct Vary {
  const AnswerName* name = nullptr;
  // The values as they are typed into the dialogue, in order.
  std::vector<std::string> values;
  // NAME=LO:HI: the interval of a target search (values holds LO and HI).
  bool interval = false;
};

// Reads text (what follows --vary); an empty result means it was read,
// otherwise it is the one-line reason it cannot be.
std::string ParseVary(std::string_view text, Vary& vary);

// The value as a number; the text has been checked by ParseVary.
double ValueOf(const std::string& text);

// A search's interval as its verdict names it, "[LO, HI]", and as it was
// asked for, "--vary NAME=LO:HI".
std::string Interval(const Vary& vary);
std::string IntervalOption(const Vary& vary);

}  // namespace coilfreq::study
