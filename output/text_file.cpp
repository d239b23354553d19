#include "output/text_file.h"

#include <cerrno>
#include <cstring>

namespace coilfreq {

TextFile::TextFile(const std::string& name, const char* mode) : name_(name) {
  errno = 0;
  file_ = std::fopen(name.c_str(), mode);
  if (!file_) error_ = errno ? errno : EIO;
}

TextFile::TextFile(TextFile&& other) noexcept
    : name_(std::move(other.name_)), file_(other.file_), error_(other.error_) {
  other.file_ = nullptr;
}

TextFile::~TextFile() {
  if (file_) std::fclose(file_);
}

void TextFile::Write(std::string_view text) {
  if (!ok() || text.empty()) return;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) error_ = errno ? errno : EIO;
}

bool TextFile::Close() {
  if (!file_) return false;
  errno = 0;
  if (std::fflush(file_) != 0 && error_ == 0) error_ = errno ? errno : EIO;
  errno = 0;
  if (std::fclose(file_) != 0 && error_ == 0) error_ = errno ? errno : EIO;
  file_ = nullptr;
  return error_ == 0;
}

std::string TextFile::Error() const { return name_ + ": " + std::strerror(error_ ? error_ : EIO); }

}  // namespace coilfreq
