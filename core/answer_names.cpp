#include "core/answer_names.h"

namespace coilfreq {

namespace {
constexpr std::string_view kUnit = "answers' unit";
}

const std::vector<AnswerName>& AnswerNames() {
  using Q = Question;
  static const std::vector<AnswerName> names = {
      {"array-size", Q::ArraySize, "50 to 100000", false, false, false, "grid"},
      {"units", Q::Units, "1 mm, 2 cm, 3 inches, 4 feet, 5 metres", false, false, false, "grid"},
      {"coil-type", Q::Bare, "1 bare, 2 terminated", false, false, false, "grid"},
      {"ceiling", Q::Ceil, kUnit, true, false, false, "room"},
      {"walls", Q::Wall, kUnit, true, false, false, "room"},
      {"primary-inner-height", Q::PriH, kUnit, true, true, false, "primary"},
      {"primary-inner-diameter", Q::PriD0, kUnit, true, true, false, "primary"},
      {"primary-outer-diameter", Q::PriD, kUnit, true, true, false, "primary"},
      {"primary-outer-height", Q::PriH1, kUnit, true, true, false, "primary"},
      {"strike-rail-height", Q::StriH, kUnit, true, true, false, "strike rail"},
      {"strike-rail-diameter", Q::StriD, kUnit, true, true, false, "strike rail"},
      {"secondary-base-height", Q::SecB, kUnit, true, true, false, "secondary"},
      {"secondary-diameter", Q::SecD, kUnit, true, false, false, "secondary"},
      {"secondary-length", Q::SecL, kUnit, true, true, false, "secondary"},
      {"inductance", Q::SecInd, "mH", false, false, false, "secondary"},
      {"terminal-height", Q::TermH, kUnit, true, true, true, "first terminal"},
      {"terminal-diameter", Q::TermR, kUnit, true, false, true, "first terminal"},
      {"toroid-diameter", Q::TermD, kUnit, true, false, true, "first terminal"},
      {"second-terminal-height", Q::TermH2, kUnit, true, true, true, "second terminal"},
      {"second-terminal-diameter", Q::TermR2, kUnit, true, false, true, "second terminal"},
      {"second-toroid-diameter", Q::TermD2, kUnit, true, false, true, "second terminal"},
      {"top-voltage", Q::TermV, "V", false, false, false, "top voltage"},
  };
  return names;
}

const AnswerName* FindAnswerName(std::string_view name) {
  for (const AnswerName& n : AnswerNames())
    if (n.name == name) return &n;
  return nullptr;
}

const AnswerName& NameOf(Question q) { return AnswerNames()[static_cast<size_t>(q)]; }

}  // namespace coilfreq
