#include "solver/multigrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace coilfreq {
namespace {

// The fixed point of the sweep's own rules, solved directly: every point of
// the room an equation (held and grounded points a = their value, free
// interior points a = (W + E + N + S) / 4 + (E - W) / (8x), free axis points
// a = (4 a1 + below + above) / 6), eliminated as a band matrix in long double.
// Nothing of the multigrid's weighted form is used.
std::vector<double> DirectFixedPoint(const FieldGrid& g, int Wall, int Ceil) {
  const int64_t nx = Wall + 1, ny = Ceil + 1, n = nx * ny;
  // Numbered along the shorter side first, so the band is narrow.
  const bool by_columns = nx > ny;
  const int64_t bw = by_columns ? ny : nx;
  const int64_t dx = by_columns ? ny : 1, dy = by_columns ? 1 : nx;
  auto index = [&](int64_t x, int64_t y) { return by_columns ? x * ny + y : y * nx + x; };
  const int64_t width = 2 * bw + 1;
  std::vector<long double> band(std::size_t(n * width), 0.0L), rhs(std::size_t(n), 0.0L);
  auto at = [&](int64_t row, int64_t col) -> long double& { return band[std::size_t(row * width + (col - row + bw))]; };
  for (int64_t y = 0; y < ny; ++y) {
    for (int64_t x = 0; x < nx; ++x) {
      const int64_t k = index(x, y);
      const bool unknown = g.P(x, y) <= 0 && y >= 1 && y <= Ceil - 1 && x <= Wall - 1;
      at(k, k) = 1.0L;
      if (!unknown) {
        rhs[k] = g.A(x, y);
        continue;
      }
      if (x == 0) {
        at(k, k + dx) -= 4.0L / 6;
        at(k, k - dy) -= 1.0L / 6;
        at(k, k + dy) -= 1.0L / 6;
      } else {
        const long double radial = 1.0L / (8.0L * x);
        at(k, k - dx) -= 0.25L - radial;
        at(k, k + dx) -= 0.25L + radial;
        at(k, k - dy) -= 0.25L;
        at(k, k + dy) -= 0.25L;
      }
    }
  }
  // Gaussian elimination within the band (the matrix is diagonally
  // dominant: no pivoting needed).
  for (int64_t k = 0; k < n; ++k) {
    const long double pivot = at(k, k);
    for (int64_t i = k + 1; i <= std::min(n - 1, k + bw); ++i) {
      const long double factor = at(i, k) / pivot;
      if (factor == 0.0L) continue;
      for (int64_t j = k; j <= std::min(n - 1, k + bw); ++j) at(i, j) -= factor * at(k, j);
      rhs[i] -= factor * rhs[k];
    }
  }
  std::vector<long double> sol(static_cast<std::size_t>(n));
  for (int64_t k = n - 1; k >= 0; --k) {
    long double s = rhs[k];
    for (int64_t j = k + 1; j <= std::min(n - 1, k + bw); ++j) s -= at(k, j) * sol[j];
    sol[k] = s / at(k, k);
  }
  // Back in rows of the room: (x, y) at y * (Wall + 1) + x.
  std::vector<double> out(static_cast<std::size_t>(n));
  for (int64_t y = 0; y < ny; ++y)
    for (int64_t x = 0; x < nx; ++x) out[std::size_t(y * nx + x)] = double(sol[std::size_t(index(x, y))]);
  return out;
}

struct Room {
  std::string name;
  int Wall, Ceil;
  std::function<void(FieldGrid&)> draw;  // held points and their values
};

void Hold(FieldGrid& g, int x, int y, float v) {
  g.A(x, y) = v;
  g.P(x, y) = 1;
}

// A secondary column at an odd radius with a rising profile, a terminal on
// the axis, a grounded rail and a stretch of Gauss circle marks over the
// column: the things a coarse level could lose.
void CoilLike(FieldGrid& g, int Wall, int Ceil) {
  const int xs = (Wall / 7) | 1;
  for (int y = Ceil / 5; y <= Ceil / 2; ++y) Hold(g, xs, y, float(y - Ceil / 5 + 1) / float(Ceil / 2 - Ceil / 5 + 1));
  for (int y = Ceil / 2; y <= Ceil / 2 + 3; ++y) Hold(g, 0, y, 1.0f);
  Hold(g, Wall / 2, Ceil / 4, 0.0f);
  for (int y = Ceil / 3; y < Ceil / 3 + 3; ++y) g.P(xs, y) = -1;
}

class MultigridAgainstDirect : public ::testing::TestWithParam<Room> {};

TEST_P(MultigridAgainstDirect, ReachesTheSameFixedPoint) {
  const Room& room = GetParam();
  FieldGrid g = *AllocateFieldGrid(float(room.Wall), float(room.Ceil));
  room.draw(g);
  const FieldGrid drawn = g;
  ConvergedField f = WidenField(g);
  const SolveOutcome o = SolveFixedPoint(g, f, room.Wall, room.Ceil, 1e-12);
  ASSERT_TRUE(o.converged) << o.relative_residual;
  EXPECT_LE(RelativeResidual(g, f, room.Wall, room.Ceil), 1e-12);

  const std::vector<double> direct = DirectFixedPoint(g, room.Wall, room.Ceil);
  double scale = 0, worst = 0;
  for (double v : direct) scale = std::max(scale, std::fabs(v));
  for (int y = 0; y <= room.Ceil; ++y)
    for (int x = 0; x <= room.Wall; ++x)
      worst = std::max(worst, std::fabs(f.A(x, y) - direct[std::size_t(y * (room.Wall + 1) + x)]));
  EXPECT_LE(worst, 1e-9 * scale) << "worst difference " << worst;
  // Held points, the grounded room and the margin keep their values exactly.
  for (int y = 0; y < g.ysize; ++y)
    for (int x = 0; x < g.xsize; ++x) {
      const bool unknown = drawn.P(x, y) <= 0 && y >= 1 && y <= room.Ceil - 1 && x <= room.Wall - 1;
      if (!unknown) {
        ASSERT_EQ(f.A(x, y), double(drawn.A(x, y))) << x << "," << y;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, MultigridAgainstDirect,
    ::testing::Values(
        // Too small for a coarse level: the smoothing alone.
        Room{"Tiny", 3, 4, [](FieldGrid& g) { Hold(g, 1, 2, 1.0f); }},
        Room{"AxisPoint", 24, 37, [](FieldGrid& g) { Hold(g, 0, 18, 1.0f); }},
        Room{"CoilLike", 61, 97, [](FieldGrid& g) { CoilLike(g, 61, 97); }},
        // Much wider than high: the levels go on halving the radius alone.
        Room{"WideAndLow", 2400, 6, [](FieldGrid& g) { for (int x = 0; x < 40; ++x) Hold(g, x, 3, 1.0f); }},
        // Every free point driven from the walls' side: a held column at
        // the last free radius.
        Room{"HeldNextToTheWall", 33, 50,
             [](FieldGrid& g) { for (int y = 5; y < 45; ++y) Hold(g, 32, y, -2.0f); }}),
    [](const ::testing::TestParamInfo<Room>& info) { return info.param.name; });

// Nothing held above 0 V: the field is 0 everywhere, at once.
TEST(Multigrid, UndrivenRoomIsZero) {
  FieldGrid g = *AllocateFieldGrid(20, 30);
  Hold(g, 5, 5, 0.0f);
  ConvergedField f = WidenField(g);
  f.A(3, 3) = 7;  // a free point's start is forgotten
  const SolveOutcome o = SolveFixedPoint(g, f, 20, 30);
  EXPECT_TRUE(o.converged);
  EXPECT_EQ(o.cycles, 0);
  EXPECT_EQ(f.A(3, 3), 0.0);
}

}  // namespace
}  // namespace coilfreq
