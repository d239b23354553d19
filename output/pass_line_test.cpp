#include <gtest/gtest.h>

#include <string>

#include "core/standard_texts.h"
#include "output/output_format.h"

namespace coilfreq {
namespace {

using Standard = OutputFormat<StandardEdition>;

PassFigures Figures(float Cap, float Erp, float Fo) { return {Cap, Erp, Fo}; }

// "%6d   " then "C=%3.5f       Err%%=%4.6f       F=%7.2f": the capacitance in
// picofarads, the signed change in percent, the frequency in hertz.
TEST(StandardPassLine, Examples) {
  struct Case {
    int32_t count;
    PassFigures f;
    const char* line;
  } const cases[] = {
      {1000, Figures(2e-11f, 1999900.0f, 159154.94f),
       "  1000   C=20.00000       Err%=1999900.000000       F=159154.94\n"},
      {2000, Figures(2.01e-11f, 0.499999344f, 158758.531f),
       "  2000   C=20.10000       Err%=0.499999       F=158758.53\n"},
      {1000000, Figures(2e-11f, 0.00005f, 159154.94f),
       "1000000   C=20.00000       Err%=0.000050       F=159154.94\n"},
      {3000, Figures(-2e-11f, -0.5f, 0.0f), "  3000   C=-20.00000       Err%=-0.500000       F=   0.00\n"},
      {4000, Figures(2e-11f, 0.012345678f, 159154.94f),
       "  4000   C=20.00000       Err%=0.012346       F=159154.94\n"},
  };
  for (const auto& k : cases) EXPECT_EQ(Standard::PassLine(k.count, k.f, 80, "\n"), k.line) << k.count;
}

// The figures straight from the evaluation of a first and a second pass.
TEST(StandardPassLine, FromEvaluatedPasses) {
  CoilParameters c;
  c.TermV = 1;
  c.SecInd = 0.05f;
  const PassFigures first = EvaluatePass<StandardEdition>(2e-11, c, RunState<StandardEdition>().Cap1);
  const PassFigures second = EvaluatePass<StandardEdition>(2.01e-11, c, first.Cap);
  EXPECT_EQ(Standard::PassLine(1000, first, 80, "\n"),
            "  1000   C=20.00000       Err%=1999900.000000       F=159154.94\n");
  EXPECT_EQ(Standard::PassLine(2000, second, 80, "\n"),
            "  2000   C=20.10000       Err%=0.499999       F=158758.53\n");
}

// The run report's record is the same text, ended by CRLF.
TEST(StandardPassLine, RunReportRecordEndsWithCrLf) {
  const PassFigures f = Figures(2e-11f, 1999900.0f, 159154.94f);
  EXPECT_EQ(Standard::PassLine(1000, f, 0, Standard::kFileLineEnd),
            "  1000   C=20.00000       Err%=1999900.000000       F=159154.94\r\n");
}

// "Pass" in columns 2 to 5, "Ccalc (pF)" from 11, "Change" from 31,
// "Fcalc (Hz)" from 49 (columns counted from 1).
TEST(StandardPassLine, ColumnHeader) {
  const std::string h(standard::kColumnHeader);
  EXPECT_EQ(h, " Pass     Ccalc (pF)          Change            Fcalc (Hz)");
  EXPECT_EQ(h.find("Pass"), 1u);
  EXPECT_EQ(h.find("Ccalc (pF)"), 10u);
  EXPECT_EQ(h.find("Change"), 30u);
  EXPECT_EQ(h.find("Fcalc (Hz)"), 48u);
}

}  // namespace
}  // namespace coilfreq
