#pragma once
// How the classic edition reads one typed line as the answer it expects.
//
// A line is read as one item, a number or a text.  What cannot be read as
// that item is unreadable, and the console answers it with "Redo from start"
// and the same prompt.
//  - Number: blanks, an optional sign, digits with at most one decimal point
//    (at least one digit), an optional exponent (E or e, an optional sign and
//    at least one digit), blanks.  It becomes the 32-bit float nearest to the
//    decimal value.  An empty line, anything else on the line, a comma, and a
//    value too large for a float are unreadable.
//  - Text: the line without its leading and trailing blanks.  A comma outside
//    double quotes makes the line unreadable (it would be two items).  A text
//    that begins with a double quote runs to the next double quote, or to the
//    end of the line when there is none; only blanks may follow the closing
//    quote.

#include <optional>
#include <string>
#include <string_view>

namespace coilfreq {

std::optional<float> ReadClassicNumber(std::string_view line);
std::optional<std::string> ReadClassicText(std::string_view line);

}  // namespace coilfreq
