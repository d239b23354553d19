#pragma once
// Both field maps of a pass written while the next pass sweeps.
//
// Begin copies the potentials (a few megabytes, about a millisecond at array
// size 1000) and writes both maps from that copy on threads of their own,
// side by side, the potential map taking its name first; Finish waits until
// both are whole on disk (or have failed) and says how each went.  The pass loop calls Finish before anything
// of the next pass reaches the console or a file, so what a user can see
// comes in the order of a program that writes the maps in place: record k,
// maps k, record k + 1.  A kill at any moment leaves what such a program
// could leave: the records so far, each map whole (the pass's or the one
// before), since a map takes its name only once written and closed
// (text_file.h).
//
// Small maps, and any map when the copy or the thread cannot be had (memory
// or threads short, or a grid so large that a copy would crowd the machine's
// memory), are written at once on the calling thread: Begin returns when
// they are done, and Finish gives their outcome.

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <latch>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "core/available_threads.h"
#include "grid/field_grid.h"
#include "output/field_maps.h"

namespace coilfreq {

template <class E>
class FieldMapWriter {
 public:
  using Scale = typename E::Scale;
  // How the two maps of one pass went; an empty error: written.
  struct Outcome {
    std::string potential_error;
    std::string gradient_error;
  };

  // threads: those formatting a map's rows besides the map's own thread,
  // 0 for every processor there is.  A map written while the next pass
  // sweeps takes few of them, since the sweeps want the rest.
  explicit FieldMapWriter(int threads = 0) : threads_(threads) {}
  FieldMapWriter(const FieldMapWriter&) = delete;
  FieldMapWriter& operator=(const FieldMapWriter&) = delete;
  ~FieldMapWriter() { Join(); }

  // Starts writing both maps of g as it is now.  The maps begun before must
  // have been finished.
  void Begin(const FieldGrid& g, int Wall, int Ceil, Scale AcF) {
    Join();
    outcome_ = Outcome{};
    const std::size_t values = std::size_t(2 * Wall + 1) * std::size_t(Ceil + 1);
    // The copy doubles the potentials' memory: taken only where the machine
    // has it to spare (decided once, at the first pass).
    if (copy_fits_ < 0)
      copy_fits_ = double(g.a.size()) * sizeof(float) <= 0.5 * AvailableMemoryBytes() ? 1 : 0;
    if (values >= kBackgroundFrom && copy_fits_ == 1) {
      try {
        snapshot_.xsize = g.xsize;
        snapshot_.ysize = g.ysize;
        snapshot_.stride = g.stride;
        snapshot_.a.assign(g.a.begin(), g.a.end());
        const int threads = BackgroundThreads();
        worker_ = std::thread([this, Wall, Ceil, AcF, threads] { WriteSideBySide(snapshot_, Wall, Ceil, AcF, threads); });
        return;
      } catch (const std::bad_alloc&) {
      } catch (const std::system_error&) {
      }
      snapshot_.a = {};
    }
    Write(g, Wall, Ceil, AcF, AllThreads());
  }

  // Waits for the maps begun last; their outcome.
  Outcome Finish() {
    Join();
    return std::exchange(outcome_, Outcome{});
  }

 private:
  static constexpr std::size_t kBackgroundFrom = 200000;  // values in the potential map

  int AllThreads() const { return threads_ > 0 ? threads_ : AvailableThreads() - 1; }
  // While the sweeps run on every processor, a third of them formats the
  // maps in about the time of the sweeps at any array size (the files' own
  // writing and replacing take a good part of it: some 12 ms for the two
  // maps at array size 1000).
  int BackgroundThreads() const { return threads_ > 0 ? threads_ : AvailableThreads() / 3; }

  using F = OutputFormat<E>;

  // What the map writers do not catch themselves leaves that map not
  // written, never the program.
  // The failure's text is made in room taken before the work, so that
  // saying the memory ran short cannot run short of memory itself; at worst
  // the map's name stands alone (a short string, held without allocating),
  // and the map still counts as not written.
  template <class WriteMap>
  static void Guarded(const char* name, std::string& error, WriteMap write) {
    try {
      error.reserve(96);
      write();
    } catch (...) {
      try {
        error.assign(name).append(": ").append(std::strerror(ENOMEM));
      } catch (...) {
      }
    }
  }

  // Each map with its outcome; the gradient map waits for place_after
  // before it takes its name.
  void WritePotential(const FieldGrid& g, int Wall, int Ceil, int threads) {
    Guarded(F::kPotentialMap, outcome_.potential_error,
            [&] { WritePotentialMap<E>(g, Wall, Ceil, threads, &outcome_.potential_error); });
  }
  void WriteGradient(const FieldGrid& g, int Wall, int Ceil, Scale AcF, int threads,
                     const std::function<void()>& place_after = {}) {
    Guarded(F::kGradientMap, outcome_.gradient_error,
            [&] { WriteGradientMap<E>(g, Wall, Ceil, AcF, threads, &outcome_.gradient_error, place_after); });
  }

  // The potential map, then the gradient map.
  void Write(const FieldGrid& g, int Wall, int Ceil, Scale AcF, int threads) {
    WritePotential(g, Wall, Ceil, threads);
    WriteGradient(g, Wall, Ceil, AcF, threads);
  }

  // Both maps at once, the gradient map on a thread of its own: much of a
  // map's time is the file system's (writing some 17 MB at array size 1000,
  // and replacing the old file), which the two then share.  The gradient map
  // still takes its name only after the potential map has taken its own (or
  // failed), so the files change as in Write.  The old files are held
  // (ReplacedFileHold) so that freeing the potential map's old text overlaps
  // the gradient map's renaming.
  void WriteSideBySide(const FieldGrid& g, int Wall, int Ceil, Scale AcF, int threads) {
    std::latch potential_done(1);
    const int gradient_threads = threads / 2;
    std::thread gradient;
    try {
      gradient = std::thread([&] {
        ReplacedFileHold old(F::kGradientMap);
        WriteGradient(g, Wall, Ceil, AcF, gradient_threads, [&] { potential_done.wait(); });
      });
    } catch (const std::exception&) {
      // No thread to be had (std::system_error), or not even the memory to
      // say so (std::bad_alloc): one map after the other on this thread.
      Write(g, Wall, Ceil, AcF, threads);
      return;
    }
    {
      ReplacedFileHold old(F::kPotentialMap);
      WritePotential(g, Wall, Ceil, threads - gradient_threads);
      potential_done.count_down();
    }
    gradient.join();
    // Side by side the two new maps and both old ones share the disk at
    // once; one after the other, each old text is freed before the next map
    // is begun.  A map that failed here is written once more on its own, so
    // a disk with room for the maps in turn loses none of them.
    if (!outcome_.potential_error.empty()) {
      outcome_.potential_error.clear();
      WritePotential(g, Wall, Ceil, threads);
    }
    if (!outcome_.gradient_error.empty()) {
      outcome_.gradient_error.clear();
      WriteGradient(g, Wall, Ceil, AcF, threads);
    }
  }
  void Join() {
    if (worker_.joinable()) worker_.join();
  }

  int threads_;
  int copy_fits_ = -1;  // -1: not yet known
  FieldGrid snapshot_;
  std::thread worker_;
  Outcome outcome_;
};

}  // namespace coilfreq
