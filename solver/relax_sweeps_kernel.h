#pragma once
// Internals of the scheduled sweep, shared by the scheduler and the kernels.
//
// A group of n consecutive sweeps (the lanes) goes up the grid together: in
// step t, lane j (sweep s + j) relaxes row t - 2j.  Lane j reads only what
// lane j - 1 wrote in the two steps before (its east, centre and north
// values) and what it wrote itself one step before (its south values), so
// the lanes' rows are independent and their dependency chains along x run
// side by side in vector registers.  The intermediate sweeps live in a small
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

// One group of sweeps for one kernel call.  Plain data; built by the scheduler.
struct GroupJob {
  float* a;              // the grid: element (x, y) at y * stride + x
  const int8_t* p;       // the mask, same layout; > 0 is held
  std::ptrdiff_t stride;
  int Wall;              // >= 2
  int Ceil;              // >= 2
  int sweeps;            // n, 1 .. vectors * kLanesPerVector
  int vectors;           // kernel width in vectors, 1 .. kMaxVectors (kMaxVectorsWide)
  double* buf;           // 2 * (Wall + 1) * (vectors * 4 + 1) doubles
  int8_t* mask;          // 2 * (Wall + 1) * (vectors * 4 + 1) bytes
  const double* divisor; // divisor[x] = float(8 x) widened, x = 0 .. Wall
  const int* wait_for;   // the group before, still running; null if done
  int* progress;         // rows final for this group's last sweep; may be null
};

// Scratch a group of `vectors` needs, for a room of `Wall` columns.
std::size_t GroupBufferDoubles(int Wall, int vectors);
std::size_t GroupMaskBytes(int Wall, int vectors);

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
