#include "study/study_picture.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "plot/pictures.h"

namespace coilfreq::study {

namespace {

using plot::FormatTick;
using plot::NiceStep;
using plot::Text;

constexpr int kWidth = 900, kPanelHeight = 300;
constexpr int kLeft = 96, kRight = 170, kTop = 56, kGap = 64, kBottom = 56;
constexpr const char* kFont = "sans-serif";
// Ten distinct colours for the curves.
constexpr unsigned char kColours[10][3] = {{31, 119, 180}, {214, 39, 40},  {44, 160, 44},  {148, 103, 189},
                                           {255, 127, 14}, {140, 86, 75},  {227, 119, 194}, {127, 127, 127},
                                           {188, 189, 34}, {23, 190, 207}};

struct Point {
  double x, y;
  // The figure's bounds on the neighbouring grids (a converged run's); NaN
  // where there are none.
  double lo = NAN, hi = NAN;
  bool Banded() const { return !std::isnan(lo) && !std::isnan(hi); }
};
struct Curve {
  std::string label;
  std::vector<Point> F, C;
};

struct Range {
  double lo = 0, hi = 0;
  void Pad() {
    if (hi == lo) {
      const double d = lo == 0 ? 1 : std::fabs(lo) * 0.01;
      lo -= d;
      hi += d;
    } else {
      const double d = (hi - lo) * 0.05;
      lo -= d;
      hi += d;
    }
  }
};

// One panel: axes, ticks, the curves of one figure.
void Panel(cairo_t* cr, int top, const std::string& y_label, const Range& xr, Range yr,
           const std::vector<Curve>& curves, bool F) {
  yr.Pad();
  const double plot_w = kWidth - kLeft - kRight, plot_h = kPanelHeight;
  auto X = [&](double x) { return kLeft + (x - xr.lo) / (xr.hi - xr.lo) * plot_w; };
  auto Y = [&](double y) { return top + plot_h - (y - yr.lo) / (yr.hi - yr.lo) * plot_h; };
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, kLeft, top, plot_w, plot_h);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  const double ys = NiceStep(yr.hi - yr.lo, 6);
  for (double y = std::ceil(yr.lo / ys) * ys; y <= yr.hi; y += ys) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, kLeft, Y(y));
    cairo_line_to(cr, kLeft + plot_w, Y(y));
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    Text(cr, kLeft - 6, Y(y), FormatTick(y, ys), 1, 0.5);
  }
  const double xs = NiceStep(xr.hi - xr.lo, 8);
  for (double x = std::ceil(xr.lo / xs) * xs; x <= xr.hi; x += xs) {
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, X(x), top);
    cairo_line_to(cr, X(x), top + plot_h);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    Text(cr, X(x), top + plot_h + 6, FormatTick(x, xs), 0.5, 0);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, kLeft, top, plot_w, plot_h);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, 22, top + plot_h / 2);
  cairo_rotate(cr, -M_PI / 2);
  Text(cr, 0, 0, y_label, 0.5, 0.5);
  cairo_restore(cr);

  for (size_t i = 0; i < curves.size(); ++i) {
    const unsigned char* c = kColours[i % 10];
    cairo_set_source_rgb(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
    const std::vector<Point>& pts = F ? curves[i].F : curves[i].C;
    // The doubt as a pale band from the lower bound to the upper, under the curve.
    if (!pts.empty() && std::all_of(pts.begin(), pts.end(), [](const Point& p) { return p.Banded(); })) {
      cairo_set_source_rgba(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 0.2);
      for (size_t k = 0; k < pts.size(); ++k) {
        if (k == 0) cairo_move_to(cr, X(pts[k].x), Y(pts[k].hi));
        else cairo_line_to(cr, X(pts[k].x), Y(pts[k].hi));
      }
      for (size_t k = pts.size(); k-- > 0;) cairo_line_to(cr, X(pts[k].x), Y(pts[k].lo));
      cairo_close_path(cr);
      cairo_fill(cr);
      if (pts.size() == 1) {
        cairo_set_line_width(cr, 6);
        cairo_move_to(cr, X(pts[0].x), Y(pts[0].lo));
        cairo_line_to(cr, X(pts[0].x), Y(pts[0].hi));
        cairo_stroke(cr);
      }
      cairo_set_source_rgb(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
    }
    cairo_set_line_width(cr, 1.8);
    for (size_t k = 0; k < pts.size(); ++k) {
      if (k == 0) cairo_move_to(cr, X(pts[k].x), Y(pts[k].y));
      else cairo_line_to(cr, X(pts[k].x), Y(pts[k].y));
    }
    cairo_stroke(cr);
    for (const Point& p : pts) {
      cairo_arc(cr, X(p.x), Y(p.y), 3, 0, 2 * M_PI);
      cairo_fill(cr);
    }
  }
}

void Draw(cairo_t* cr, int height, const PictureAxes& axes, const std::vector<Curve>& curves) {
  cairo_set_source_rgb(cr, 0.96, 0.96, 0.96);
  cairo_paint(cr);
  Range xr{1e300, -1e300}, fr{1e300, -1e300}, cr_{1e300, -1e300};
  for (const Curve& c : curves) {
    for (const Point& p : c.F) {
      xr.lo = std::min(xr.lo, p.x), xr.hi = std::max(xr.hi, p.x);
      fr.lo = std::min(fr.lo, p.y), fr.hi = std::max(fr.hi, p.y);
      if (p.Banded()) fr.lo = std::min(fr.lo, p.lo), fr.hi = std::max(fr.hi, p.hi);
    }
    for (const Point& p : c.C) {
      cr_.lo = std::min(cr_.lo, p.y), cr_.hi = std::max(cr_.hi, p.y);
      if (p.Banded()) cr_.lo = std::min(cr_.lo, p.lo), cr_.hi = std::max(cr_.hi, p.hi);
    }
  }
  if (xr.lo > xr.hi) xr = {0, 1}, fr = {0, 1}, cr_ = {0, 1};
  xr.Pad();
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, 15);
  Text(cr, kLeft, 22, axes.title, 0, 0.5);
  Panel(cr, kTop, "F (Hz)", xr, fr, curves, true);
  Panel(cr, kTop + kPanelHeight + kGap, "C (pF)", xr, cr_, curves, false);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 13);
  Text(cr, kLeft + (kWidth - kLeft - kRight) / 2.0, height - 18, axes.x_label, 0.5, 0.5);
  if (!axes.curve_name.empty()) {
    const double lx = kWidth - kRight + 16;
    Text(cr, lx, kTop + 4, axes.curve_name, 0, 0);
    cairo_set_font_size(cr, 12);
    for (size_t i = 0; i < curves.size() && i < 40; ++i) {
      const unsigned char* c = kColours[i % 10];
      const double y = kTop + 30 + 18 * double(i);
      cairo_set_source_rgb(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
      cairo_rectangle(cr, lx, y - 5, 18, 10);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      Text(cr, lx + 24, y, curves[i].label, 0, 0.5);
    }
  }
}

}  // namespace

