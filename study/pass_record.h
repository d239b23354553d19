#pragma once
// The figures of a run, read back from its run report: the pass records
// "%6d   C=%3.5f       Err%%=%4.6f       F=%7.2f" (sweeps, pF, per cent, Hz),
// the last one being the run's figure.  Everything else in the report (the
// header, the converged figures' own lines) is passed over.

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace coilfreq::study {

// One record's fields as the report spells them.
struct PassRecord {
  long sweeps = 0;
  std::string C, Err, F;  // the printed digits
};

// True when line (without its line end) is a pass record.
bool ParsePassRecord(std::string_view line, PassRecord& record);

// What a converged run (coilfreq --converged) says after its records, as
// printed; each empty where the report does not say it.
struct ConvergedFigures {
  std::string electrostatic_C, electrostatic_F;  // pF, Hz: the charge on the coil itself
  std::string ratio;                             // Gauss sphere C / electrostatic C
  std::string C_low, C_high, F_low, F_high;      // the figure on the neighbouring grids
  std::vector<std::string> notes;                // its warning, or why there is no sphere figure
};

struct RunFigures {
  std::string C;    // pF, the last record's own digits
  std::string F;    // Hz
  int passes = 0;   // records in the report
  long sweeps = 0;  // the last record's count (multigrid cycles in a converged run)
  ConvergedFigures converged;
};

// True when line (without its line end) is one of a converged run's lines
// after its records; what it says goes into figures.
bool ParseConvergedLine(std::string_view line, ConvergedFigures& figures);

// Reads a run report from in.  A record is one short line, so a line longer
// than any record is skipped as it is read, never held: a report of any size
// costs the same little memory.  False with error when it holds no record.
bool ReadRunFigures(std::istream& in, RunFigures& figures, std::string& error);

}  // namespace coilfreq::study
