#include "solver/multigrid.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/available_threads.h"

namespace coilfreq {

ConvergedField WidenField(const FieldGrid& g) {
  ConvergedField f;
  f.xsize = g.xsize;
  f.ysize = g.ysize;
  f.stride = std::size_t(g.xsize);
  f.u.assign(f.stride * std::size_t(g.ysize), 0.0);
  for (int64_t y = 0; y < g.ysize; ++y)
    for (int64_t x = 0; x < g.xsize; ++x) f.A(x, y) = double(g.A(x, y));
  return f;
}

void StoreField(const ConvergedField& f, FieldGrid& g) {
  for (int64_t y = 0; y < g.ysize; ++y)
    for (int64_t x = 0; x < g.xsize; ++x) g.A(x, y) = static_cast<float>(f.A(x, y));
}

namespace {

// ---- a fork-join pool of threads over ranges of rows

class RowPool {
 public:
  explicit RowPool(int threads) {
    // A thread the system refuses leaves the work to fewer.
    for (int k = 1; k < threads; ++k) {
      try {
        workers_.emplace_back([this, k] { Work(k); });
      } catch (const std::system_error&) {
        break;
      }
    }
    parts_.store(int(workers_.size()) + 1, std::memory_order_release);
  }
  ~RowPool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      quit_ = true;
      generation_.fetch_add(1, std::memory_order_release);
    }
    start_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  // f(begin, end) over contiguous pieces of [0, n), one a thread; work is
  // the number of points the whole call touches: small calls stay on the
  // calling thread, where a hand-off would cost more than it saves.
  void For(int64_t n, double work, const std::function<void(int64_t, int64_t)>& f) {
    const int parts = parts_.load(std::memory_order_acquire);
    if (parts == 1 || work < 40000.0 || n < 2 * parts) {
      f(0, n);
      return;
    }
    job_ = &f;
    n_ = n;
    pending_.store(parts - 1, std::memory_order_relaxed);
    {
      std::lock_guard<std::mutex> lock(m_);
      generation_.fetch_add(1, std::memory_order_release);
    }
    start_.notify_all();
    f(0, n / parts);
    // The pieces are alike: the others end about when this one does.
    for (int spin = 0; pending_.load(std::memory_order_acquire) != 0; ++spin)
      if (spin > 1000) std::this_thread::yield();
  }

 private:
  void Work(int k) {
    uint64_t seen = 0;
    for (;;) {
      // Between the calls of one cycle a thread waits some microseconds: it
      // looks for the next call for a fifth of a millisecond before it
      // sleeps, as waking a sleeping thread costs about as much as a call.
      uint64_t now = generation_.load(std::memory_order_acquire);
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
      for (int spin = 0; now == seen; ++spin) {
        if (spin % 64 == 63 && std::chrono::steady_clock::now() > until) break;
        now = generation_.load(std::memory_order_acquire);
      }
      if (now == seen) {
        std::unique_lock<std::mutex> lock(m_);
        start_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
        now = generation_.load(std::memory_order_acquire);
      }
      seen = now;
      if (quit_) return;
      const int parts = parts_.load(std::memory_order_acquire);
      (*job_)(n_ * k / parts, n_ * (k + 1) / parts);
      pending_.fetch_sub(1, std::memory_order_acq_rel);
    }
  }

