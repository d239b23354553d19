#pragma once
// The standard edition's console and report texts, in one place: the banner
// and version, the confirmation prompt, the review's warnings, the
// start-of-run text, the column heads of the pass lines and the final prompt.
// The question texts and the dialogue's messages, which the classic edition
// shows in its own way, are in core/dialogue_texts.h; the labels of the
// coil's values, which the review and the run report's header both show, in
// core/coil_fields.h.
//
// The standard console writes them as they stand, line ends included.

#include <string>
#include <string_view>

namespace coilfreq {

namespace standard {
inline constexpr std::string_view kVersion = " V5.50C  June 6, 2000 ";
inline constexpr std::string_view kConfirmPrompt = " Is this correct (y=1/n=0) ?\n";
inline constexpr std::string_view kWallsWarning = " WARNING! - Walls are further than the ceiling height.\n";
inline constexpr std::string_view kHeightWarning = " WARNING! - Coil is less than 1/4 of the room height.\n";
inline constexpr std::string_view kPrimaryInsideWarning =
    " WARNING! - Primary inside the Gauss sphere: capacitance will read low.\n";
inline constexpr std::string_view kRailInsideWarning =
    " WARNING! - Strike rail inside the Gauss sphere: capacitance will read low.\n";
inline constexpr std::string_view kPrimaryNotDrawnWarning =
    " WARNING! - Primary inner diameter exceeds outer: none of it is drawn.\n";
inline constexpr std::string_view kStartOfRun = " Calculations are now under way!\n\n Type CONTROL-C to stop.\n\n";
// Without its line end: the console ends it with "\n", the run report with "\r\n".
inline constexpr std::string_view kColumnHeader = " Pass     Ccalc (pF)          Change            Fcalc (Hz)";
inline constexpr std::string_view kFinalPrompt = " type any key and press return ?\n";
}  // namespace standard

// The banner: the program's title, then the version.
const std::string& StandardBanner();
// The run report's first line: the program's name and the version.
const std::string& StandardReportTitle();

}  // namespace coilfreq
