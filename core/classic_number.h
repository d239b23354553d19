#pragma once
// The classic edition's number texts and its tab-stop line writer.
//
// A number is written as one sign character (a blank for zero and positive
// values, '-' for negative ones), its digits, and one trailing blank.
//
// Reals are 32-bit floats reduced to at most seven significant digits.  The
// rounding is done on the float's exact binary value written out in decimal
// (every float is a finite decimal fraction), half up at the seventh digit,
// with the carry running as far as needed (9.9999995... becomes 10).  Trailing
// zeros are then dropped.  With n digits kept and e the power of ten of the
// last of them:
//   - e >= -7 and e + n <= 7: fixed notation, no leading 0 before the point:
//       e + n <= 0   ".", -(e + n) zeros, the digits      (.5, .00005, .3333333)
//       e >= 0       the digits, then e zeros, no point    (1200, 1000000)
//       otherwise    the point after the first e + n digits (12.34567)
//   - otherwise exponent notation: the first digit, "." and the other digits
//     if there are any, "E", the sign and the exponent e + n - 1 in at least
//     two digits (1E+07, 1.234568E+07, 1.234568E-02, 1.5E-08).
// Zero (either sign) is " 0 ".

#include <string>
#include <string_view>

namespace coilfreq {

// v in the classic format, e.g. " .5 ", "-1.234568E-02 ", " 0 ".
// The calculations never produce an infinity or a NaN; should one arrive it is
// written as the sign character, "Inf" or "NaN", and the trailing blank, so the
// output stays readable instead of showing garbage digits.
std::string ClassicNumber(float v);

// A 16-bit integer in plain decimal with the same sign position and trailing
// blank: " 5 ", "-1 ", " 0 ".  Any int is accepted; the callers keep to the
// 16-bit range.
std::string ClassicInteger(int v);

// Appends ClassicNumber(v) / ClassicInteger(v) to out.
void AppendClassicNumber(std::string& out, float v);
void AppendClassicInteger(std::string& out, int v);

// Writes text with tab stops and, on the console, the 80-column number wrap.
// Columns are counted from 1; the writer assumes it starts at the beginning of
// a line (a run report record counts its columns from its own start).
//
// Console wrap (width > 0): a number, integer or real, is written as one
// piece: sign, digits and trailing blank.  If something is already on the line
// (column() > 1) and the piece's last character would fall beyond column
// `width`, the writer's line end is written first and the number starts the
// new line in column 1.  A piece that ends exactly in column `width` still
// fits.  A number at column 1 is never preceded by a line end, even if it is
// longer than the line.  Literal text and tabs are never broken; the writer
// only counts their columns.
//
// With width 0 (files) lines have no length limit and numbers never wrap.
class ClassicColumnWriter {
 public:
  static constexpr int kConsoleWidth = 80;

  // out is appended to and must outlive the writer.  width 0: no line length
  // limit; width > 0: the console's line length.  line_end is what EndLine
  // (and a tab or a wrap that has to end the line) writes.
  ClassicColumnWriter(std::string& out, int width, std::string_view line_end);

  // A file line: no length limit, lines ended by carriage return and line feed.
  static ClassicColumnWriter ForFile(std::string& out) { return ClassicColumnWriter(out, 0, "\r\n"); }
  // The classic console: 80 columns, lines ended by a line feed.
  static ClassicColumnWriter ForConsole(std::string& out) {
    return ClassicColumnWriter(out, kConsoleWidth, "\n");
  }

  // Literal text.  Meant for text within a line; a '\n' inside it is still
  // followed correctly (the column starts again at 1 after it).
  void Text(std::string_view s);
  // ClassicNumber(v) / ClassicInteger(v), with the console wrap rule.
  void Number(float v);
  void Integer(int v);
  // Blanks so that the next character falls in `column`.  Already there: no
  // blank.  Already past it (column() > `column`): the line is ended first and
  // `column` - 1 blanks begin the new one.  A column below 1 is taken as 1.
  void Tab(int column);
  // Writes the line end; the next character falls in column 1.
  void EndLine();

  // The column the next character falls in.
  int column() const { return column_; }

 private:
  void Piece(std::string_view s);

  std::string& out_;
  int width_;
  std::string line_end_;
  int column_ = 1;
};

}  // namespace coilfreq