  std::vector<std::thread> workers_;
  std::mutex m_;
  std::condition_variable start_;
  const std::function<void(int64_t, int64_t)>* job_ = nullptr;
  int64_t n_ = 0;
  std::atomic<int> parts_{1};
  std::atomic<int> pending_{0};
  std::atomic<uint64_t> generation_{0};
  bool quit_ = false;
};

// ---- the levels

// A nine-point stencil's coefficients, (dy + 1) * 3 + (dx + 1).
constexpr int kCentre = 4;

// A coarse level: nx by ny nodes, node (I, J) standing at (2I, 2J) of the
// level above.  Dead nodes (no free point of the finest grid under them)
// have no unknown.
// A border of dead nodes round the level spares the loops their bounds.
struct Level {
  int64_t nx = 0, ny = 0;
  // Whether the level halves the one above across the radius and the
  // height: a side already short is kept (a room much wider than high goes
  // on coarsening along its length alone).
  bool cx = true, cy = true;
  std::size_t stride = 0;  // nx + 2
  // Single precision: the coarse levels only precondition, and half the
  // bytes are half the time of a cycle that is mostly memory traffic.
  std::vector<float> st;  // 9 coefficients a node
  std::vector<float> x, b, r;
  std::vector<uint8_t> alive;
  std::size_t At(int64_t i, int64_t j) const { return std::size_t(j + 1) * stride + std::size_t(i + 1); }
  bool Alive(int64_t i, int64_t j) const { return i >= 0 && j >= 0 && i < nx && j < ny && alive[At(i, j)]; }
  // The offset of the neighbour (di, dj), by the coefficient's place.
  std::ptrdiff_t Offset(int place) const {
    return std::ptrdiff_t(place / 3 - 1) * std::ptrdiff_t(stride) + std::ptrdiff_t(place % 3 - 1);
  }
};

// The interpolation from a coarse level to the one above along one axis:
// the coarse nodes a fine index lies on or between, with their weights.
struct Parents {
  int count;
  int64_t index[2];
  double weight[2];
};
inline Parents ParentsOf(int64_t i, bool coarsened) {
  if (!coarsened || i % 2 == 0) return {1, {coarsened ? i / 2 : i, 0}, {1.0, 0.0}};
  return {2, {(i - 1) / 2, (i + 1) / 2}, {0.5, 0.5}};
}
inline double SideWeight(int a) { return a == 0 ? 1.0 : 0.5; }

// The fine points under coarse node (I, J) of c, whose level above has fnx
// by fny points: visit(i, j, w) for each, w its weight in the restriction
// (the interpolation's weight of the node at that point): 1 on the node,
// 1/2 beside it along a halved axis, 1/4 diagonally.
template <class Visit>
void ForEachChild(const Level& c, int64_t I, int64_t J, int64_t fnx, int64_t fny, Visit visit) {
  const int ax = c.cx ? 1 : 0, ay = c.cy ? 1 : 0;
  for (int b = -ay; b <= ay; ++b) {
    const int64_t j = (c.cy ? 2 * J : J) + b;
    if (j < 0 || j >= fny) continue;
    for (int a = -ax; a <= ax; ++a) {
      const int64_t i = (c.cx ? 2 * I : I) + a;
      if (i < 0 || i >= fnx) continue;
      visit(i, j, SideWeight(a) * SideWeight(b));
    }
  }
}

// The finest level: the room's own points, with the field's layout.
struct FineLevel {
  int64_t nx = 0, ny = 0;      // the room's nodes: x 0..Wall, y 0..Ceil
  std::size_t stride = 0;
  std::vector<uint8_t> alive;  // the unknowns
  std::vector<double> diag, west, east, vert;  // by column
  std::size_t At(int64_t x, int64_t y) const { return std::size_t(y) * stride + std::size_t(x); }
  bool Alive(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < nx && y < ny && alive[At(x, y)]; }
};

// The sum over the finest level's rows of row(y), each row's sum taken on
// whichever thread has the row and then the rows added in order: the same
// figure on any number of threads.  rows holds the rows' sums.
template <class Row>
double SumOverRows(RowPool& pool, const FineLevel& f, std::vector<double>& rows, Row row) {
  rows.assign(std::size_t(f.ny), 0.0);
  pool.For(f.ny, double(f.nx * f.ny), [&](int64_t y0, int64_t y1) {
    for (int64_t y = y0; y < y1; ++y) rows[std::size_t(y)] = row(y);
  });
  double sum = 0.0;
  for (double v : rows) sum += v;
  return sum;
}

class Multigrid {
 public:
  // levels false: the finest level alone (for the residual).
  Multigrid(const FieldGrid& g, int Wall, int Ceil, RowPool& pool, bool levels = true) : pool_(pool) {
    fine_.nx = int64_t(Wall) + 1;
    fine_.ny = int64_t(Ceil) + 1;
    fine_.stride = g.stride;
    fine_.alive.assign(g.stride * std::size_t(g.ysize), 0);
    for (int64_t y = 1; y <= int64_t(Ceil) - 1; ++y)
      for (int64_t x = 0; x <= int64_t(Wall) - 1; ++x) fine_.alive[fine_.At(x, y)] = g.P(x, y) <= 0 ? 1 : 0;
    fine_.diag.resize(std::size_t(fine_.nx));
    fine_.west.resize(std::size_t(fine_.nx));
    fine_.east.resize(std::size_t(fine_.nx));
    fine_.vert.resize(std::size_t(fine_.nx));
    for (int64_t x = 0; x < fine_.nx; ++x) {
      fine_.west[x] = x == 0 ? 0.0 : RadialLinkWeight(x - 1);
      fine_.east[x] = RadialLinkWeight(x);
      fine_.vert[x] = VerticalLinkWeight(x);
      fine_.diag[x] = fine_.west[x] + fine_.east[x] + 2.0 * fine_.vert[x];
    }
    if (levels) BuildHierarchy();
  }

  const FineLevel& fine() const { return fine_; }

