/*
 * Trims blanks and line ends off a question's first dialogue line through a view, then copies what
 * is left.
 */
#include "study/study_names.h"

namespace coilfreq::study {

std::string QuestionLine(Question q) {
  std::string_view line = StandardQuestionText(q).lines.front();
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  return std::string(line);
}

}  // namespace coilfreq::study
