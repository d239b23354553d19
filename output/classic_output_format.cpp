#include "output/classic_output_format.h"

#include <cstdio>
#include <ctime>

namespace coilfreq {

std::string ClassicClockLine(std::time_t seconds, int hundredths,
                             std::tm* (*to_calendar)(const std::time_t*, std::tm*)) {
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
  return ClassicClockLine(now.tv_sec, int(now.tv_nsec / 10000000));
}

namespace {
using C = ClassicCoilParameters;
using Row = HeaderRow<ClassicEdition>;
}  // namespace

const std::vector<Row>& ClassicHeaderRows() {
  static const std::string title = " RESOCAL " + std::string(classic::kVersion);
  static const std::vector<Row> rows = JoinRows<ClassicEdition>({
      {
          {title},
          {"  "},
          {{}, nullptr, [](const C&) { return ClassicClockLineNow(); }},
          {"  "},
          {" Scale Multiplier = ", [](const C& c) { return double(c.Mult); }},
          {{}, nullptr, &CoilTypeLine<ClassicEdition>},
      },
      RoomAndSecondaryHeaderRows<ClassicEdition>(),
      {
          {" Secondary Inductance (mH) = ", [](const C& c) { return double(float(1000.0 * double(c.SecInd))); }},
          {" Terminal-1 Height (center) = ", [](const C& c) { return double(c.TermH); }},
          {" Terminal-1 Diameter = ", [](const C& c) { return double(float(2.0 * double(c.TermR))); }},
          {" Terminal-1 C-C Diameter (toroid only)= ", [](const C& c) { return double(c.TermD); }},
          {" Terminal-2 Height (center) = ", [](const C& c) { return double(c.TermH2); }},
          {" Terminal-2 Diameter = ", [](const C& c) { return double(float(2.0 * double(c.TermR2))); }},
          {" Terminal-2 C-C Diameter (toroid only)= ", [](const C& c) { return double(c.TermD2); }},
          {" Top Voltage = ", [](const C& c) { return double(c.TermV); }},
          {"  "},
          {"  "},
          {ClassicColumnHeader()},
          {"  "},
      },
  });
  return rows;
}

}  // namespace coilfreq
