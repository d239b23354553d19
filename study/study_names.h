#pragma once
// The readable names of the standard edition's answers, as a study varies
// them: each name stands for one question of the dialogue.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/answer_names.h"
#include "core/dialogue_texts.h"

namespace coilfreq::study {


// The names and what each answer is stand with the dialogue's questions.
using coilfreq::AnswerName;
using coilfreq::AnswerNames;
using coilfreq::FindAnswerName;
using coilfreq::NameOf;

// The question's first line, without its leading blank and line end.
std::string QuestionLine(Question q);

}  // namespace coilfreq::study
