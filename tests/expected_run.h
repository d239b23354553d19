#pragma once
// A whole run compared with the expected files kept for it: the answers in
// input.txt, the console text in console.txt, and the files the run writes.
// With COILFREQ_UPDATE_EXPECTED set, the expected files are first written
// afresh from the program (then review the diff).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/files.h"
#include "tests/program_runner.h"

namespace coilfreq::testing {

// Compares a file the run wrote with the kept one.
using CompareFile = std::function<void(const std::string& name, const std::string& got, const std::string& kept)>;

inline void ExpectSameBytes(const std::string& name, const std::string& got, const std::string& kept) {
  EXPECT_TRUE(got == kept) << name << " differs from the kept file";
}

// Runs binary in a fresh directory on expected/input.txt: exit status 0,
// nothing on the error stream, the console text and every one of files as
// kept (each with CR LF line ends).  Returns the run for further checks.
inline ProgramRun ExpectRunMatches(const std::string& binary, const std::filesystem::path& expected,
                                   const std::string& dir_name, const std::vector<std::string>& files,
                                   const CompareFile& compare = ExpectSameBytes) {
  const std::filesystem::path dir = FreshDirectory(dir_name);
  const ProgramRun run = RunProgram(binary, ReadFile(expected / "input.txt"), dir);
  const bool update = std::getenv("COILFREQ_UPDATE_EXPECTED") != nullptr;
  if (update) WriteFile(expected / "console.txt", run.out);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, ReadFile(expected / "console.txt"));
  for (const std::string& file : files) {
    SCOPED_TRACE(expected / file);
    const std::string text = ReadFile(dir / file);
    if (update) WriteFile(expected / file, text);
    EXPECT_TRUE(AllLinesCrlf(text)) << file;
    compare(file, text, ReadFile(expected / file));
  }
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace coilfreq::testing
