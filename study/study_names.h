#pragma once
// The readable names of the standard edition's answers, as a study varies
// them: each name stands for one question of the dialogue.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialogue_texts.h"

namespace coilfreq::study {


struct AnswerName {
  std::string_view name;
  Question question;
  std::string_view unit;  // how the answer is given
  bool length;            // a length in the answers' unit
  // Rounded to whole cells at a grid scale the answer itself does not set:
  // its F over a range of values is a staircase.
  bool whole_cells;
  bool terminal;          // asked of a terminated coil only
};

// Every answer in the dialogue's order.
const std::vector<AnswerName>& AnswerNames();
const AnswerName* FindAnswerName(std::string_view name);
const AnswerName& NameOf(Question q);

// The question's first line, without its leading blank and line end.
std::string QuestionLine(Question q);

}  // namespace coilfreq::study
