#pragma once
// coilfreq-study: runs a coil's answers over a range of values of one or two
// of them, each variant a whole standard-edition run, side by side on the
// processors; or searches one length for a target frequency.

#include <ostream>

namespace coilfreq::study {

// The whole program; returns the exit status.
int StudyMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace coilfreq::study
