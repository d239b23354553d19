#pragma once
// The readable names of the standard edition's answers, one for each
// question of the dialogue, as the companions (a study's --vary, the design
// page's fields) name them, with what each answer is.

#include <string_view>
#include <vector>

#include "core/coil_parameters.h"
#include "core/dialogue_texts.h"

namespace coilfreq {

struct AnswerName {
  std::string_view name;
  Question question{};
  std::string_view unit;   // how the answer is given
  bool terminal = false;   // asked of a terminated coil only
  std::string_view group;  // the part of the coil (or the grid) it describes
  // The record's field the answer fills, for a length; nullptr otherwise.
  float CoilParameters::*field = nullptr;
  // What the conversion makes of it (core/conversion.h says how each length
  // becomes cells; these follow from that):
  bool length = false;  // a length in the answers' unit
  // Rounded to whole cells at a grid scale the answer itself does not set:
  // its F over a range of values is a staircase.
  bool whole_cells = false;
  // Scaled without rounding at such a scale (a terminal's size): it reaches
  // the grid only as the points its outline is drawn on.
  bool drawn = false;
};

// Every answer in the dialogue's order.
const std::vector<AnswerName>& AnswerNames();
const AnswerName* FindAnswerName(std::string_view name);
const AnswerName& NameOf(Question q);

}  // namespace coilfreq
