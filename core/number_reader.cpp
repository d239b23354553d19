#include "core/number_reader.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace coilfreq {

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

void StreamNumberReader::Unget(const std::string& chars) { pending_.append(chars.rbegin(), chars.rend()); }

bool StreamNumberReader::SkipBlanks() {
  for (;;) {
    const int c = Peek();
    if (c == EOF) return false;
    if (!std::isspace(c)) return true;
    Get();
  }
}

void StreamNumberReader::DropToken() {
  for (;;) {
    const int c = Peek();
    if (c == EOF || std::isspace(c)) return;
    Get();
  }
}

std::string StreamNumberReader::TakeDigits() {
  std::string digits;
  while (Peek() != EOF && std::isdigit(Peek())) digits.push_back(static_cast<char>(Get()));
  return digits;
}

bool StreamNumberReader::TakeNonFiniteWord() {
  std::string word;
  while (Peek() != EOF && std::isalpha(Peek())) word.push_back(static_cast<char>(std::tolower(Get())));
  if (word == "inf" || word == "infinity" || word == "nan") return true;
  Unget(word);
  return false;
}

ReadReal StreamNumberReader::NextReal() {
  if (!SkipBlanks()) return {ReadStatus::EndOfInput, 0.0f};
  std::string text;
  if (Peek() == '+' || Peek() == '-') text.push_back(static_cast<char>(Get()));
  if (TakeNonFiniteWord()) {
    DropToken();
    return {ReadStatus::NotFinite, 0.0f};
  }
  const std::string whole = TakeDigits();
  text += whole;
  std::string fraction;
  bool point = false;
  if (Peek() == '.') {
    Get();
    point = true;
    fraction = TakeDigits();
  }
  if (whole.empty() && fraction.empty()) {
    Unget(point ? text + "." : text);
    DropToken();
    return {ReadStatus::NotANumber, 0.0f};
  }
  if (point) text += "." + fraction;
  // An exponent counts only when digits follow it; otherwise the letter
  // stays in the input for the next read.
  if (Peek() == 'e' || Peek() == 'E') {
    std::string exponent(1, static_cast<char>(Get()));
    if (Peek() == '+' || Peek() == '-') exponent.push_back(static_cast<char>(Get()));
    const std::string digits = TakeDigits();
    if (digits.empty()) {
      Unget(exponent);
    } else {
      text += exponent + digits;
    }
  }
  errno = 0;
  const float value = std::strtof(text.c_str(), nullptr);
  if (!std::isfinite(value)) return {ReadStatus::NotFinite, 0.0f};
  return {ReadStatus::Ok, value};
}

ReadInteger StreamNumberReader::NextInteger() {
  if (!SkipBlanks()) return {ReadStatus::EndOfInput, 0};
  std::string text;
  if (Peek() == '+' || Peek() == '-') text.push_back(static_cast<char>(Get()));
  const std::string digits = TakeDigits();
  if (digits.empty()) {
    Unget(text);
    DropToken();
    return {ReadStatus::NotANumber, 0};
  }
  text += digits;
  errno = 0;
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  return {ReadStatus::Ok, value};
}

bool StreamNumberReader::NextWord(std::string& word) {
  word.clear();
  if (!SkipBlanks()) return false;
  while (Peek() != EOF && !std::isspace(Peek())) word.push_back(static_cast<char>(Get()));
  return true;
}

}  // namespace coilfreq
