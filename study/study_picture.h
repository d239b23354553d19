#pragma once
// The study's picture: F and C against the first varied answer, one curve
// per value of the second, drawn with cairo into a PNG or SVG file.

#include <string>
#include <vector>

#include "study/study_table.h"

namespace coilfreq::study {

struct PictureAxes {
  std::string x_label;      // the first varied answer, with its unit
  std::string curve_name;   // the second varied answer; empty for a line study
  std::string title;
};

// Draws the rows that have figures into path, under a temporary name first
// and renamed when whole.  False with error when it cannot be written.
bool WriteStudyPicture(const std::string& path, bool svg, const PictureAxes& axes,
                       const std::vector<StudyRow>& rows, std::string& error);

}  // namespace coilfreq::study
