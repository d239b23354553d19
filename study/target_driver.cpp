#include "study/target_driver.h"

#include <algorithm>
#include <cstdlib>

namespace coilfreq::study {

namespace {

std::string CellPositionsText(size_t count) {
  return std::to_string(count) + " cell position" + (count == 1 ? "" : "s");
}

}  // namespace

CellSource::CellSource(const std::vector<CellPosition>& positions)
    : space_([&] {
        std::vector<std::string> values;
        for (const CellPosition& p : positions) values.push_back(p.value);
        return values;
      }()) {
  for (const CellPosition& p : positions) cells_of_[p.value] = p.cells;
}

// Every cell position at once where that is no slower than refining: all of
// them in one round side by side, or a few hundred converged runs, each a
// small fraction of a run by passes.
bool CellSource::RunEvery(bool converged, size_t at_once) const {
  return space_.size() <= 300 && (converged || space_.size() <= at_once + 2);
}

std::string CellSource::Where(const std::string& name, const SearchPoint& point, const std::string&) const {
  const auto cells = cells_of_.find(point.value);
  return name + "=" + point.value + " (" + std::to_string(long(cells == cells_of_.end() ? 0 : cells->second)) +
         " cells)";
}

std::string CellSource::TurnFound(bool run_every) const {
  return run_every ? " (every position)" : " (F's turn found between neighbouring positions)";
}

std::string CellSource::RanOver(const std::string& name, const std::string& interval) const {
  return " for " + CellPositionsText(space_.size()) + " of " + name + " over " + interval;
}

std::string CellSource::Announced() const { return " (" + CellPositionsText(space_.size()) + ")"; }

DrawnSource::DrawnSource(const BaseAnswers& base, const Vary& vary)
    : base_(base),
      question_(vary.name->question),
      low_{vary.values[0], ValueOf(vary.values[0])},
      high_{vary.values[1], ValueOf(vary.values[1])} {}

std::optional<Drawing> DrawnSource::DrawingAt(const std::string& value) const {
  return DrawingOf(VariantAnswers(base_, {{question_, value}}));
}

std::string DrawnSource::Where(const std::string& name, const SearchPoint&, const std::string& row_value) const {
  return name + "=" + row_value;
}

std::string DrawnSource::CrossingNote(const std::string& name, const Crossing& crossing) const {
  return " (the drawing changes between " + name + "=" + crossing.lo.value + " and " + crossing.hi.value + ")";
}

std::unique_ptr<PositionSource> PositionsOf(const BaseAnswers& base, const Vary& vary) {
  if (NameOf(vary.name->question).drawn) {
    for (const std::string& end : vary.values)
      if (!DrawingOf(VariantAnswers(base, {{vary.name->question, end}}))) return nullptr;
    return std::make_unique<DrawnSource>(base, vary);
  }
  const std::vector<CellPosition> positions =
      CellPositions(base, vary.name->question, vary.values[0], vary.values[1]);
  if (positions.empty()) return nullptr;
  return std::make_unique<CellSource>(positions);
}

std::string SearchAnnouncement(const PositionSource& source, const TargetQuestion& question) {
  return "searching " + std::string(question.vary->name->name) + " over " + Interval(*question.vary) +
         source.Announced() + " for F=" + question.target_text + " Hz";
}

namespace {

// The search's points as the study's rows: each value's row, and for a
// terminal's size the row of a value drawn alike (the same grid gives the
// same figures).
class PointRows {
 public:
  PointRows(const PositionSource& source, SearchRows& rows) : source_(source), rows_(rows) {}

  bool Run(const std::vector<SearchPoint>& points, std::vector<std::optional<double>>& F, size_t& fresh) {
    std::vector<size_t> new_rows;
    for (const SearchPoint& p : points) {
      if (row_of_.count(p.value)) continue;
      std::optional<Drawing> drawing = source_.DrawingAt(p.value);
      const auto same = std::find_if(drawn_.begin(), drawn_.end(),
                                     [&](const auto& e) { return drawing && e.first == *drawing; });
      if (same != drawn_.end()) {
        row_of_[p.value] = same->second;
        continue;
      }
      row_of_[p.value] = rows_.rows.size();
      new_rows.push_back(rows_.rows.size());
      rows_.rows.push_back(rows_.make_row(p.value));
      if (drawing) drawn_.emplace_back(std::move(*drawing), new_rows.back());
    }
    fresh = new_rows.size();
    if (!new_rows.empty() && !rows_.run(new_rows)) return false;
    for (size_t i = 0; i < points.size(); ++i) F[i] = FigureOf(Row(points[i].value));
    return true;
  }