  // out = rhs + sum of w v(neighbour) - d v, on the unknowns (0 elsewhere).
  // With rhs null and v the whole field (held values included) this is the
  // residual b - A u; with v a correction that is 0 off the unknowns, it is
  // rhs - A v.
  template <class T>
  void Residual(const T* v, const T* rhs, T* out) const {
    const FineLevel& f = fine_;
    pool_.For(f.ny, double(f.nx * f.ny), [&](int64_t y0, int64_t y1) {
      for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = 0; x < f.nx; ++x) {
          const std::size_t k = f.At(x, y);
          if (!f.alive[k]) {
            out[k] = T(0);
            continue;
          }
          double s = rhs ? double(rhs[k]) : 0.0;
          if (x > 0) s += f.west[x] * double(v[k - 1]);
          s += f.east[x] * double(v[k + 1]);
          s += f.vert[x] * (double(v[k - f.stride]) + double(v[k + f.stride]));
          out[k] = static_cast<T>(s - f.diag[x] * double(v[k]));
        }
      }
    });
  }

  // q = A p for p that is 0 off the unknowns; returns p . q, summed by
  // row and then the rows in order (the same figure on any number of threads).
  double ApplyDot(const double* p, double* q, std::vector<double>& rows) const {
    const FineLevel& f = fine_;
    return SumOverRows(pool_, f, rows, [&](int64_t y) {
      double dot = 0.0;
      for (int64_t x = 0; x < f.nx; ++x) {
        const std::size_t k = f.At(x, y);
        if (!f.alive[k]) {
          q[k] = 0.0;
          continue;
        }
        double s = f.diag[x] * p[k];
        if (x > 0) s -= f.west[x] * p[k - 1];
        s -= f.east[x] * p[k + 1];
        s -= f.vert[x] * (p[k - f.stride] + p[k + f.stride]);
        q[k] = s;
        dot += p[k] * s;
      }
      return dot;
    });
  }

  // The V-cycle's input, r in single precision, which the caller fills
  // (the conjugate gradients' update writes it as it goes).
  float* Input() {
    const std::size_t n = fine_.stride * std::size_t(fine_.ny);
    if (rf_.size() < n) {
      rf_.assign(n, 0.0f);
      zf_.assign(n, 0.0f);
      tf_.assign(n, 0.0f);
    }
    return rf_.data();
  }
  void LoadInput(const double* r) {
    float* in = Input();
    const FineLevel& f = fine_;
    pool_.For(f.ny, double(f.nx * f.ny), [&](int64_t y0, int64_t y1) {
      for (std::size_t k = std::size_t(y0) * f.stride; k < std::size_t(y1) * f.stride; ++k)
        in[k] = static_cast<float>(r[k]);
    });
  }

  // z = M r: one V-cycle from zero, in single precision (a preconditioner
  // needs no more, and half the bytes move in half the time), from the
  // input; returns r . z.
  double Precondition(const double* r, double* z, std::vector<double>& rows) {
    const FineLevel& f = fine_;
    Input();
    // From zero, the first red points see only their own residual.
    SmoothFine(rf_.data(), zf_.data(), 0, true);
    SmoothFine(rf_.data(), zf_.data(), 1);
    for (int s = 1; s < kSmoothing; ++s) {
      SmoothFine(rf_.data(), zf_.data(), 0);
      SmoothFine(rf_.data(), zf_.data(), 1);
    }
    if (!levels_.empty()) {
      Residual(zf_.data(), rf_.data(), tf_.data());
      RestrictFromFine(tf_.data(), levels_[0]);
      Cycle(0);
      ProlongToFine(levels_[0], zf_.data());
    }
    for (int s = 0; s < kSmoothing; ++s) {
      SmoothFine(rf_.data(), zf_.data(), 1);
      SmoothFine(rf_.data(), zf_.data(), 0);
    }
    return SumOverRows(pool_, f, rows, [&](int64_t y) {
      double dot = 0.0;
      for (std::size_t k = std::size_t(y) * f.stride; k < std::size_t(y + 1) * f.stride; ++k) {
        z[k] = double(zf_[k]);
        dot += r[k] * z[k];
      }
      return dot;
    });
  }

 private:
  static constexpr int kSmoothing = 1;
  static constexpr int64_t kCoarsestSide = 4;
  static constexpr std::size_t kDenseLimit = 1200;
  static constexpr std::size_t kDirectBelow = 300;  // unknowns a level solved at once

  // Red-black Gauss-Seidel on the finest level: the points with
  // (x + y) % 2 == colour, each from its neighbours of the other colour.
  // from_zero: the first half-sweep of a cycle, whose neighbours are all 0
  // (whatever the vector held before).
  void SmoothFine(const float* r, float* z, int colour, bool from_zero = false) const {
    const FineLevel& f = fine_;
    pool_.For(f.ny, double(f.nx * f.ny) / 2, [&](int64_t y0, int64_t y1) {
      for (int64_t y = y0; y < y1; ++y) {
        for (int64_t x = (y + colour) % 2; x < f.nx; x += 2) {
          const std::size_t k = f.At(x, y);
          if (!f.alive[k]) continue;
          if (from_zero) {
            z[k] = static_cast<float>(double(r[k]) / f.diag[x]);
            continue;
          }
          double s = r[k];
          if (x > 0) s += f.west[x] * z[k - 1];
          s += f.east[x] * z[k + 1];
          s += f.vert[x] * (z[k - f.stride] + z[k + f.stride]);
          z[k] = static_cast<float>(s / f.diag[x]);
        }
      }
    });
  }

  // The Galerkin operator P^T A P of the level below `fine_at` describes:
  // fine_at(i, j, c) gives the nine coefficients of an unknown (false for
  // a point that is none), alive(i, j) whether a point is an unknown.
  template <class FineAt, class AliveAt>
  void Galerkin(int64_t fnx, int64_t fny, FineAt fine_at, AliveAt alive_at, Level& c) {
    c.cx = fnx > kCoarsestSide;
    c.cy = fny > kCoarsestSide;
    c.nx = c.cx ? fnx / 2 + 1 : fnx;
    c.ny = c.cy ? fny / 2 + 1 : fny;
    c.stride = std::size_t(c.nx) + 2;
    const std::size_t n = c.stride * std::size_t(c.ny + 2);
    c.st.assign(9 * n, 0.0f);
    c.alive.assign(n, 0);
    c.x.assign(n, 0.0f);
    c.b.assign(n, 0.0f);
    c.r.assign(n, 0.0f);
    pool_.For(c.ny, double(n) * 40, [&](int64_t J0, int64_t J1) {
      double coef[9];
      for (int64_t J = J0; J < J1; ++J) {
        for (int64_t I = 0; I < c.nx; ++I) {
          double acc[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
          ForEachChild(c, I, J, fnx, fny, [&](int64_t i, int64_t j, double wi) {
            if (!fine_at(i, j, coef)) return;
            for (int cj = -1; cj <= 1; ++cj) {
              for (int ci = -1; ci <= 1; ++ci) {
                const double aik = coef[(cj + 1) * 3 + (ci + 1)];
                if (aik == 0.0) continue;
                const int64_t ki = i + ci, kj = j + cj;
                if (!alive_at(ki, kj)) continue;
                const Parents px = ParentsOf(ki, c.cx), py = ParentsOf(kj, c.cy);
                for (int q = 0; q < py.count; ++q) {
                  for (int p = 0; p < px.count; ++p) {
                    const int64_t dI = px.index[p] - I, dJ = py.index[q] - J;
                    acc[(dJ + 1) * 3 + (dI + 1)] += wi * aik * px.weight[p] * py.weight[q];
                  }
                }
              }
            }
          });
          const std::size_t k = c.At(I, J);
          if (acc[kCentre] > 0.0) {
            c.alive[k] = 1;
            std::copy(acc, acc + 9, &c.st[9 * k]);
          }
        }
      }
    });
  }

  void BuildHierarchy() {
    const FineLevel& f = fine_;
    if (f.nx <= kCoarsestSide && f.ny <= kCoarsestSide) {
      BuildDense(nullptr);
      return;
    }
    levels_.emplace_back();
    Galerkin(
        f.nx, f.ny,
        [&f](int64_t i, int64_t j, double* coef) {
          if (!f.Alive(i, j)) return false;
          std::fill(coef, coef + 9, 0.0);
          coef[kCentre] = f.diag[i];
          coef[3] = -f.west[i];
          coef[5] = -f.east[i];
          coef[1] = coef[7] = -f.vert[i];
          return true;
        },
        [&f](int64_t i, int64_t j) { return f.Alive(i, j); }, levels_.back());
    auto unknowns = [](const Level& l) { return std::size_t(std::count(l.alive.begin(), l.alive.end(), 1)); };
    while ((levels_.back().nx > kCoarsestSide || levels_.back().ny > kCoarsestSide) &&
           unknowns(levels_.back()) > kDirectBelow) {
      Level next;
      const Level& l = levels_.back();
      Galerkin(
          l.nx, l.ny,
          [&l](int64_t i, int64_t j, double* coef) {
            const std::size_t k = l.At(i, j);
            if (!l.alive[k]) return false;
            std::copy(&l.st[9 * k], &l.st[9 * k] + 9, coef);
            return true;
          },
          [&l](int64_t i, int64_t j) { return l.Alive(i, j); },
          next);
      levels_.push_back(std::move(next));
    }
    BuildDense(&levels_.back());
  }

  // The coarsest level solved exactly: a Cholesky factor of its unknowns
  // (small enough), otherwise many symmetric Gauss-Seidel sweeps.
  void BuildDense(const Level* l) {
    if (!l) return;  // a room this small is left to the smoothing alone
    dense_index_.clear();
    for (std::size_t k = 0; k < l->alive.size(); ++k)
      if (l->alive[k]) dense_index_.push_back(k);
    const std::size_t n = dense_index_.size();
    if (n == 0 || n > kDenseLimit) return;
    std::vector<int64_t> position(l->alive.size(), -1);
    for (std::size_t m = 0; m < n; ++m) position[dense_index_[m]] = int64_t(m);
    dense_.assign(n * n, 0.0);
    for (std::size_t m = 0; m < n; ++m) {
      const int64_t I = int64_t(dense_index_[m] % l->stride) - 1, J = int64_t(dense_index_[m] / l->stride) - 1;
      for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di) {
          const int64_t i = I + di, j = J + dj;
          if (i < 0 || j < 0 || i >= l->nx || j >= l->ny) continue;
          const int64_t pos = position[l->At(i, j)];
          if (pos < 0) continue;
          dense_[m * n + std::size_t(pos)] = l->st[9 * dense_index_[m] + std::size_t((dj + 1) * 3 + (di + 1))];
        }
    }
    // In place: the lower triangle holds L, A = L L^T.
    for (std::size_t j = 0; j < n; ++j) {
      double d = dense_[j * n + j];
      for (std::size_t k = 0; k < j; ++k) d -= dense_[j * n + k] * dense_[j * n + k];
      if (!(d > 0.0)) {  // not positive definite to rounding: fall back to sweeps
        dense_.clear();
        return;
      }
      d = std::sqrt(d);
      dense_[j * n + j] = d;
      for (std::size_t i = j + 1; i < n; ++i) {
        double s = dense_[i * n + j];
        for (std::size_t k = 0; k < j; ++k) s -= dense_[i * n + k] * dense_[j * n + k];
        dense_[i * n + j] = s / d;
      }
    }
  }

  void SolveCoarsest(Level& l) {
    const std::size_t n = dense_index_.size();
    if (!dense_.empty()) {
      std::vector<double>& y = dense_work_;
      y.assign(n, 0.0);
      for (std::size_t i = 0; i < n; ++i) {
        double s = l.b[dense_index_[i]];
        for (std::size_t k = 0; k < i; ++k) s -= dense_[i * n + k] * y[k];
        y[i] = s / dense_[i * n + i];
      }
      for (std::size_t i = n; i-- > 0;) {
        double s = y[i];
        for (std::size_t k = i + 1; k < n; ++k) s -= dense_[k * n + i] * y[k];
        y[i] = s / dense_[i * n + i];
      }
      for (std::size_t i = 0; i < n; ++i) l.x[dense_index_[i]] = static_cast<float>(y[i]);
      return;
    }
    for (int s = 0; s < 40; ++s) {
      for (int colour = 0; colour < 4; ++colour) SmoothCoarse(l, colour);
      for (int colour = 4; colour-- > 0;) SmoothCoarse(l, colour);
    }
  }

  // Four-colour Gauss-Seidel on a nine-point level: the nodes with
  // (I % 2, J % 2) of the colour are no neighbours of each other.
  void SmoothCoarse(Level& l, int colour) {
    const int pi = colour % 2, pj = colour / 2;
    const int64_t rows = (l.ny - pj + 1) / 2;
    std::ptrdiff_t off[9];
    for (int m = 0; m < 9; ++m) off[m] = l.Offset(m);
    pool_.For(rows, double(l.nx * l.ny) * 2, [&](int64_t r0, int64_t r1) {
      for (int64_t r = r0; r < r1; ++r) {
        const int64_t J = 2 * r + pj;
        for (int64_t I = pi; I < l.nx; I += 2) {
          const std::size_t k = l.At(I, J);
          if (!l.alive[k]) continue;
          const float* s = &l.st[9 * k];
          const float* x = &l.x[k];
          const float v = l.b[k] - (s[0] * x[off[0]] + s[1] * x[off[1]] + s[2] * x[off[2]] + s[3] * x[off[3]] +
                                     s[5] * x[off[5]] + s[6] * x[off[6]] + s[7] * x[off[7]] + s[8] * x[off[8]]);
          l.x[k] = v / s[kCentre];
        }
      }
    });
  }

  void CoarseResidual(Level& l) {
    std::ptrdiff_t off[9];
    for (int m = 0; m < 9; ++m) off[m] = l.Offset(m);
    pool_.For(l.ny, double(l.nx * l.ny) * 2, [&](int64_t J0, int64_t J1) {
      for (int64_t J = J0; J < J1; ++J) {
        for (int64_t I = 0; I < l.nx; ++I) {
          const std::size_t k = l.At(I, J);
          if (!l.alive[k]) {
            l.r[k] = 0.0f;
            continue;
          }
          const float* s = &l.st[9 * k];
          const float* x = &l.x[k];
          float v = 0.0f;
          for (int m = 0; m < 9; ++m) v += s[m] * x[off[m]];
          l.r[k] = l.b[k] - v;
        }
      }
    });
  }

  // b of the coarse level = P^T of the fine residual (read through at(i, j),
  // 0 off the unknowns).
  template <class At>
  void Restrict(int64_t fnx, int64_t fny, At at, Level& c) {
    pool_.For(c.ny, double(c.nx * c.ny) * 9, [&](int64_t J0, int64_t J1) {
      for (int64_t J = J0; J < J1; ++J) {
        for (int64_t I = 0; I < c.nx; ++I) {
          const std::size_t k = c.At(I, J);
          c.x[k] = 0.0f;
          if (!c.alive[k]) {
            c.b[k] = 0.0f;
            continue;
          }
          double s = 0.0;
          ForEachChild(c, I, J, fnx, fny, [&](int64_t i, int64_t j, double w) { s += w * at(i, j); });
          c.b[k] = static_cast<float>(s);
        }
      }
    });
  }
  // The same from the finest level, row by row: each fine row's weighted
  // sums along the radius once, then three of them for a coarse row.
  void RestrictFromFine(const float* r, Level& c) {
    const FineLevel& f = fine_;
    if (!c.cx || !c.cy) {
      Restrict(f.nx, f.ny, [&](int64_t i, int64_t j) { return double(r[f.At(i, j)]); }, c);
      return;
    }
    pool_.For(c.ny, double(c.nx * c.ny) * 9, [&](int64_t J0, int64_t J1) {
      std::vector<double> along[3];
      for (std::vector<double>& v : along) v.assign(std::size_t(c.nx), 0.0);
      for (int64_t J = J0; J < J1; ++J) {
        for (int b = -1; b <= 1; ++b) {
          std::vector<double>& h = along[b + 1];
          const int64_t j = 2 * J + b;
          if (j < 0 || j >= f.ny) {
            std::fill(h.begin(), h.end(), 0.0);
            continue;
          }
          const float* row = r + f.At(0, j);
          // The row has its margin beyond x = Wall (zeros) to read into.
          h[0] = double(row[0]) + 0.5 * double(row[1]);
          for (int64_t I = 1; I < c.nx; ++I) {
            const int64_t i = 2 * I;
            h[std::size_t(I)] = 0.5 * double(row[i - 1]) + double(row[i]) +
                                (i + 1 < f.nx ? 0.5 * double(row[i + 1]) : 0.0);
          }
        }
        for (int64_t I = 0; I < c.nx; ++I) {
          const std::size_t k = c.At(I, J);
          c.x[k] = 0.0f;
          c.b[k] = c.alive[k] ? static_cast<float>(0.5 * along[0][std::size_t(I)] + along[1][std::size_t(I)] +
                                                   0.5 * along[2][std::size_t(I)])
                              : 0.0f;
        }
      }
    });
  }

  // The fine unknowns += P x of the coarse level.
  template <class Add>
  void Prolong(int64_t fnx, int64_t fny, const Level& c, Add add) {
    pool_.For(fny, double(fnx * fny) * 2, [&](int64_t j0, int64_t j1) {
      for (int64_t j = j0; j < j1; ++j) {
        const Parents py = ParentsOf(j, c.cy);
        for (int64_t i = 0; i < fnx; ++i) {
          const Parents px = ParentsOf(i, c.cx);
          double s = 0.0;
          for (int q = 0; q < py.count; ++q)
            for (int p = 0; p < px.count; ++p)
              s += px.weight[p] * py.weight[q] * c.x[c.At(px.index[p], py.index[q])];
          add(i, j, s);
        }
      }
    });
  }
  void ProlongToFine(const Level& c, float* z) {
    const FineLevel& f = fine_;
    Prolong(f.nx, f.ny, c, [&](int64_t i, int64_t j, double s) {
      const std::size_t k = f.At(i, j);
      if (f.alive[k]) z[k] = static_cast<float>(z[k] + s);
    });
  }

  void Cycle(std::size_t level) {
    Level& l = levels_[level];
    if (level + 1 == levels_.size()) {
      SolveCoarsest(l);
      return;
    }
    for (int s = 0; s < kSmoothing; ++s)
      for (int colour = 0; colour < 4; ++colour) SmoothCoarse(l, colour);
    CoarseResidual(l);
    Level& c = levels_[level + 1];
    Restrict(l.nx, l.ny, [&l](int64_t i, int64_t j) { return l.r[l.At(i, j)]; }, c);
    Cycle(level + 1);
    Prolong(l.nx, l.ny, c, [&l](int64_t i, int64_t j, double s) {
      const std::size_t k = l.At(i, j);
      if (l.alive[k]) l.x[k] = static_cast<float>(l.x[k] + s);
    });
    for (int s = 0; s < kSmoothing; ++s)
      for (int colour = 4; colour-- > 0;) SmoothCoarse(l, colour);
  }

  RowPool& pool_;
  FineLevel fine_;
  std::vector<Level> levels_;
  std::vector<std::size_t> dense_index_;
  std::vector<double> dense_, dense_work_;
  std::vector<float> rf_, zf_, tf_;  // the V-cycle's vectors on the finest level
};

