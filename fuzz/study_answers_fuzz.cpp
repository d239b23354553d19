// The study's reading of an answers file fed arbitrary bytes: it either names
// the answer it refuses or gives answers that, handed to the dialogue as a
// variant's whole input, read back to the same coil.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "study/study_answers.h"
#include "study/study_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace coilfreq::study;
  if (size > kMaxAnswersFileBytes) return 0;
  BaseAnswers base;
  std::string error;
  if (!ReadBaseAnswers(std::string(reinterpret_cast<const char*>(data), size), base, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::string answers = VariantAnswers(base, {});
  if (answers.empty()) std::abort();
  BaseAnswers again;
  if (!ReadBaseAnswers(answers, again, error) || again.bare != base.bare) std::abort();
  // A bare coil keeps the terminal answers of an earlier round for a
  // terminated variant; it is not asked them again.
  for (size_t q = 0; q < kQuestions; ++q)
    if (!(base.bare && NameOf(coilfreq::Question(q)).terminal) && again.text[q] != base.text[q]) std::abort();
  return 0;
}
