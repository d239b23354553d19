#pragma once
// Numbers taken one after another from an input stream.
//
// Blanks and line ends only separate numbers, so several numbers on one line
// answer several questions.  A real number is the whole of the next word (the
// characters up to the next blank or line end): a word that does not read as
// one number from its first character to its last ("4,5", "3e", "12abc") is
// no number and is dropped whole, so that no part of it answers the next
// question.  A whole number is the longest beginning of the next word that
// reads as one, and what follows it stays for the next read (so "2.5" read
// as a whole number gives 2 and leaves ".5").  A real number is converted
// straight to a float, never through a double.
//
// A word longer than kMaxAnswerLength characters is no number either: it is
// refused as soon as the bound is passed, and the rest of it is skipped
// without being kept, so endless input without a blank costs no memory.

#include <cstddef>
#include <istream>
#include <string>

namespace coilfreq {

// Longer than any number a person types, short enough to be held at once.
inline constexpr std::size_t kMaxAnswerLength = 4096;

enum class ReadStatus {
  Ok,
  NotANumber,   // the next word is not a number; it has been dropped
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
  // The next whitespace-separated word, at most kMaxAnswerLength characters
  // of it; false at the end of the input.
  bool NextWord(std::string& word);

 private:
  int Get();
  int Peek();
  void Unget(std::string_view chars);
  bool SkipBlanks();          // false at the end of the input
  // The next word into word_; false when it is longer than the bound (the
  // rest of it is then skipped by the next read).
  bool TakeWord();

  std::istream& in_;
  // Characters read ahead and given back, the next one last: taking one
  // costs the same however many wait.
  std::string pending_;
  std::string word_;
  bool skip_rest_of_word_ = false;
};

}  // namespace coilfreq
