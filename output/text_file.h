#pragma once
// A text file that is created (or appended to), written and closed within one
// phase or pass, with every failure noticed: opening, writing and closing.

#include <cstdio>
#include <string>
#include <string_view>

namespace coilfreq {

class TextFile {
 public:
  static TextFile Create(const std::string& name) { return TextFile(name, "wb"); }
  static TextFile Append(const std::string& name) { return TextFile(name, "ab"); }
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&&) = delete;
  ~TextFile();

  bool ok() const { return file_ != nullptr && error_ == 0; }
  // Writes nothing once something has failed.
  void Write(std::string_view text);
  // Closes the file; true when every step succeeded.
  bool Close();
  // "name: reason" for the first failure.
  std::string Error() const;

 private:
  TextFile(const std::string& name, const char* mode);
  std::string name_;
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

}  // namespace coilfreq