  const StudyRow& Row(const std::string& value) { return rows_.rows[row_of_[value]]; }
  // Why the row of value gives no figure.
  std::string Reason(const std::string& value) {
    const StudyRow& row = Row(value);
    return row.refused.empty() ? row.failed : row.refused;
  }

 private:
  static std::optional<double> FigureOf(const StudyRow& row) {
    if (!row.refused.empty() || !row.failed.empty()) return std::nullopt;
    return std::strtod(row.F.c_str(), nullptr);
  }

  const PositionSource& source_;
  SearchRows& rows_;
  std::map<std::string, size_t> row_of_;
  std::vector<std::pair<Drawing, size_t>> drawn_;
};

// The verdict's lines on what the search found.
class VerdictWriter {
 public:
  VerdictWriter(const PositionSource& source, const TargetQuestion& question, PointRows& rows)
      : source_(source), question_(question), rows_(rows), name_(question.vary->name->name) {}

  std::string Where(const SearchPoint& p) { return source_.Where(name_, p, RowValue(p)); }
  std::string FAt(const SearchPoint& p) { return rows_.Row(p.value).F + " Hz"; }
  std::string RowValue(const SearchPoint& p) { return rows_.Row(p.value).values[0]; }

  std::string NoFigureAtEnd(const SearchOutcome& found) {
    return "no search: the variant " + Where(SearchPoint{found.no_figure, 0}) +
           " gives no figure: " + rows_.Reason(found.no_figure);
  }
  std::string Between(const Crossing& c) {
    std::string line = "the target " + question_.target_text + " Hz lies between " + Where(c.lo) + " with F=" +
                       FAt(c.lo) + " and " + Where(c.hi) + " with F=" + FAt(c.hi);
    line += source_.CrossingNote(name_, c);
    if (c.lo.place != c.hi.place) line += "; nearest: " + name_ + "=" + RowValue(c.Nearest(question_.target));
    return line;
  }
  std::string Stopped(const SearchOutcome& found) {
    return "the search stopped: " + name_ + "=" + found.no_figure + " gives no figure: " +
           rows_.Reason(found.no_figure);
  }
  std::string OutOfReach(const SearchOutcome& found) {
    std::string line =
        "the target " + question_.target_text + " Hz lies outside the F reached over " + Interval(*question_.vary);
    if (found.points == 1) return line + ": its one cell position gives " + FAt(found.lowest) + " at " +
                                  Where(found.lowest);
    line += " at the " + std::to_string(found.points) + source_.PointsRun();
    if (found.ends_on_one_side) line += source_.TurnFound(question_.run_every);
    return line + ": from " + FAt(found.lowest) + " at " + Where(found.lowest) + " to " + FAt(found.highest) +
           " at " + Where(found.highest);
  }

 private:
  const PositionSource& source_;
  const TargetQuestion& question_;
  PointRows& rows_;
  const std::string name_;
};

}  // namespace

TargetVerdict SearchTarget(const PositionSource& source, const TargetQuestion& question, SearchRows& rows) {
  PointRows points(source, rows);
  SearchPlan plan;
  plan.target = question.target;
  plan.run_every = question.run_every;
  const SearchOutcome found =
      FindCrossings(source.Space(), source.Low(), source.High(), plan,
                    [&](const std::vector<SearchPoint>& p, std::vector<std::optional<double>>& F, size_t& fresh) {
                      return points.Run(p, F, fresh);
                    });
  TargetVerdict verdict;
  if (found.end == SearchOutcome::End::Interrupted) {
    verdict.interrupted = true;
    return verdict;
  }
  VerdictWriter words(source, question, points);
  if (found.end == SearchOutcome::End::NoFigureAtEnd) {
    verdict.lines.push_back(words.NoFigureAtEnd(found));
    verdict.status = 1;
  } else {
    for (const Crossing& c : found.crossings) verdict.crossings.emplace_back(ValueOf(c.lo.value), ValueOf(c.hi.value));
    for (const Crossing& c : found.crossings) verdict.lines.push_back(words.Between(c));
    if (found.end == SearchOutcome::End::Stopped) {
      verdict.lines.push_back(words.Stopped(found));
      verdict.status = 1;
    } else if (found.crossings.empty()) {
      verdict.lines.push_back(words.OutOfReach(found));
    }
  }
  size_t runs = 0;
  for (const StudyRow& row : rows.rows) runs += row.refused.empty() ? 1 : 0;
  verdict.lines.push_back(std::to_string(runs) + (runs == 1 ? " run" : " runs") +
                          source.RanOver(std::string(question.vary->name->name), Interval(*question.vary)));
  return verdict;
}

}  // namespace coilfreq::study
