#pragma once
// Both field maps of a pass written while the next pass sweeps.
//
// Begin copies the potentials (a few megabytes, about a millisecond at array
// size 1000) and writes both maps from that copy on a thread of its own, the
// potential map first; Finish waits until both are whole on disk (or have
// failed) and says how each went.  The pass loop calls Finish before anything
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
        worker_ = std::thread([this, Wall, Ceil, AcF, threads] { Write(snapshot_, Wall, Ceil, AcF, threads); });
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

  void Write(const FieldGrid& g, int Wall, int Ceil, Scale AcF, int threads) {
    using F = OutputFormat<E>;
    // What the map writers do not catch themselves leaves that map not
    // written, never the program.
    auto guarded = [](const char* name, std::string& error, auto write) {
      try {
        write();
      } catch (...) {
        error = std::string(name) + ": " + std::strerror(ENOMEM);
      }
    };
    guarded(F::kPotentialMap, outcome_.potential_error,
            [&] { WritePotentialMap<E>(g, Wall, Ceil, threads, &outcome_.potential_error); });
    guarded(F::kGradientMap, outcome_.gradient_error,
            [&] { WriteGradientMap<E>(g, Wall, Ceil, AcF, threads, &outcome_.gradient_error); });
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
