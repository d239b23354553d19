// The standard edition's run report header, in user units.
#include "output/output_format.h"

#include <gtest/gtest.h>

#include "core/conversion.h"
#include "tests/typical_coil.h"

namespace coilfreq {
namespace {

using testing::TypicalCoil;

TEST(RunReportHeader, StandardHeaderInUserUnits) {
  CoilParameters c = TypicalCoil<StandardEdition>();
  FinalizeGridScale(c);
  std::string text;
  using F = OutputFormat<StandardEdition>;
  WriteHeader(c, F::HeaderRows(), F::FormatHeaderValue, F::kFileLineEnd, text);
  EXPECT_EQ(text,
            " RESOCAL  V5.50C  June 6, 2000 \r\n"
            "  \r\n"
            " Grid Size = 200.000000\r\n"
            " Scale Multiplier = 1.000000\r\n"
            " Terminated Coil\r\n"
            " Ceiling Distance = 96.000000\r\n"
            " Wall Distance = 60.000000\r\n"
            " Primary Height (Inner Turn) = 20.000000\r\n"
            " Primary Inner Diameter = 6.000000\r\n"
            " Primary  Outer Diameter = 24.000000\r\n"
            " Primary Height (Outer Turn) = 20.000000\r\n"
            " Strike Rail Height = 0.000000\r\n"
            " Strike Rail Diameter = 0.000000\r\n"
            " Secondary Base Height = 20.000000\r\n"
            " Secondary Diameter = 4.500000\r\n"
            " Secondary Length = 24.000000\r\n"
            " Secondary Inductance (mH) = 50.000001\r\n"
            " Terminal-1 Height (center) = 48.000000\r\n"
            " Terminal-1 Cord Diameter = 4.000000\r\n"
            " Terminal-1 C-C Diameter (toroid only)= 16.000000\r\n"
            " Terminal-2 Height (center) = 48.000000\r\n"
            " Terminal-2 Cord Diameter = 0.000000\r\n"
            " Terminal-2 C-C Diameter (toroid only)= 0.000000\r\n"
            " Top Voltage = 1.000000\r\n"
            " Pass     Ccalc (pF)          Change            Fcalc (Hz)\r\n");
}

}  // namespace
}  // namespace coilfreq
