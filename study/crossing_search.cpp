#include "study/crossing_search.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace coilfreq::study {

const SearchPoint& Crossing::Nearest(double target) const {
  return std::fabs(F_lo - target) <= std::fabs(F_hi - target) ? lo : hi;
}

namespace {

struct Known {
  SearchPoint point;
  double F;
};

// Two points on either side of the target, lo before hi, closing in on it.
struct Bracket {
  Known lo, hi;
  bool stopped = false;
};

}  // namespace

SearchOutcome FindCrossings(const SearchSpace& space, const SearchPoint& lo, const SearchPoint& hi,
                            const SearchPlan& plan, const RunPoints& run) {
  SearchOutcome out;
  // A figure on the target counts as above it: a crossing is two neighbours
  // on different sides, and a point exactly on the target is named once.
  auto above = [&](double F) { return F >= plan.target; };
  std::map<double, Known> known;  // by place
  // Runs the points side by side; the fresh runs made, or nullopt when interrupted.
  auto run_points = [&](const std::vector<SearchPoint>& points,
                        std::vector<std::optional<double>>& F) -> std::optional<size_t> {
    F.assign(points.size(), std::nullopt);
    size_t fresh = 0;
    if (points.empty()) return 0;
    if (!run(points, F, fresh)) return std::nullopt;
    for (size_t i = 0; i < points.size(); ++i)
      if (F[i]) known[points[i].place] = Known{points[i], *F[i]};
    return fresh;
  };
  auto finish = [&] {
    out.points = known.size();
    bool first = true;
    for (const auto& [place, k] : known) {
      if (first || k.F < out.F_lowest) out.lowest = k.point, out.F_lowest = k.F;
      if (first || k.F > out.F_highest) out.highest = k.point, out.F_highest = k.F;
      first = false;
    }
    return out;
  };
  auto interrupted = [&] {
    out.end = SearchOutcome::End::Interrupted;
    return finish();
  };

  std::vector<SearchPoint> ends{lo};
  if (hi.place != lo.place) ends.push_back(hi);
  std::vector<std::optional<double>> F;
  if (!run_points(ends, F)) return interrupted();
  for (size_t i = 0; i < ends.size(); ++i)
    if (!F[i]) {
      out.end = SearchOutcome::End::NoFigureAtEnd;
      out.no_figure = ends[i].value;
      return finish();
    }
  if (ends.size() == 1) return finish();

  const bool ends_above = above(*F[0]);
  out.ends_on_one_side = ends_above == above(*F[1]);
  if (out.ends_on_one_side) {
    // The turn of F: its highest point when the ends lie below the target,
    // its lowest when above.  Points without a figure are passed over.
    if (plan.run_every) {
      if (!run_points(space.All(lo, hi), F)) return interrupted();
    } else {
      if (!run_points(space.Between(lo, hi, plan.probes), F)) return interrupted();
      for (;;) {
        auto best = known.begin();
        for (auto it = known.begin(); it != known.end(); ++it)
          if (ends_above ? it->second.F < best->second.F : it->second.F > best->second.F) best = it;
        if (above(best->second.F) != ends_above) break;  // the target is reached: bisect on both sides
        std::vector<SearchPoint> round;
        if (best != known.begin()) round = space.Between(std::prev(best)->second.point, best->second.point, plan.refine_probes);
        if (std::next(best) != known.end()) {
          const std::vector<SearchPoint> after =
              space.Between(best->second.point, std::next(best)->second.point, plan.refine_probes);
          round.insert(round.end(), after.begin(), after.end());
        }
        if (round.empty()) break;  // the turn lies between neighbours, short of the target
        const std::optional<size_t> fresh = run_points(round, F);
        if (!fresh) return interrupted();
        // Points all drawn like ones already run: nothing nearer the turn.
        if (*fresh == 0) break;
      }
    }
  }

  // Every pair of neighbours on either side of the target, bisected side by side.
  std::vector<Bracket> brackets;
  for (auto it = known.begin(); std::next(it) != known.end(); ++it)
    if (above(it->second.F) != above(std::next(it)->second.F)) brackets.push_back({it->second, std::next(it)->second});
  for (;;) {
    std::vector<SearchPoint> mids;
    std::vector<size_t> of;
    for (size_t i = 0; i < brackets.size(); ++i) {
      if (brackets[i].stopped) continue;
      std::vector<SearchPoint> mid = space.Between(brackets[i].lo.point, brackets[i].hi.point, 1);
      if (mid.empty()) continue;
      mids.push_back(mid.front());
      of.push_back(i);
    }
    if (mids.empty()) break;
    if (!run_points(mids, F)) return interrupted();
    for (size_t m = 0; m < mids.size(); ++m) {
      Bracket& bracket = brackets[of[m]];
      if (!F[m]) {
        bracket.stopped = true;
        if (out.end == SearchOutcome::End::Done) {
          out.end = SearchOutcome::End::Stopped;
          out.no_figure = mids[m].value;
        }
        continue;
      }
      (above(*F[m]) == above(bracket.lo.F) ? bracket.lo : bracket.hi) = Known{mids[m], *F[m]};
    }
  }
  for (const Bracket& bracket : brackets)
    if (!bracket.stopped)
      out.crossings.push_back({bracket.lo.point, bracket.hi.point, bracket.lo.F, bracket.hi.F});
  return finish();
}

std::vector<SearchPoint> IndexSpace::Between(const SearchPoint& a, const SearchPoint& b, size_t count) const {
  const size_t ia = size_t(a.place), ib = size_t(b.place);
  std::vector<SearchPoint> points;
  if (ib <= ia + 1 || count == 0) return points;
  const size_t gap = ib - ia;
  if (gap - 1 <= count) return All(a, b);
  for (size_t i = 1; i <= count; ++i) {
    const size_t at = ia + i * gap / (count + 1);
    if (at > ia && at < ib && (points.empty() || size_t(points.back().place) < at)) points.push_back(At(at));
  }
  return points;
}

std::vector<SearchPoint> IndexSpace::All(const SearchPoint& a, const SearchPoint& b) const {
  std::vector<SearchPoint> points;
  for (size_t i = size_t(a.place) + 1; i < size_t(b.place); ++i) points.push_back(At(i));
  return points;
}

}  // namespace coilfreq::study
