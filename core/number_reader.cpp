/*
 * Cuts the stream into words at whitespace and turns each into a number or a refusal. A read
 * begins with SkipBlanks, which first finishes an over-long word the last read refused, then
 * TakeWord fills word_ for the checks. What a whole number leaves over goes back through Unget
 * into pending_, which Get and Peek empty before touching the stream.
 */
#include "core/number_reader.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace coilfreq {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t DigitsFrom(std::string_view s, std::size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  return i;
}

bool IsNonFiniteWord(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  std::string lower(s);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "inf" || lower == "infinity" || lower == "nan";
}

// A sign, digits with at most one point (a digit on either side of it), and
// an exponent letter only with digits after it: the whole word, nothing else.
bool IsRealNumber(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t whole = DigitsFrom(s, i);
  std::size_t digits = whole - i;
  i = whole;
  if (i < s.size() && s[i] == '.') {
    const std::size_t fraction = DigitsFrom(s, i + 1);
    digits += fraction - (i + 1);
    i = fraction;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t exponent = DigitsFrom(s, i);
    if (exponent == i) return false;
    i = exponent;
  }
  return i == s.size();
}

}  // namespace

int StreamNumberReader::Get() {
  if (!pending_.empty()) {
    const int c = static_cast<unsigned char>(pending_.back());
    pending_.pop_back();
    return c;
  }
  return in_.get();
}

int StreamNumberReader::Peek() {
  if (!pending_.empty()) return static_cast<unsigned char>(pending_.back());
  return in_.peek();
}

// Stored reversed, so ".5" is kept as "5." and Get pops the point first; text given back later
// comes out before older text.
void StreamNumberReader::Unget(std::string_view chars) { pending_.append(chars.rbegin(), chars.rend()); }

bool StreamNumberReader::SkipBlanks() {
  if (skip_rest_of_word_) {
    // What is left of a word refused for its length belongs to no answer.
    for (int c = Peek(); c != EOF && !std::isspace(c); c = Peek()) Get();
    skip_rest_of_word_ = false;
  }
  for (;;) {
    const int c = Peek();
    if (c == EOF) return false;
    if (!std::isspace(c)) return true;
    Get();
  }
}

bool StreamNumberReader::TakeWord() {
  word_.clear();
  for (int c = Peek(); c != EOF && !std::isspace(c); c = Peek()) {
    // Tested before the character is taken: a word of exactly 4096 characters passes, and the
    // 4097th stays unread for SkipBlanks to drop.
    if (word_.size() == kMaxAnswerLength) {
      skip_rest_of_word_ = true;
      return false;
    }
    word_.push_back(static_cast<char>(Get()));
  }
  return true;
}

ReadReal StreamNumberReader::NextReal() {
  if (!SkipBlanks()) return {ReadStatus::EndOfInput, 0.0f};
  if (!TakeWord()) return {ReadStatus::NotANumber, 0.0f};
  // Comes before IsRealNumber, which would report "inf" as NotANumber.
  if (IsNonFiniteWord(word_)) return {ReadStatus::NotFinite, 0.0f};
  if (!IsRealNumber(word_)) return {ReadStatus::NotANumber, 0.0f};
  // The check above keeps out the hexadecimal forms strtof accepts. "1e39" overflows to infinity
  // and is refused below; "1e-50" becomes 0 and is Ok.
  const float value = std::strtof(word_.c_str(), nullptr);
  if (!std::isfinite(value)) return {ReadStatus::NotFinite, 0.0f};
  return {ReadStatus::Ok, value};
}

ReadInteger StreamNumberReader::NextInteger() {
  if (!SkipBlanks()) return {ReadStatus::EndOfInput, 0};
  if (!TakeWord()) return {ReadStatus::NotANumber, 0};
  const std::string_view w = word_;
  const std::size_t start = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
  const std::size_t end = DigitsFrom(w, start);
  if (end == start) return {ReadStatus::NotANumber, 0};  // the whole word is dropped
  // For "2.5" end is 1, so ".5" goes back and 2 is returned.
  Unget(w.substr(end));
  // strtoll stops at the limits of long long, so longer digit runs still clamp to the right end.
  long long value = std::strtoll(std::string(w.substr(0, end)).c_str(), nullptr, 10);
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return {ReadStatus::Ok, value};
}

bool StreamNumberReader::NextWord(std::string& word) {
  word.clear();
  if (!SkipBlanks()) return false;
  // The result is ignored: an over-long word yields its first 4096 characters, and the next read
  // skips the rest.
  TakeWord();
  word = word_;
  return true;
}

}  // namespace coilfreq
