#pragma once
// Text made row by row on several threads and written in order.
//
// A map of millions of values takes longer to format than to write, so its
// rows are formatted in parallel: the rows are cut into runs of a few
// megabytes of text, the threads take the runs in order, each into one of a
// fixed number of buffers, and the calling thread writes each run as soon as
// it is whole and the runs before it are written; the file's bytes are the
// same as from one thread.  The text held at once stays bounded (one buffer a
// thread), whatever the grid's size.
//
// Where threads or memory run short, fewer threads do the work, then the
// calling thread alone; where even one row's text cannot be held there, the
// file fails with ENOMEM (no exception leaves).

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "output/text_file.h"

namespace coilfreq {

namespace parallel_rows {
inline constexpr std::size_t kParallelFrom = 200000;  // values in the whole file
inline constexpr std::size_t kValuesPerRun = 200000;  // about 2 MB of text
inline constexpr std::size_t kBytesPerValue = 12;     // reserved a value in a run's buffer
inline constexpr int kMaxThreads = 32;
}  // namespace parallel_rows

// The most text the buffers of `threads` threads hold at once, for rows of
// values_per_row values (a run is at least one row).
inline std::size_t RowsTextBytes(int threads, std::size_t values_per_row) {
  return std::size_t(std::clamp(threads, 0, parallel_rows::kMaxThreads)) *
         std::max(parallel_rows::kValuesPerRun, values_per_row) * parallel_rows::kBytesPerValue;
}

namespace detail {
// Row by row on the calling thread.
template <class FormatRow>
void WriteRowsOneByOne(TextFile& file, int rows, FormatRow& format_row) {
  try {
    std::string text;
    for (int i = 0; i < rows && file.ok(); ++i) {
      text.clear();
      format_row(i, text);
      file.Write(text);
    }
  } catch (const std::bad_alloc&) {
    file.Fail(ENOMEM);
  }
}
}  // namespace detail

// Writes rows 0 .. rows-1, each made by format_row(i, text) appending to
// text, with up to `threads` threads besides the calling one.
// values_per_row sizes the work: small files are made on the calling thread.
// False when memory ran short while other threads helped (the file is marked
// failed, and may be made again on the calling thread alone).
template <class FormatRow>
bool WriteRowsInOrder(TextFile& file, int rows, std::size_t values_per_row, int threads, FormatRow format_row) {
  using parallel_rows::kBytesPerValue, parallel_rows::kParallelFrom, parallel_rows::kValuesPerRun;
  threads = std::min(threads, parallel_rows::kMaxThreads);
  if (threads < 1 || rows < 2 || std::size_t(rows) * values_per_row < kParallelFrom) {
    detail::WriteRowsOneByOne(file, rows, format_row);
    return true;
  }
  const int rows_per_run = int(std::max<std::size_t>(1, kValuesPerRun / std::max<std::size_t>(1, values_per_row)));
  const int runs = (rows + rows_per_run - 1) / rows_per_run;
  threads = std::min(threads, runs);

  // Run r goes to buffer r % buffers once run r - buffers is written.
  struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    int next_run = 0;          // the next run a thread takes
    int written = 0;           // runs written so far
    std::vector<char> done;    // run whole in its buffer
    bool failed = false;       // memory ran out (or the file failed): stop
  } shared;
  std::vector<std::string> buffers;
  try {
    shared.done.assign(std::size_t(runs), 0);
    for (int t = 0; t < threads; ++t) buffers.emplace_back().reserve(kValuesPerRun * kBytesPerValue);
  } catch (const std::bad_alloc&) {
    if (buffers.empty()) {
      detail::WriteRowsOneByOne(file, rows, format_row);
      return true;
    }
  }
  const int slots = int(buffers.size());

  auto work = [&] {
    for (;;) {
      int r;
      {
        std::unique_lock<std::mutex> hold(shared.lock);
        r = shared.next_run;
        if (r >= runs || shared.failed) return;
        shared.next_run = r + 1;
        shared.changed.wait(hold, [&] { return shared.failed || shared.written > r - slots; });
        if (shared.failed) return;
      }
      std::string& text = buffers[std::size_t(r % slots)];
      bool ok = true;
      try {
        text.clear();
        for (int i = r * rows_per_run, to = std::min(rows, i + rows_per_run); i < to; ++i) format_row(i, text);
      } catch (...) {
        ok = false;
      }
      std::lock_guard<std::mutex> hold(shared.lock);
      if (ok) shared.done[std::size_t(r)] = 1;
      else shared.failed = true;
      shared.changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (int t = 0; t < std::min(threads, slots); ++t) {
    try {
      workers.emplace_back(work);
    } catch (const std::exception&) {
      // No more threads to be had (std::system_error), or not the memory
      // for one or for its error (std::bad_alloc): those running do the work.
      break;
    }
  }
  if (workers.empty()) {
    detail::WriteRowsOneByOne(file, rows, format_row);
    return true;
  }
  for (int r = 0; r < runs; ++r) {
    {
      std::unique_lock<std::mutex> hold(shared.lock);
      shared.changed.wait(hold, [&] { return shared.failed || shared.done[std::size_t(r)]; });
      if (shared.failed) break;
    }
    file.Write(buffers[std::size_t(r % slots)]);
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.written = r + 1;
    if (!file.ok()) shared.failed = true;
    shared.changed.notify_all();
  }
  const bool out_of_memory = [&] {
    std::lock_guard<std::mutex> hold(shared.lock);
    return shared.failed && file.ok();
  }();
  for (std::thread& w : workers) w.join();
  if (out_of_memory) file.Fail(ENOMEM);
  return !out_of_memory;
}

}  // namespace coilfreq
