/*
 * Builds the rows of the standard report's header: labels, most of them paired with a function
 * that reads one value from the coil record. The rows hold no values themselves, so one table
 * serves any record.
 */
#include "core/conversion.h"

#include "core/standard_texts.h"

namespace coilfreq {

namespace {
using C = CoilParameters;
using Row = HeaderRow<StandardEdition>;
}  // namespace

const std::vector<Row>& StandardHeaderRows() {
  // Built on the first call and shared by later ones, so the returned reference stays valid.
  static const std::vector<Row> rows = JoinRows<StandardEdition>({
      {
          {StandardReportTitle()},
          {"  "},
          {" Grid Size = ", [](const C& c) { return double(c.Acc); }},
          {" Scale Multiplier = ", [](const C& c) { return c.Mult; }},
          {{}, nullptr, &CoilTypeLine<StandardEdition>},
      },
      RoomAndSecondaryHeaderRows<StandardEdition>(),
      {
          {" Secondary Inductance (mH) = ", [](const C& c) { return 1000.0 * double(c.SecInd); }},
          {" Terminal-1 Height (center) = ", [](const C& c) { return double(c.TermH); }},
          {" Terminal-1 Cord Diameter = ", [](const C& c) { return 2.0 * double(c.TermR); }},
          {" Terminal-1 C-C Diameter (toroid only)= ", [](const C& c) { return double(c.TermD); }},
          {" Terminal-2 Height (center) = ", [](const C& c) { return double(c.TermH2); }},
          {" Terminal-2 Cord Diameter = ", [](const C& c) { return 2.0 * double(c.TermR2); }},
          {" Terminal-2 C-C Diameter (toroid only)= ", [](const C& c) { return double(c.TermD2); }},
          {" Top Voltage = ", [](const C& c) { return double(c.TermV); }},
          {standard::kColumnHeader},
      },
  });
  return rows;
}

}  // namespace coilfreq
