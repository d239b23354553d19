#include "plot/field_maps.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "plot/text_input.h"

namespace coilfreq::plot {

namespace {

std::string At(const std::string& shown, long line) { return shown + " line " + std::to_string(line) + ": "; }

std::string Values(long n) { return std::to_string(n) + (n == 1 ? " value" : " values"); }

std::string Rows(long n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); }

// Takes one row's values; returns an empty string, or why the row is refused.
using RowSink = std::function<std::string(long row, const std::vector<double>& values)>;

// Reads a file of `rows` lines of `cols` values each and hands every row to
// sink.  reference names the file whose size decides this one's (empty when
// the shape was counted from this file itself).
bool ReadRows(const std::string& path, const std::string& shown, long rows, long cols,
              const std::string& reference, const RowSink& sink, std::string& error) {
  InputFile file(path);
  if (file.get() == nullptr) {
    error = shown + ": cannot open (" + file.open_error() + ")";
    return false;
  }
  LineReader reader(file.get());
  std::vector<double> values;
  values.reserve(size_t(cols));
  std::string_view line;
  long row = 0;
  while (reader.Next(line)) {
    const long n = reader.line_number();
    if (row == rows) {
      error = At(shown, n) + "more rows than the " + std::to_string(rows) +
              (reference.empty() ? "" : " that " + reference + " calls for");
      return false;
    }
    values.clear();
    Tokens tokens(line);
    std::string_view token;
    long count = 0;
    while (tokens.Next(token)) {
      double v;
      if (!ParseNumber(token, v)) {
        error = At(shown, n) + Quoted(token) + " is not a number";
        return false;
      }
      if (count < cols) values.push_back(v);
      ++count;
    }
    if (count != cols) {
      if (row == 0 && !reference.empty())
        error = At(shown, n) + Values(count) + ", but " + reference + " calls for rows of " + std::to_string(cols);
      else if (row == 0)
        error = At(shown, n) + Values(count) + ", " + std::to_string(cols) + " expected";
      else
        error = At(shown, n) + "ragged row: " + Values(count) + ", but line 1 has " + std::to_string(cols);
      return false;
    }
    const std::string refused = sink(row, values);
    if (!refused.empty()) {
      error = At(shown, n) + refused;
      return false;
    }
    ++row;
  }
  if (reader.failed()) {
    error = shown + ": read error";
    return false;
  }
  if (reader.bytes() == 0 && rows > 0) {
    error = shown + ": empty file";
    return false;
  }
  if (row < rows) {
    error = At(shown, reader.line_number() + 1) + "the file ends after " + Rows(row) + ", but " +
            (reference.empty() ? std::string("it had ") + std::to_string(rows)
                               : reference + " calls for " + std::to_string(rows));
    return false;
  }
  return true;
}

}  // namespace

bool ScanPotentialMap(const MapFiles& files, long& wall, long& ceil, std::string& error) {
  const std::string& shown = files.potential_shown;
  InputFile file(files.potential);
  if (file.get() == nullptr) {
    error = shown + ": cannot open (" + file.open_error() + ")";
    return false;
  }
  LineReader reader(file.get());
  std::string_view line;
  long cols = 0;
  while (reader.Next(line)) {
    if (reader.line_number() > 1) continue;
    Tokens tokens(line);
    std::string_view token;
    while (tokens.Next(token)) ++cols;
  }
  if (reader.failed()) {
    error = shown + ": read error";
    return false;
  }
  if (reader.bytes() == 0) {
    error = shown + ": empty file";
    return false;
  }
  // A row runs from wall to wall through the axis: 2 Wall + 1 values.
  if (cols < 3 || cols % 2 == 0) {
    error = At(shown, 1) + Values(cols) + "; a row holds 2 x wall + 1 values, an odd number of at least 3";
    return false;
  }
  // Floor to ceiling: Ceil + 1 rows.
  if (reader.line_number() < 2) {
    error = shown + ": only one row; the map runs from the floor to the ceiling, at least 2 rows";
    return false;
  }
  wall = (cols - 1) / 2;
  ceil = reader.line_number() - 1;
  return true;
}

