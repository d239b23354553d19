#include "study/study_names.h"

namespace coilfreq::study {

namespace {
constexpr std::string_view kUnit = "answers' unit";
}

const std::vector<AnswerName>& AnswerNames() {
  using Q = Question;
  static const std::vector<AnswerName> names = {
      {"array-size", Q::ArraySize, "50 to 100000", false, false, false},
      {"units", Q::Units, "1 mm, 2 cm, 3 inches, 4 feet, 5 metres", false, false, false},
      {"coil-type", Q::Bare, "1 bare, 2 terminated", false, false, false},
      {"ceiling", Q::Ceil, kUnit, true, false, false},
      {"walls", Q::Wall, kUnit, true, false, false},
      {"primary-inner-height", Q::PriH, kUnit, true, true, false},
      {"primary-inner-diameter", Q::PriD0, kUnit, true, true, false},
      {"primary-outer-diameter", Q::PriD, kUnit, true, true, false},
      {"primary-outer-height", Q::PriH1, kUnit, true, true, false},
      {"strike-rail-height", Q::StriH, kUnit, true, true, false},
      {"strike-rail-diameter", Q::StriD, kUnit, true, true, false},
      {"secondary-base-height", Q::SecB, kUnit, true, true, false},
      {"secondary-diameter", Q::SecD, kUnit, true, false, false},
      {"secondary-length", Q::SecL, kUnit, true, true, false},
      {"inductance", Q::SecInd, "mH", false, false, false},
      {"terminal-height", Q::TermH, kUnit, true, true, true},
      {"terminal-diameter", Q::TermR, kUnit, true, false, true},
      {"toroid-diameter", Q::TermD, kUnit, true, false, true},
      {"second-terminal-height", Q::TermH2, kUnit, true, true, true},
      {"second-terminal-diameter", Q::TermR2, kUnit, true, false, true},
      {"second-toroid-diameter", Q::TermD2, kUnit, true, false, true},
      {"top-voltage", Q::TermV, "V", false, false, false},
  };
  return names;
}

const AnswerName* FindAnswerName(std::string_view name) {
  for (const AnswerName& n : AnswerNames())
    if (n.name == name) return &n;
  return nullptr;
}

const AnswerName& NameOf(Question q) { return AnswerNames()[static_cast<size_t>(q)]; }

std::string QuestionLine(Question q) {
  std::string_view line = StandardQuestionText(q).lines.front();
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
  return std::string(line);
}

}  // namespace coilfreq::study
