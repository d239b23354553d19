#include "core/conversion.h"

namespace coilfreq {

namespace {
using C = CoilParameters;
using Row = HeaderRow<StandardEdition>;
constexpr auto R = CellConversion::Round;
constexpr auto S = CellConversion::Scale;
}  // namespace

const std::vector<Row>& StandardHeaderRows() {
  static const std::vector<Row> rows = JoinRows<StandardEdition>({
      {
          {" RESOCAL  V5.50C  June 6, 2000 "},
          {"  "},
          {" Grid Size = ", [](const C& c) { return double(c.Acc); }},
          {" Scale Multiplier = ", [](const C& c) { return c.Mult; }},
          {{}, nullptr, CellConversion::None, nullptr, &CoilTypeLine<StandardEdition>},
      },
      RoomAndSecondaryHeaderRows<StandardEdition>(),
      {
          {" Secondary Inductance (mH) = ", [](const C& c) { return 1000.0 * double(c.SecInd); }},
          {" Terminal-1 Height (center) = ", [](const C& c) { return double(c.TermH); }, R, &C::TermH},
          {" Terminal-1 Cord Diameter = ", [](const C& c) { return 2.0 * double(c.TermR); }, S, &C::TermR},
          {" Terminal-1 C-C Diameter (toroid only)= ", [](const C& c) { return double(c.TermD); }, S, &C::TermD},
          {" Terminal-2 Height (center) = ", [](const C& c) { return double(c.TermH2); }, R, &C::TermH2},
          {" Terminal-2 Cord Diameter = ", [](const C& c) { return 2.0 * double(c.TermR2); }, S, &C::TermR2},
          {" Terminal-2 C-C Diameter (toroid only)= ", [](const C& c) { return double(c.TermD2); }, S, &C::TermD2},
          {" Top Voltage = ", [](const C& c) { return double(c.TermV); }},
          {" Pass     Ccalc (pF)          Change            Fcalc (Hz)"},
      },
  });
  return rows;
}

}  // namespace coilfreq
