#pragma once
// Numbers taken one after another from an input stream.
//
// Blanks and line ends only separate numbers, so several numbers on one line
// answer several questions.  A number is the longest beginning of the next
// characters that reads as one; what follows it stays for the next read
// (so "2.5" read as a whole number gives 2 and leaves ".5").  A real number is
// converted straight to a float, never through a double.

#include <istream>
#include <string>

namespace coilfreq {

enum class ReadStatus {
  Ok,
  NotANumber,   // the next token does not begin with a number; it has been dropped
  NotFinite,    // inf, nan, or a value too large for a float; it has been dropped
  EndOfInput,
};

struct ReadReal {
  ReadStatus status;
  float value;
};

struct ReadInteger {
  ReadStatus status;
  long long value;  // clamped to the range of a 32-bit integer
};

class StreamNumberReader {
 public:
  explicit StreamNumberReader(std::istream& in) : in_(in) {}

  ReadReal NextReal();
  ReadInteger NextInteger();
  // The next whitespace-separated word; false at the end of the input.
  bool NextWord(std::string& word);

 private:
  int Get();
  int Peek();
  void Unget(const std::string& chars);
  bool SkipBlanks();          // false at the end of the input
  void DropToken();           // up to the next blank
  std::string TakeDigits();
  bool TakeNonFiniteWord();   // inf, infinity or nan, any case

  std::istream& in_;
  // Characters read ahead and given back, the next one last: taking one
  // costs the same however many wait, even for a word of millions of letters.
  std::string pending_;
};

}  // namespace coilfreq