double Dot(RowPool& pool, const FineLevel& f, const double* a, const double* b, std::vector<double>& rows) {
  return SumOverRows(pool, f, rows, [&](int64_t y) {
    double s = 0.0;
    const std::size_t k0 = f.At(0, y);
    for (int64_t x = 0; x < f.nx; ++x) s += a[k0 + std::size_t(x)] * b[k0 + std::size_t(x)];
    return s;
  });
}

// The drive of the held points: b = sum of w u over the neighbours that are
// not unknowns, for every unknown.
double DriveNorm(RowPool& pool, const FineLevel& f, const ConvergedField& u, std::vector<double>& rows) {
  return std::sqrt(SumOverRows(pool, f, rows, [&](int64_t y) {
    double s = 0.0;
    for (int64_t x = 0; x < f.nx; ++x) {
      if (!f.Alive(x, y)) continue;
      double b = 0.0;
      if (x > 0 && !f.Alive(x - 1, y)) b += f.west[x] * u.A(x - 1, y);
      if (!f.Alive(x + 1, y)) b += f.east[x] * u.A(x + 1, y);
      if (!f.Alive(x, y - 1)) b += f.vert[x] * u.A(x, y - 1);
      if (!f.Alive(x, y + 1)) b += f.vert[x] * u.A(x, y + 1);
      s += b * b;
    }
    return s;
  }));
}

