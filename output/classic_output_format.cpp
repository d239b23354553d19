/*
 * Builds the header rows once, on first use, and shares them from then on, while the clock row
 * holds a function instead of text, so the time is not frozen with the rest.
 */
#include "output/classic_output_format.h"

#include <cstdio>
#include <ctime>

namespace coilfreq {

std::string ClassicClockLine(std::time_t seconds, int hundredths,
                             std::tm* (*to_calendar)(const std::time_t*, std::tm*)) {
  // Done before the breakdown so that to_calendar makes the carry; adding to tm_sec afterwards
  // could print 60 seconds.
  if (hundredths >= 50) ++seconds;
  std::tm t{};
  to_calendar(&seconds, &t);
  char text[64];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d      %02d-%02d-%04d", t.tm_hour, t.tm_min, t.tm_sec,
                t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return text;
}

std::string ClassicClockLineNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // Whole hundredths, 0 to 99, cut rather than rounded: 499999999 ns gives 49 and keeps the
  // second, 500000000 gives 50 and moves to the next.
  return ClassicClockLine(now.tv_sec, int(now.tv_nsec / 10000000));
}

const std::vector<HeaderRow<ClassicEdition>>& ClassicHeaderRows() {
  static const std::string title = " RESOCAL " + std::string(classic::kVersion);
  static const std::vector<HeaderRow<ClassicEdition>> rows = JoinRows<ClassicEdition>({
      {
          {title},
          {"  "},
          {{}, nullptr, [](const ClassicCoilParameters&) { return ClassicClockLineNow(); }},
          {"  "},
      },
      CoilFieldHeaderRows<ClassicEdition>(),
      {
          {"  "},
          {"  "},
          {ClassicColumnHeader()},
          {"  "},
      },
  });
  return rows;
}

}  // namespace coilfreq
