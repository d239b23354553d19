#pragma once
// Files and directories for the tests: whole files read and written byte for
// byte, the CR LF rule of every file the programs write, and directories of
// their own for a test's files.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace coilfreq::testing {

// The whole file, byte for byte ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Every line of the file ends with a carriage return and a line feed.
inline bool AllLinesCrlf(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return text.empty() || text.back() == '\n';
}

// A fresh, empty directory under the system's temporary directory, named
// after the test and the process; left behind for a failed test to be looked at.
inline std::filesystem::path FreshDirectory(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("coilfreq-" + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A new directory of a unique name, removed with everything in it when the
// object goes.
class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "coilfreq-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp: cannot make a directory");
    path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A copy of the program that another user may run whatever the folders
// above the build allow (a checkout under a private home or temporary
// folder): the program and the folder it is copied to are open to all.
// The copies go when the test program ends.
inline std::string ProgramAnyUserMayRun(const std::string& program) {
  struct Copies {
    std::filesystem::path dir;
    std::map<std::string, std::string> made;
    ~Copies() {
      std::error_code ignored;
      if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
  };
  static Copies copies;
  namespace fs = std::filesystem;
  if (const auto it = copies.made.find(program); it != copies.made.end()) return it->second;
  if (copies.dir.empty()) {
    copies.dir = fs::temp_directory_path() / ("coilfreq-programs-" + std::to_string(::getpid()));
    fs::remove_all(copies.dir);
    fs::create_directories(copies.dir);
    fs::permissions(copies.dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  }
  const fs::path copy = copies.dir / fs::path(program).filename();
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return copies.made[program] = copy.string();
}

}  // namespace coilfreq::testing
