#pragma once
// The geometry dump: the fixed-cell mask as a grid of numbers a spreadsheet
// opens, the room's whole cross-section with the ceiling row first and each
// row mirrored about the axis (wall .. 1, 0, 1 .. wall).  1 is an electrode,
// -1 the Gauss circle, 0 free space.  The margin is not written.

#include <string>

#include "grid/field_grid.h"
#include "output/output_format.h"
#include "output/text_file.h"

namespace coilfreq {

// Writes the dump and closes it; false, with the reason in *error, when the
// file could not be created or written.
template <class E>
bool WriteGeometryDump(const FieldGrid& g, int Wall, int Ceil, std::string* error) {
  using F = OutputFormat<E>;
  TextFile file = TextFile::Create(F::kGeometryDump);
  std::string row;
  for (int ypcnt = Ceil; ypcnt >= 0 && file.ok(); --ypcnt) {
    row.clear();
    for (int xpcnt = Wall; xpcnt >= 0; --xpcnt) F::AppendMaskValue(row, g.P(xpcnt, ypcnt));
    for (int xpcnt = 1; xpcnt <= Wall; ++xpcnt) F::AppendMaskValue(row, g.P(xpcnt, ypcnt));
    row += F::kRowEnd;
    file.Write(row);
  }
  if (file.Close()) return true;
  if (error) *error = file.Error();
  return false;
}

}  // namespace coilfreq
