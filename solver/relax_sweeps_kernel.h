#pragma once
// Internals of the scheduled sweep, shared by the scheduler and the kernels.
//
// A group of n consecutive sweeps (the lanes) goes up the grid together: in
// step t, lane j (sweep s + j) relaxes row t - j, each lane one column
// behind the one before.  Lane j reads only what lane j - 1 wrote one step
// before (its east and centre values) and one column before in this step
// (its north value), and what it wrote itself one step before (its south
// values), so the lanes' dependency chains along x run side by side in
// vector registers.  The intermediate sweeps live in a small
// per-group buffer laid out lane-fastest; the grid itself is read once (the
// state before the group's first sweep) and written once (the state after
// its last sweep) per row.  The axis update of a row follows that row: it
// reads only values already final for that sweep.
//
// This header is included by kernels compiled for different instruction
// sets, so it declares plain data and functions only (nothing inline).

#include <cstddef>
#include <cstdint>

namespace coilfreq::sweep {

// Lanes in one vector of the kernels: four doubles.
constexpr int kLanesPerVector = 4;
// At most this many vectors (8 x 4 = 32 sweeps) share one row walk in the
// kernels of four lanes; the eight-lane kernel, with its 32 registers,
// takes up to twice as many (64 sweeps), enough to keep its divider busy.
constexpr int kMaxVectors = 8;
constexpr int kMaxVectorsWide = 16;
constexpr int kMostLanes = kMaxVectorsWide * kLanesPerVector;

// One group of sweeps for one kernel call.  Plain data; built by the scheduler.
struct GroupJob {
  float* a;              // the grid: element (x, y) at y * stride + x
  const int8_t* p;       // the mask, same layout; > 0 is held
  std::ptrdiff_t stride;
  int Wall;              // >= 2
  int Ceil;              // >= 2
  int sweeps;            // n, 1 .. vectors * kLanesPerVector
  int vectors;           // kernel width in vectors, 1 .. kMaxVectors (kMaxVectorsWide)
  double* buf;           // GroupBufferDoubles(Wall, vectors)
  int8_t* mask;          // GroupMaskBytes(Wall, vectors)
  // lane_divisor[Wall + kMostLanes - x] = float(8 x) widened for x = 1 ..
  // Wall - 1, and 1 for the other x = -kMostLanes .. Wall + kMostLanes (lanes
  // outside the interior, whose results are not kept).
  const double* lane_divisor;
  int tile;              // this call's share of the group's blocks, 0 .. tiles - 1
  int tiles;             // >= 1; Wall >= kMostLanes * tiles
  const int* wait_for;   // the group before's last tile, still running; null if done
  const int* wait_tile;  // the tile before, still running; null if none or done
  const int* wait_free;  // the last tile of the group that used buf before; null if none
  int* progress;         // last tile: rows final for the group's last sweep;
                         // other tiles: steps done; may be null
};

// Scratch a group of `vectors` needs, for a room of `Wall` columns.
std::size_t GroupBufferDoubles(int Wall, int Ceil, int vectors);
std::size_t GroupMaskBytes(int Wall, int Ceil, int vectors);

// The kernels.  The portable one runs anywhere; the AVX2 and AVX-512 ones
// only where the processor has them (see HaveAvx2Kernel, HaveAvx512Kernel).
// The AVX-512 one takes the lanes eight at a time: its buffers must hold an
// even number of vectors of kLanesPerVector (KernelVectors).
void RunGroupPortable(const GroupJob& job);
void RunGroupAvx2(const GroupJob& job);
void RunGroupAvx512(const GroupJob& job);
bool HaveAvx2Kernel();
bool HaveAvx512Kernel();

// Waits until *progress >= need (another thread publishes it).
void WaitForProgress(const int* progress, int need);


}  // namespace coilfreq::sweep
