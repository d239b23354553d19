#pragma once
// Text made row by row on several threads and written in order.
//
// A map of millions of values takes longer to format than the sweeps of a
// pass take to compute it, so its rows are formatted in parallel: each thread
// turns a run of rows into text of its own, and the runs are written one
// after another, so the file's bytes are the same as from one thread.  The
// text held at once stays bounded (a few megabytes a thread), whatever the
// grid's size.

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "core/available_threads.h"
#include "output/text_file.h"

namespace coilfreq {

namespace parallel_rows {
inline constexpr std::size_t kParallelFrom = 200000;  // values in the whole file
inline constexpr std::size_t kValuesPerRun = 400000;  // about 4 MB of text
// A value's text: "%lf " of a value under 10^6, or a classic number, is at
// most 15 characters; a run's string may hold up to as much again spare.
inline constexpr std::size_t kTextBytesPerValue = 20;
inline int Threads() { return std::min(AvailableThreads(), 32); }
}  // namespace parallel_rows

// The most text the rows' threads hold at once, for rows of values_per_row
// values: a run of rows each.
inline std::size_t RowsTextBytes(std::size_t values_per_row) {
  return std::size_t(parallel_rows::Threads()) * std::max(parallel_rows::kValuesPerRun, values_per_row) *
         parallel_rows::kTextBytesPerValue;
}

// Writes rows 0 .. rows-1, each made by format_row(i, text) appending to text.
// values_per_row sizes the work: small files are made on the calling thread.
template <class FormatRow>
void WriteRowsInOrder(TextFile& file, int rows, std::size_t values_per_row, FormatRow format_row) {
  const int threads = parallel_rows::Threads();
  if (threads <= 1 || std::size_t(rows) * values_per_row < parallel_rows::kParallelFrom) {
    std::string text;
    for (int i = 0; i < rows && file.ok(); ++i) {
      text.clear();
      format_row(i, text);
      file.Write(text);
    }
    return;
  }
  const int rows_per_run =
      int(std::max<std::size_t>(1, parallel_rows::kValuesPerRun / std::max<std::size_t>(1, values_per_row)));
  std::vector<std::string> runs(static_cast<std::size_t>(threads));
  for (int first = 0; first < rows && file.ok(); first += rows_per_run * threads) {
    std::vector<std::thread> workers;
    for (std::string& run : runs) run.clear();
    for (int t = 0; t < threads; ++t) {
      const int from = first + t * rows_per_run, to = std::min(rows, from + rows_per_run);
      if (from >= to) break;
      auto work = [&format_row, &runs, t, from, to] {
        for (int i = from; i < to; ++i) format_row(i, runs[t]);
      };
      if (t == 0) continue;  // the calling thread takes the first run below
      workers.emplace_back(work);
    }
    for (int i = first, to = std::min(rows, first + rows_per_run); i < to; ++i) format_row(i, runs[0]);
    for (std::thread& w : workers) w.join();
    for (const std::string& run : runs) file.Write(run);
  }
}

}  // namespace coilfreq
