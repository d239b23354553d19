#include "study/study_table.h"

#include <gtest/gtest.h>

#include <string>

namespace coilfreq::study {
namespace {

TEST(CsvField, QuotedOnlyWhenItHoldsACommaAQuoteOrALineEnd) {
  struct Case {
    const char* text;
    const char* field;
  } cases[] = {
      {"", ""},
      {"terminal-height (inches)", "terminal-height (inches)"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"semi; colon", "semi; colon"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

TEST(CsvRow, EachKindOfRowSaysWhatItIs) {
  StudyRow ran;
  ran.values = {"44", "a,b"};
  ran.C = "25.1", ran.F = "141000.00", ran.passes = 2, ran.sweeps = 9, ran.seconds = 1.234, ran.done = true;
  ran.warnings = {"Warning: one", "Warning: \"two\""};
  EXPECT_EQ(CsvRow(ran), "44,\"a,b\",25.1,141000.00,2,9,\"Warning: one; Warning: \"\"two\"\"\",1.23,ok");
  // A refused variant has no figures and no time; a shared grid's time is its run's.
  StudyRow refused = ran;
  refused.refused = "The walls are too close to the coil!";
  EXPECT_EQ(CsvRow(refused),
            "44,\"a,b\",,,,,\"Warning: one; Warning: \"\"two\"\"\",,refused: The walls are too close to the coil!");
  StudyRow same = ran;
  same.warnings.clear();
  same.same_as = "40";
  EXPECT_EQ(CsvRow(same), "44,\"a,b\",25.1,141000.00,2,9,,,same grid as 40");
  StudyRow failed = ran;
  failed.warnings.clear();
  failed.failed = "exit status 3";
  EXPECT_EQ(CsvRow(failed), "44,\"a,b\",,,,,,1.23,failed: exit status 3");
}

TEST(CsvTable, ConvergedColumnsOnlyWhenAsked) {
  StudyRow row;
  row.values = {"44"};
  row.C = "25.1", row.F = "141000.00", row.passes = 2, row.sweeps = 9, row.done = true;
  row.converged = {"24.0", "144000.00", "1.047", "25.0", "25.5", "140000.00", "141500.00", {"Warning: w"}};
  EXPECT_EQ(CsvTable({"terminal-height"}, {row}),
            "terminal-height,C (pF),F (Hz),passes,sweeps,warnings,seconds,status\r\n"
            "44,25.1,141000.00,2,9,Warning: w,0.00,ok\r\n");
  EXPECT_EQ(CsvRow(row, true), "44,25.1,141000.00,24.0,144000.00,1.047,25.0,25.5,140000.00,141500.00,2,9,Warning: w,0.00,ok");
  row.failed = "coilfreq: gone";
  EXPECT_EQ(CsvRow(row, true), "44,,,,,,,,,,,,,0.00,failed: coilfreq: gone");
}

}  // namespace
}  // namespace coilfreq::study
