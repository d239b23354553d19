/*
 * Builds one table describing the dialogue's answers and serves it whole, by readable name or by
 * question. One helper fills the plain columns of a row; the other calls it, then derives the
 * length flags from the conversion found for the record's field. The table is built on first use
 * and never changes, so the entries both lookups hand out stay valid.
 */
#include "core/answer_names.h"

#include "core/conversion.h"

namespace coilfreq {

namespace {

constexpr std::string_view kUnit = "answers' unit";

// An answer that is no length of the record.
AnswerName Other(std::string_view name, Question q, std::string_view unit, bool terminal, std::string_view group) {
  AnswerName answer;
  answer.name = name;
  answer.question = q;
  answer.unit = unit;
  answer.terminal = terminal;
  answer.group = group;
  return answer;
}

// A length, with what the conversion makes of it.
AnswerName Length(std::string_view name, Question q, float CoilParameters::*field, bool terminal,
                  std::string_view group) {
  AnswerName answer = Other(name, q, kUnit, terminal, group);
  answer.field = field;
  // The member pointer stored in the row is also the key to its conversion. Where none is found,
  // all three flags end up false.
  const LengthConversion<StandardEdition>* conversion = FindLengthConversion<StandardEdition>(field);
  answer.length = conversion != nullptr;
  // answer.length comes first because it guards the null pointer. For an answer that does not set
  // the scale, Round gives whole_cells alone and Scale gives drawn alone; one that sets the scale
  // gets neither.
  answer.whole_cells = answer.length && !conversion->sets_scale && conversion->conversion == CellConversion::Round;
  answer.drawn = answer.length && !conversion->sets_scale && conversion->conversion == CellConversion::Scale;
  return answer;
}

}  // namespace

const std::vector<AnswerName>& AnswerNames() {
  using Q = Question;
  using C = CoilParameters;
  // Rows must follow the numeric order of Question from 0, since NameOf uses the value as an
  // index.
  static const std::vector<AnswerName> names = {
      Other("array-size", Q::ArraySize, "50 to 100000", false, "grid"),
      Other("units", Q::Units, "1 mm, 2 cm, 3 inches, 4 feet, 5 metres", false, "grid"),
      Other("coil-type", Q::Bare, "1 bare, 2 terminated", false, "grid"),
      Length("ceiling", Q::Ceil, &C::Ceil, false, "room"),
      Length("walls", Q::Wall, &C::Wall, false, "room"),
      Length("primary-inner-height", Q::PriH, &C::PriH, false, "primary"),
      Length("primary-inner-diameter", Q::PriD0, &C::PriD0, false, "primary"),
      Length("primary-outer-diameter", Q::PriD, &C::PriD, false, "primary"),
      Length("primary-outer-height", Q::PriH1, &C::PriH1, false, "primary"),
      Length("strike-rail-height", Q::StriH, &C::StriH, false, "strike rail"),
      Length("strike-rail-diameter", Q::StriD, &C::StriD, false, "strike rail"),
      Length("secondary-base-height", Q::SecB, &C::SecB, false, "secondary"),
      Length("secondary-diameter", Q::SecD, &C::SecD, false, "secondary"),
      Length("secondary-length", Q::SecL, &C::SecL, false, "secondary"),
      Other("inductance", Q::SecInd, "mH", false, "secondary"),
      Length("terminal-height", Q::TermH, &C::TermH, true, "first terminal"),
      Length("terminal-diameter", Q::TermR, &C::TermR, true, "first terminal"),
      Length("toroid-diameter", Q::TermD, &C::TermD, true, "first terminal"),
      Length("second-terminal-height", Q::TermH2, &C::TermH2, true, "second terminal"),
      Length("second-terminal-diameter", Q::TermR2, &C::TermR2, true, "second terminal"),
      Length("second-toroid-diameter", Q::TermD2, &C::TermD2, true, "second terminal"),
      Other("top-voltage", Q::TermV, "V", false, "top voltage"),
  };
  return names;
}

const AnswerName* FindAnswerName(std::string_view name) {
  // The match is exact and case-sensitive; an unknown name gives nullptr.
  for (const AnswerName& n : AnswerNames())
    if (n.name == name) return &n;
  return nullptr;
}

const AnswerName& NameOf(Question q) { return AnswerNames()[static_cast<size_t>(q)]; }

}  // namespace coilfreq