bool ReadFieldMaps(const MapFiles& files, FieldPictures& pictures, std::string& error) {
  const long wall = pictures.wall;
  const long ceil = pictures.ceil;
  const Binning& b = pictures.bins;
  const size_t nbins = size_t(b.bins_w) * size_t(b.bins_h);
  const long frame_cols = 2 * wall + 1;
  const long frame_rows = ceil + 1;
  std::vector<long> frame_bin_x(static_cast<size_t>(frame_cols));
  for (long c = 0; c < frame_cols; ++c) frame_bin_x[size_t(c)] = b.BinX(c);

  // Points at 0 V, from the potential map, for the grounded parts below.
  std::vector<bool> zero_volts(size_t(frame_cols) * size_t(frame_rows), false);

  // Potential map: the whole frame.
  {
    std::vector<double> sum(nbins, 0.0);
    std::vector<uint32_t> count(nbins, 0);
    auto sink = [&](long row, const std::vector<double>& v) {
      const size_t base = size_t(b.BinY(row)) * size_t(b.bins_w);
      for (long c = 0; c < frame_cols; ++c) {
        const size_t i = base + size_t(frame_bin_x[size_t(c)]);
        sum[i] += v[size_t(c)];
        ++count[i];
        zero_volts[size_t(row) * size_t(frame_cols) + size_t(c)] = v[size_t(c)] == 0;
      }
      return std::string();
    };
    if (!ReadRows(files.potential, files.potential_shown, frame_rows, frame_cols, "", sink, error)) return false;
    pictures.potential.assign(nbins, 0.0f);
    for (size_t i = 0; i < nbins; ++i)
      if (count[i] > 0) pictures.potential[i] = float(sum[i] / count[i]);
  }

  // Geometry dump: the same frame, mask values -1, 0, 1.
  {
    // bit 0: a fixed point, bit 1: a Gauss mark, bit 2: a grounded point inside the circle
    std::vector<uint8_t> flags(nbins, 0);
    std::vector<std::pair<long, long>> grounded;  // fixed points at 0 V: (row, column)
    long mark_top = frame_rows, mark_bottom = -1;  // rows of the highest and lowest marks
    auto sink = [&](long row, const std::vector<double>& v) {
      const size_t base = size_t(b.BinY(row)) * size_t(b.bins_w);
      for (long c = 0; c < frame_cols; ++c) {
        const double m = v[size_t(c)];
        if (m != 0 && m != 1 && m != -1) {
          char text[64];
          std::snprintf(text, sizeof text, "%g", m);
          return "value " + std::string(text) + " is not a mask value (-1, 0 or 1)";
        }
        const size_t i = base + size_t(frame_bin_x[size_t(c)]);
        if (m > 0) flags[i] |= 1;
        if (m < 0) flags[i] |= 2;
        if (m > 0 && zero_volts[size_t(row) * size_t(frame_cols) + size_t(c)]) grounded.emplace_back(row, c);
        if (m < 0) mark_top = std::min(mark_top, row), mark_bottom = std::max(mark_bottom, row);
      }
      return std::string();
    };
    const std::string reference = files.potential_shown + " (" + Rows(frame_rows) + " of " + Values(frame_cols) + ")";
    if (!ReadRows(files.dump, files.dump_shown, frame_rows, frame_cols, reference, sink, error)) return false;
    // The Gauss circle's marks reach from half a cell inside its lowest point
    // to half a cell inside its highest, both on the axis: their middle is its
    // centre and half their span its radius.  A fixed point at 0 V strictly
    // inside is a grounded part whose induced charge the sphere counts.
    if (mark_top <= mark_bottom) {
      const double centre = (double(mark_top) + double(mark_bottom)) / 2.0, radius = (mark_bottom - mark_top) / 2.0;
      for (const auto& [row, c] : grounded) {
        const double dx = double(c - wall), dy = double(row) - centre;
        if (dx * dx + dy * dy < radius * radius)
          flags[size_t(b.BinY(row)) * size_t(b.bins_w) + size_t(frame_bin_x[size_t(c)])] |= 4;
      }
    }
    pictures.mask.assign(nbins, MaskKind::kFree);
    for (size_t i = 0; i < nbins; ++i)
      pictures.mask[i] = (flags[i] & 4)   ? MaskKind::kEnclosedGround
                         : (flags[i] & 1) ? MaskKind::kElectrode
                         : (flags[i] & 2) ? MaskKind::kGauss
                                          : MaskKind::kFree;
  }

  // Gradient map: heights Ceil - 1 down to 1, radii Wall - 1 .. 1 and 1 .. Wall - 1.
  {
    const long rows = ceil - 1;
    const long cols = 2 * (wall - 1);
    // File column j is frame column j + 1 on the wall-to-axis half and j + 2 on
    // the other, past the axis.  The axis itself has no value in the map; it
    // is shown with the value at radius 1, so that no empty stripe runs up the
    // middle of the picture.
    std::vector<long> bin_x(static_cast<size_t>(cols));
    for (long j = 0; j < cols; ++j) bin_x[size_t(j)] = frame_bin_x[size_t(j < wall - 1 ? j + 1 : j + 2)];
    const long axis_bin = frame_bin_x[size_t(wall)];
    const float none = -std::numeric_limits<float>::infinity();
    pictures.gradient.assign(nbins, none);
    float max = 0;
    float min_positive = std::numeric_limits<float>::infinity();
    auto sink = [&](long row, const std::vector<double>& v) {
      const size_t base = size_t(b.BinY(row + 1)) * size_t(b.bins_w);
      for (long j = 0; j < cols; ++j) {
        const float g = float(v[size_t(j)]);
        float& cell = pictures.gradient[base + size_t(bin_x[size_t(j)])];
        cell = std::max(cell, g);
        if (j == wall - 2) {
          float& axis = pictures.gradient[base + size_t(axis_bin)];
          axis = std::max(axis, g);
        }
        max = std::max(max, g);
        if (g > 0) min_positive = std::min(min_positive, g);
      }
      return std::string();
    };
    const std::string reference = files.potential_shown + " (" + Rows(frame_rows) + " of " + Values(frame_cols) + ")";
    if (!ReadRows(files.gradient, files.gradient_shown, rows, cols, reference, sink, error)) return false;
    for (float& g : pictures.gradient)
      if (g == none) g = std::numeric_limits<float>::quiet_NaN();
    pictures.gradient_max = max;
    pictures.gradient_min_positive = std::isfinite(min_positive) ? min_positive : 0;
  }
  return true;
}

}  // namespace coilfreq::plot
