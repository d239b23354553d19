#pragma once
// The directory a study writes its results into (--out), and what the study
// may touch there.  A study touches only what it made itself: its table and
// picture, its working folder and the variants' folders, each marked as the
// study's own.  The directory's mark is also its lock: one study at a time
// writes in a directory, for as long as it runs.

#include <optional>
#include <string>
#include <vector>

namespace coilfreq::study {

// In the study's directory: the mark that an earlier study wrote its results
// here, and the lock (with the process number of the study holding it).
inline constexpr const char* kStudyMark = ".coilfreq-study";
// In each variant's folder: the names of the files its run made, a line each.
inline constexpr const char* kRunMark = ".coilfreq-study-run";
// The working folder: the variants' answers and their runs under way.
inline constexpr const char* kWorkFolder = ".study-work";

class StudyDirectory {
 public:
  // Claims dir (made when it is not there) for a study.  A directory that
  // holds anything is refused unless force; then what an earlier study made
  // there goes, and what it did not make stays: its paths (relative to dir)
  // are in *stays.  A directory another study holds is refused at once.
  // Nothing when refused, with the reason in *error.
  static std::optional<StudyDirectory> Claim(const std::string& dir, bool force, std::vector<std::string>* stays,
                                             std::string* error);
  StudyDirectory(StudyDirectory&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  StudyDirectory& operator=(StudyDirectory&&) = delete;
  ~StudyDirectory();

 private:
  explicit StudyDirectory(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Moves the files of a finished run (in run_dir) to the variant's folder
// target and marks them as the study's.  A target that is not the study's
// own is not touched: false, with the reason in *error.
bool KeepRunFiles(const std::string& run_dir, const std::string& target, std::string* error);

// The paths of stays for one line: the first few, then how many more.
std::string StaysList(const std::vector<std::string>& stays);

}  // namespace coilfreq::study
