// The classic edition's number texts and its tab-stop writer on arbitrary
// bytes.  The first byte chooses what is checked:
//   0: ClassicNumber of the float in the next four bytes, against the C
//      library's correctly rounded digits laid out by the format's rules;
//   1: ClassicInteger of the int in the next four bytes, against printf;
//   else: the rest is a program for a ClassicColumnWriter (console or file),
//      whose column count must agree with the text it wrote.
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/classic_number.h"

namespace {

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  std::abort();
}

// |v| reduced to seven significant digits, half up on the exact value: the
// digits (trailing zeros dropped) and the power of ten of the first one.
void SevenDigits(float v, std::string& digits, int& lead) {
  const double a = std::fabs(double(v));
  char exact[200];
  std::snprintf(exact, sizeof exact, "%.120e", a);  // every float's expansion is shorter
  // A tie at the seventh digit: "d.dddddd5000...e": rounded upwards.
  bool tie = exact[8] == '5';
  for (const char* p = exact + 9; tie && *p != 'e'; ++p) tie = *p == '0';
  char text[64];
  const int old = std::fegetround();
  if (tie) std::fesetround(FE_UPWARD);
  std::snprintf(text, sizeof text, "%.6e", a);
  std::fesetround(old);
  digits = std::string(1, text[0]) + std::string(text + 2, 6);
  lead = std::atoi(text + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string Expected(float v) {
  if (v == 0) return " 0 ";
  std::string out(1, std::signbit(v) ? '-' : ' ');
  if (std::isnan(v)) return out + "NaN ";
  if (std::isinf(v)) return out + "Inf ";
  std::string d;
  int lead;
  SevenDigits(v, d, lead);
  const int n = int(d.size());
  const int e = lead - n + 1;
  if (e >= -7 && e + n <= 7) {
    if (e + n <= 0)
      out += "." + std::string(std::size_t(-(e + n)), '0') + d;
    else if (e >= 0)
      out += d + std::string(std::size_t(e), '0');
    else
      out += d.substr(0, std::size_t(e + n)) + "." + d.substr(std::size_t(e + n));
  } else {
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", lead < 0 ? '-' : '+', std::abs(lead));
    out += d.substr(0, 1) + (n > 1 ? "." + d.substr(1) : "") + exponent;
  }
  return out + " ";
}

// The column the next character falls in, counted from the text itself.
int ColumnOf(const std::string& s) {
  const std::size_t nl = s.rfind('\n');
  return 1 + int(nl == std::string::npos ? s.size() : s.size() - nl - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  if (mode == 0 || mode == 1) {
    if (size < 4) return 0;
    if (mode == 0) {
      float v;
      std::memcpy(&v, data, sizeof v);
      const std::string got = coilfreq::ClassicNumber(v), want = Expected(v);
      if (got != want) Fault("ClassicNumber(" + std::to_string(v) + ") = \"" + got + "\", expected \"" + want + "\"");
    } else {
      int v;
      std::memcpy(&v, data, sizeof v);
      char want[32];
      std::snprintf(want, sizeof want, "%c%lld ", v < 0 ? '-' : ' ', std::llabs((long long)v));
      if (coilfreq::ClassicInteger(v) != want) Fault("ClassicInteger(" + std::to_string(v) + ")");
    }
    return 0;
  }
  std::string out;
  coilfreq::ClassicColumnWriter w = (mode & 1) ? coilfreq::ClassicColumnWriter::ForConsole(out)
                                               : coilfreq::ClassicColumnWriter::ForFile(out);
  const int width = (mode & 1) ? coilfreq::ClassicColumnWriter::kConsoleWidth : 0;
  std::size_t i = 0;
  auto take = [&](std::size_t n) -> const uint8_t* {
    if (i + n > size) return nullptr;
    const uint8_t* p = data + i;
    i += n;
    return p;
  };
  while (const uint8_t* op = take(1)) {
    const std::size_t before = out.size();
    const int column = w.column();
    switch (*op % 5) {
      case 0: {  // text of up to 15 bytes, line ends included
        const std::size_t n = std::min<std::size_t>(*op / 5 % 16, size - i);
        w.Text(std::string(reinterpret_cast<const char*>(take(n)), n));
        break;
      }
      case 1: {
        const uint8_t* p = take(4);
        if (!p) return 0;
        float v;
        std::memcpy(&v, p, sizeof v);
        w.Number(v);
        const std::string piece = coilfreq::ClassicNumber(v);
        if (out.compare(out.size() - piece.size(), piece.size(), piece) != 0) Fault("the number is not at the end");
        const bool wrapped = out.size() - before > piece.size();
        if (width > 0 && column > 1 && column - 1 + int(piece.size()) > width && !wrapped)
          Fault("a number that does not fit was not moved to the next line");
        if (wrapped && (width == 0 || column == 1)) Fault("a number was moved to a new line without need");
        break;
      }
      case 2: {
        const uint8_t* p = take(4);
        if (!p) return 0;
        int v;
        std::memcpy(&v, p, sizeof v);
        w.Integer(v);
        break;
      }
      case 3: {
        const uint8_t* p = take(1);
        if (!p) return 0;
        const int to = int(*p) - 8;  // a few columns below 1 as well
        w.Tab(to);
        if (w.column() != std::max(to, 1)) Fault("a tab did not reach its column");
        break;
      }
      case 4:
        w.EndLine();
        if (w.column() != 1) Fault("a line end did not return to column 1");
        break;
    }
    if (w.column() != ColumnOf(out)) Fault("the writer's column disagrees with its text");
  }
  return 0;
}
