#pragma once
// A zip archive of whole files, stored without compression: the run's files
// are a few megabytes of text at most, and a stored archive is a few lines
// that any unzip reads.

#include <filesystem>
#include <string>
#include <vector>

namespace coilfreq::web {

// Writes the files (each under its own name, no folders) into archive.
// False with error when a file cannot be read or the archive written.
bool WriteStoredZip(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& files,
                    std::string& error);

// The CRC-32 of ISO 3309 that zip archives carry.
uint32_t Crc32(const std::string& bytes);

}  // namespace coilfreq::web