bool WriteStudyPicture(const std::string& path, bool svg, const PictureAxes& axes,
                       const std::vector<StudyRow>& rows, std::string& error) {
  // Curves in the order their values first appear; points in the order of x.
  std::vector<Curve> curves;
  std::map<std::string, size_t> index;
  for (const StudyRow& row : rows) {
    if (!row.done || !row.refused.empty() || !row.failed.empty() || row.values.empty()) continue;
    const std::string key = row.values.size() > 1 ? row.values[1] : "";
    auto [it, added] = index.emplace(key, curves.size());
    if (added) curves.push_back({axes.curve_name.empty() ? "" : key, {}, {}});
    const double x = std::strtod(row.values[0].c_str(), nullptr);
    auto number = [](const std::string& text) { return text.empty() ? NAN : std::strtod(text.c_str(), nullptr); };
    const ConvergedFigures& doubt = row.converged;
    curves[it->second].F.push_back({x, number(row.F), number(doubt.F_low), number(doubt.F_high)});
    curves[it->second].C.push_back({x, number(row.C), number(doubt.C_low), number(doubt.C_high)});
  }
  for (Curve& c : curves) {
    auto by_x = [](const Point& a, const Point& b) { return a.x < b.x; };
    std::sort(c.F.begin(), c.F.end(), by_x);
    std::sort(c.C.begin(), c.C.end(), by_x);
  }
  const int height = kTop + 2 * kPanelHeight + kGap + kBottom;
  const std::string partial = path + ".partial";
  cairo_surface_t* surface = svg ? cairo_svg_surface_create(partial.c_str(), kWidth, height)
                                 : cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, height);
  cairo_t* cr = cairo_create(surface);
  Draw(cr, height, axes, curves);
  cairo_destroy(cr);
  cairo_status_t status;
  if (svg) {
    cairo_surface_finish(surface);
    status = cairo_surface_status(surface);
  } else {
    status = cairo_surface_write_to_png(surface, partial.c_str());
  }
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::remove(partial.c_str());
    error = path + ": " + cairo_status_to_string(status);
    return false;
  }
  if (std::rename(partial.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(partial.c_str());
    return false;
  }
  return true;
}

}  // namespace coilfreq::study