int ThreadsFor(int threads, int Wall, int Ceil) {
  const int available = threads > 0 ? threads : AvailableThreads();
  // A thread is worth its hand-offs from some tens of thousands of points on.
  const double points = (double(Wall) + 1) * (double(Ceil) + 1);
  return std::max(1, std::min(available, int(points / 20000.0) + 1));
}

}  // namespace

double MultigridBytes(double Wall, double Ceil) {
  const double points = (Wall + 4) * (Ceil + 4);
  // On the finest level the conjugate gradients' four vectors in double,
  // the V-cycle's three in single and a flag; on the coarse ones (a third as
  // many nodes in all) nine coefficients and three vectors in single and a
  // flag; the coarsest level's Cholesky factor.
  return points * (4 * 8 + 3 * 4 + 1) + points / 3 * (12 * 4 + 1) + 1200.0 * 1200.0 * 8;
}

double RelativeResidual(const FieldGrid& g, const ConvergedField& f, int Wall, int Ceil) {
  RowPool pool(1);
  Multigrid mg(g, Wall, Ceil, pool, false);
  std::vector<double> r(f.u.size(), 0.0), rows;
  mg.Residual(f.u.data(), static_cast<const double*>(nullptr), r.data());
  const double b = DriveNorm(pool, mg.fine(), f, rows);
  const double rn = std::sqrt(Dot(pool, mg.fine(), r.data(), r.data(), rows));
  return b > 0 ? rn / b : rn;
}

