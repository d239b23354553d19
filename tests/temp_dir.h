#pragma once
// A fixture for tests of the file writers: each test runs in a fresh empty
// directory of its own (the files are written to the current directory), and
// the previous working directory is restored afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/files.h"

namespace coilfreq::testing {

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    dir_ = std::make_unique<TempDirectory>();
    std::filesystem::current_path(dir_->path());
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    dir_.reset();
  }
  // The whole file, byte for byte.
  static std::string Slurp(const std::string& name) { return ReadFile(name); }

 private:
  std::filesystem::path previous_;
  std::unique_ptr<TempDirectory> dir_;
};

}  // namespace coilfreq::testing
