/*
 * Builds a zip archive in memory, then writes it in one go. Each input adds a header, name and
 * data to one string and a matching directory entry to another; the directory and an end record
 * follow the data. The archive path is opened only after all inputs are read, so an unreadable one
 * leaves an existing archive untouched.
 */
#include "web/zip_file.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace coilfreq::web {

uint32_t Crc32(const std::string& bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      // For n = 128, seven shifts give 1 and the eighth step gives 0xedb88320.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) c = table[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

namespace {
void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xff);
  s += char((v >> 8) & 0xff);
}
// Low half first: 0x04034b50 becomes the bytes 50 4b 03 04.
void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xffff);
  Put16(s, v >> 16);
}
// 1 January 1980, the earliest time a zip entry can carry: the archive of the
// same files is the same bytes.
constexpr uint32_t kDosTime = 0, kDosDate = (1 << 5) | 1;
}  // namespace

bool WriteStoredZip(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& files,
                    std::string& error) {
  std::string out, central;
  for (const std::filesystem::path& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    // Tests in, not body: an empty file sets failbit on body, yet is still a valid entry of size
    // 0.
    if (!in) {
      error = path.filename().string() + ": cannot be read";
      return false;
    }
    const std::string data = body.str();
    const std::string name = path.filename().string();
    // The first test keeps the subtraction from wrapping around.
    if (data.size() >= 0xffffffffu || out.size() >= 0xffffffffu - data.size()) {
      error = name + ": too large for a zip archive without its 64-bit extension";
      return false;
    }
    // The offset must be taken before the local header is appended, since the directory entry
    // points at that header.
    const uint32_t crc = Crc32(data), offset = uint32_t(out.size()), size = uint32_t(data.size());
    // Both headers share this run of fields; size appears twice because stored data has equal
    // compressed and uncompressed sizes.
    auto common = [&](std::string& s) {
      Put16(s, 20);  // version needed: 2.0
      Put16(s, 0);   // flags
      Put16(s, 0);   // stored
      Put16(s, kDosTime);
      Put16(s, kDosDate);
      Put32(s, crc);
      Put32(s, size);
      Put32(s, size);
      Put16(s, uint32_t(name.size()));
      Put16(s, 0);  // no extra field
    };
    Put32(out, 0x04034b50);
    common(out);
    out += name;
    out += data;
    Put32(central, 0x02014b50);
    Put16(central, 20);  // made by: 2.0
    common(central);
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, 0);  // external attributes
    Put32(central, offset);
    central += name;
  }
  // Taken before the directory is appended, so it marks the directory's start.
  const uint32_t central_offset = uint32_t(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, uint32_t(files.size()));
  Put16(out, uint32_t(files.size()));
  Put32(out, uint32_t(central.size()));
  Put32(out, central_offset);
  Put16(out, 0);
  std::ofstream file(archive, std::ios::binary | std::ios::trunc);
  file << out;
  // Closing flushes buffered bytes, so a late write failure shows in the test below.
  file.close();
  if (!file) {
    error = archive.filename().string() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace coilfreq::web
