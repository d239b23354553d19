#include "study/study_table.h"

#include <gtest/gtest.h>

namespace coilfreq::study {
namespace {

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
