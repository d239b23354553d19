#include "study/study_table.h"

#include <cstdio>

namespace coilfreq::study {

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char ch : text) {
    if (ch == '"') quoted += '"';
    quoted += ch;
  }
  return quoted + "\"";
}

std::string CsvHeader(const std::vector<std::string>& names) {
  std::string line;
  for (const std::string& name : names) line += CsvField(name) + ",";
  return line + "C (pF),F (Hz),passes,sweeps,warnings,seconds,status";
}

std::string CsvRow(const StudyRow& row) {
  std::string line;
  for (const std::string& value : row.values) line += CsvField(value) + ",";
  const bool ran = row.refused.empty() && row.failed.empty();
  std::string warnings;
  for (const std::string& w : row.warnings) warnings += (warnings.empty() ? "" : "; ") + w;
  char seconds[32] = "";
  if (row.refused.empty()) std::snprintf(seconds, sizeof seconds, "%.2f", row.seconds);
  line += (ran ? row.C : "") + "," + (ran ? row.F : "") + "," + (ran ? std::to_string(row.passes) : "") + "," +
          (ran ? std::to_string(row.sweeps) : "") + "," + CsvField(warnings) + "," + seconds + ",";
  if (!row.refused.empty()) return line + CsvField("refused: " + row.refused);
  if (!row.failed.empty()) return line + CsvField("failed: " + row.failed);
  return line + "ok";
}

std::string CsvTable(const std::vector<std::string>& names, const std::vector<StudyRow>& rows) {
  std::string text = CsvHeader(names) + "\r\n";
  for (const StudyRow& row : rows)
    if (row.done) text += CsvRow(row) + "\r\n";
  return text;
}

}  // namespace coilfreq::study
