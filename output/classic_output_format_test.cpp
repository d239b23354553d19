// The classic edition's files and pass line: the run report's header (its
// clock line apart) with the conversion it drives, the clock line itself,
// the pass line, and the dump and map value formats.
#include "output/classic_output_format.h"

#include <gtest/gtest.h>

#include "core/conversion.h"
#include "output/field_maps.h"
#include "output/geometry_dump.h"
#include "tests/temp_dir.h"
#include "tests/typical_coil.h"

namespace coilfreq {
namespace {

using Classic = OutputFormat<ClassicEdition>;

ClassicCoilParameters TypicalCoil() { return testing::TypicalCoil<ClassicEdition>(); }

TEST(ClassicHeader, LinesInUserUnitsThenTheRecordInCells) {
  ClassicCoilParameters c = TypicalCoil();
  FinalizeGridScale(c);
  std::string text;
  WriteHeader(c, Classic::HeaderRows(), Classic::FormatHeaderValue, Classic::kFileLineEnd, text);
  ConvertToCells(c);
  // The third line is the clock's: check its shape, then set it aside.
  const std::size_t clock = text.find("  \r\n") + 4;
  const std::size_t clock_end = text.find("\r\n", clock);
  const std::string clock_line = text.substr(clock, clock_end - clock);
  EXPECT_TRUE(clock_line.size() == 24 && clock_line[2] == ':' && clock_line[5] == ':' &&
              clock_line.substr(8, 6) == "      " && clock_line[16] == '-' && clock_line[19] == '-')
      << clock_line;
  text.replace(clock, clock_end - clock, "<clock>");
  EXPECT_EQ(text,
            " RESOCAL  V5.50HS  June 6, 2000  Tamrovel\r\n"
            "  \r\n"
            "<clock>\r\n"
            "  \r\n"
            " Scale Multiplier =  1 \r\n"
            " Terminated Coil\r\n"
            " Ceiling Distance =  96 \r\n"
            " Wall Distance =  60 \r\n"
            " Primary Height (Inner Turn) =  20 \r\n"
            " Primary Inner Diameter =  6 \r\n"
            " Primary  Outer Diameter =  24 \r\n"
            " Primary Height (Outer Turn) =  20 \r\n"
            " Strike Rail Height =  0 \r\n"
            " Strike Rail Diameter =  0 \r\n"
            " Secondary Base Height =  20 \r\n"
            " Secondary Diameter =  4.5 \r\n"
            " Secondary Length =  24 \r\n"
            " Secondary Inductance (mH) =  50 \r\n"
            " Terminal-1 Height (center) =  48 \r\n"
            " Terminal-1 Diameter =  4 \r\n"
            " Terminal-1 C-C Diameter (toroid only)=  16 \r\n"
            " Terminal-2 Height (center) =  48 \r\n"
            " Terminal-2 Diameter =  0 \r\n"
            " Terminal-2 C-C Diameter (toroid only)=  0 \r\n"
            " Top Voltage =  1 \r\n"
            "  \r\n"
            "  \r\n"
            " Pass    Ccalc (pF)          % Change            Fcalc (Hz)\r\n"
            "  \r\n");
  // At the final scale 1.3333334: rounded heights, scaled sizes.
  EXPECT_EQ(c.AcF, 1.3333334f);
  EXPECT_EQ(c.Ceil, 128);
  EXPECT_EQ(c.Wall, 80);
  EXPECT_EQ(c.PriD0, 8);
  EXPECT_EQ(c.SecB, 27);
  EXPECT_EQ(c.SecL, 32);
  EXPECT_EQ(c.SecD, static_cast<float>(4.5 * double(1.3333334f)));
  EXPECT_EQ(c.TermH, 64);
  EXPECT_EQ(c.TermR, static_cast<float>(2.0 * double(1.3333334f)));
  EXPECT_EQ(c.TermD, static_cast<float>(16.0 * double(1.3333334f)));
  EXPECT_EQ(c.SecInd, static_cast<float>(double(50.0f) / 1000.0));
}

// hh:mm:ss, six blanks, mm-dd-yyyy; the hundredths round the seconds, 50
// and over up, and the carry runs into the minutes, hours and the date.
TEST(ClassicHeader, ClockLine) {
  struct Case {
    std::time_t t;
    int hundredths;
    const char* line;
  } const cases[] = {
      {1772874308, 0, "09:05:08      03-07-2026"},
      {1772874308, 49, "09:05:08      03-07-2026"},
      {1772874308, 50, "09:05:09      03-07-2026"},
      {1772886899, 50, "12:35:00      03-07-2026"},
      {1798761599, 49, "23:59:59      12-31-2026"},
      {1798761599, 50, "00:00:00      01-01-2027"},
  };
  for (const Case& k : cases) EXPECT_EQ(ClassicClockLine(k.t, k.hundredths, gmtime_r), k.line) << k.t;
}

// 20 pF after the starting 1e-14 F, 50 mH: C=, 20, the change 199900 from
// column 30, F = 159154.9 from column 50.  The run report gets the same text.
TEST(ClassicPassLine, FirstAndSecondPass) {
  ClassicCoilParameters c;
  c.TermV = 1;
  c.SecInd = 0.05f;
  const PassFigures first = EvaluatePass<ClassicEdition>(2e-11, c, RunState<ClassicEdition>().Cap1);
  const PassFigures second = EvaluatePass<ClassicEdition>(2.01e-11, c, first.Cap);
  EXPECT_EQ(Classic::PassLine(1000, first, 80, "\n"),
            " 1000    C= 20                199900             F = 159154.9 \n");
  EXPECT_EQ(Classic::PassLine(2000, second, 80, "\n"),
            " 2000    C= 20.1              .4999993           F = 158758.5 \n");
  EXPECT_EQ(Classic::PassLine(2000, second, 0, "\r\n"),
            " 2000    C= 20.1              .4999993           F = 158758.5 \r\n");
  const PassFigures falling{-2e-11f, -0.5f, 0.0f};
  EXPECT_EQ(Classic::PassLine(1000000, falling, 0, "\r\n"),
            " 1000000 C=-20               -.5                 F = 0 \r\n");
}

using ClassicFiles = testing::InTempDir;

// Every value a sign position, its digits and a blank; rows end with two
// more blanks and CRLF.
TEST_F(ClassicFiles, DumpAndMapsOfASmallRoom) {
  auto g = AllocateFieldGrid(2, 2);
  ASSERT_TRUE(g);
  g->P(0, 0) = 1;
  g->P(1, 0) = -1;
  g->A(0, 1) = 1;
  std::string error;
  ASSERT_TRUE(WriteGeometryDump<ClassicEdition>(*g, 2, 2, &error)) << error;
  EXPECT_EQ(Slurp("Diag.xls"),
            " 0  0  0  0  0   \r\n"
            " 0  0  0  0  0   \r\n"
            " 0 -1  1 -1  0   \r\n");
  ASSERT_TRUE(WritePotentialMap<ClassicEdition>(*g, 2, 2, 0, &error)) << error;
  EXPECT_EQ(Slurp("Voutput.xls"),
            " 0  0  0  0  0   \r\n"
            " 0  0  1  0  0   \r\n"
            " 0  0  0  0  0   \r\n");
  ASSERT_TRUE(WriteGradientMap<ClassicEdition>(*g, 2, 2, 2.0f, 0, &error)) << error;
  EXPECT_EQ(Slurp("Soutput.xls"), " .5  .5   \r\n");
}

}  // namespace
}  // namespace coilfreq
