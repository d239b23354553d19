/*
 * Joins the title and version texts into strings built once, on the first call, and returned by
 * reference afterwards.
 */
#include "core/standard_texts.h"

#include "core/dialogue_texts.h"

namespace coilfreq {

const std::string& StandardBanner() {
  static const std::string banner = std::string(kProgramTitle) + "\n" + std::string(standard::kVersion) + "\n\n";
  return banner;
}

const std::string& StandardReportTitle() {
  static const std::string title = " RESOCAL " + std::string(standard::kVersion);
  return title;
}

}  // namespace coilfreq