struct FixedPointSolver::Impl {
  Impl(const FieldGrid& g, int Wall, int Ceil, int threads)
      : empty(Wall < 1 || Ceil < 2), pool(ThreadsFor(threads, Wall, Ceil)), mg(g, empty ? 1 : Wall, empty ? 2 : Ceil, pool) {}
  SolveOutcome Solve(ConvergedField& f, double tolerance);

  bool empty;
  RowPool pool;
  Multigrid mg;
  std::vector<double> r, z, p, q, rows;
};

FixedPointSolver::FixedPointSolver(const FieldGrid& g, int Wall, int Ceil, int threads)
    : impl_(std::make_unique<Impl>(g, Wall, Ceil, threads)) {}
FixedPointSolver::~FixedPointSolver() = default;
SolveOutcome FixedPointSolver::Solve(ConvergedField& f, double tolerance) { return impl_->Solve(f, tolerance); }

SolveOutcome SolveFixedPoint(const FieldGrid& g, ConvergedField& f, int Wall, int Ceil, double tolerance,
                             int threads) {
  return FixedPointSolver(g, Wall, Ceil, threads).Solve(f, tolerance);
}

SolveOutcome FixedPointSolver::Impl::Solve(ConvergedField& f, double tolerance) {
  SolveOutcome out;
  if (empty) {
    out.converged = true;
    return out;
  }
  const FineLevel& fl = mg.fine();
  const std::size_t n = f.u.size();
  r.assign(n, 0.0);
  z.assign(n, 0.0);
  p.assign(n, 0.0);
  q.assign(n, 0.0);
  double* u = f.u.data();

  const double bnorm = DriveNorm(pool, fl, f, rows);
  if (bnorm == 0.0) {
    // Nothing drives the field: every free point is 0.
    for (std::size_t k = 0; k < n; ++k)
      if (fl.alive[k]) u[k] = 0.0;
    out.converged = true;
    return out;
  }
  const double goal = tolerance * bnorm;


  // u += alpha p and r -= alpha q in one pass, the V-cycle's input written
  // beside r; returns r . r and r . z (z the last cycle's).
  std::vector<double> rows_rz;
  auto update = [&](double alpha, double* r_zold) {
    rows.assign(std::size_t(fl.ny), 0.0);
    rows_rz.assign(std::size_t(fl.ny), 0.0);
    float* input = mg.Input();
    pool.For(fl.ny, double(n), [&](int64_t y0, int64_t y1) {
      for (int64_t y = y0; y < y1; ++y) {
        double rr = 0.0, rz = 0.0;
        for (std::size_t k = std::size_t(y) * fl.stride; k < std::size_t(y + 1) * fl.stride; ++k) {
          u[k] += alpha * p[k];
          r[k] -= alpha * q[k];
          input[k] = static_cast<float>(r[k]);
          rr += r[k] * r[k];
          rz += r[k] * z[k];
        }
        rows[std::size_t(y)] = rr;
        rows_rz[std::size_t(y)] = rz;
      }
    });
    double rr = 0.0, rz = 0.0;
    for (double v : rows) rr += v;
    for (double v : rows_rz) rz += v;
    *r_zold = rz;
    return rr;
  };

  // Restarted from the true residual whenever the recurrence says it is
  // done, so the figure at the end is the field's own, not the recurrence's.
  // The preconditioner works in single precision, so it is not exactly the
  // same linear map from one cycle to the next: beta takes the flexible
  // form (r_new . (z_new - z_old)) / (r_old . z_old), which keeps the
  // iteration converging where the plain form may stall.
  constexpr int kMaxCycles = 1000;
  for (int restart = 0; restart < 5 && out.cycles < kMaxCycles; ++restart) {
    mg.Residual(u, static_cast<const double*>(nullptr), r.data());
    double rnorm = std::sqrt(Dot(pool, fl, r.data(), r.data(), rows));
    out.relative_residual = rnorm / bnorm;
    if (rnorm <= goal) {
      out.converged = true;
      return out;
    }
    mg.LoadInput(r.data());
    double rz = mg.Precondition(r.data(), z.data(), rows);
    ++out.cycles;
    std::copy(z.begin(), z.end(), p.begin());
    while (out.cycles < kMaxCycles) {
      const double pq = mg.ApplyDot(p.data(), q.data(), rows);
      if (!(pq > 0.0)) break;
      const double alpha = rz / pq;
      double r_zold = 0.0;
      rnorm = std::sqrt(update(alpha, &r_zold));
      if (rnorm <= goal) break;
      const double rz_new = mg.Precondition(r.data(), z.data(), rows);
      ++out.cycles;
      const double beta = (rz_new - r_zold) / rz;
      rz = rz_new;
      pool.For(fl.ny, double(n), [&](int64_t y0, int64_t y1) {
        for (std::size_t k = std::size_t(y0) * fl.stride; k < std::size_t(y1) * fl.stride; ++k)
          p[k] = z[k] + beta * p[k];
      });
    }
  }
  mg.Residual(u, static_cast<const double*>(nullptr), r.data());
  out.relative_residual = std::sqrt(Dot(pool, fl, r.data(), r.data(), rows)) / bnorm;
  out.converged = out.relative_residual <= tolerance;
  return out;
}

}  // namespace coilfreq
