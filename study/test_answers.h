#pragma once
// For the study's tests: the examples' answers files, and the typical coil
// read as a study reads it.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "study/study_answers.h"

namespace coilfreq::study {

inline std::string Example(const std::string& name) {
  std::ifstream in(std::string(COILFREQ_EXAMPLES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline BaseAnswers Typical() {
  BaseAnswers base;
  std::string error;
  EXPECT_TRUE(ReadBaseAnswers(Example("typical.txt"), base, error)) << error;
  return base;
}

}  // namespace coilfreq::study
