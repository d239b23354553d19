#include "core/number_reader.h"

#include <gtest/gtest.h>

#include <sstream>

namespace coilfreq {
namespace {

TEST(NumberReader, SeveralNumbersOnOneLineAnswerInTurn) {
  std::istringstream in("  12  3.5\n\n\t-7e2\n");
  StreamNumberReader r(in);
  EXPECT_EQ(r.NextReal().value, 12.0f);
  EXPECT_EQ(r.NextReal().value, 3.5f);
  EXPECT_EQ(r.NextReal().value, -700.0f);
  EXPECT_EQ(r.NextReal().status, ReadStatus::EndOfInput);
}

TEST(NumberReader, IntegerLeavesTheRestForTheNextRead) {
  // The units answer 2.5 chooses 2 and leaves .5 for the next question.
  std::istringstream in("2.5 7x 1e5");
  StreamNumberReader r(in);
  ReadInteger units = r.NextInteger();
  EXPECT_EQ(units.status, ReadStatus::Ok);
  EXPECT_EQ(units.value, 2);
  EXPECT_EQ(r.NextReal().value, 0.5f);
  EXPECT_EQ(r.NextInteger().value, 7);
  EXPECT_EQ(r.NextReal().status, ReadStatus::NotANumber);  // "x" is dropped
  EXPECT_EQ(r.NextInteger().value, 1);                     // "1e5" as a whole number is 1 ...
  EXPECT_EQ(r.NextReal().status, ReadStatus::NotANumber);  // ... and "e5" no number
}

TEST(NumberReader, BadTokensAreDroppedAndReported) {
  struct Case {
    const char* text;
    ReadStatus first;
  };
  const Case cases[] = {
      {"abc 5", ReadStatus::NotANumber},  {"- 5", ReadStatus::NotANumber},
      {". 5", ReadStatus::NotANumber},    {"+x 5", ReadStatus::NotANumber},
      {"inf 5", ReadStatus::NotFinite},   {"-Infinity 5", ReadStatus::NotFinite},
      {"nan 5", ReadStatus::NotFinite},   {"1e39 5", ReadStatus::NotFinite},
      {"-4e38 5", ReadStatus::NotFinite},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    StreamNumberReader r(in);
    EXPECT_EQ(r.NextReal().status, c.first) << c.text;
    const ReadReal next = r.NextReal();
    EXPECT_EQ(next.status, ReadStatus::Ok) << c.text;
    EXPECT_EQ(next.value, 5.0f) << c.text;
  }
}

TEST(NumberReader, RealFollowedByAnythingButABlankIsRefusedWhole) {
  // A decimal comma, an exponent without digits, letters after the digits:
  // the whole word is no number, and nothing of it answers the next read.
  const char* words[] = {"4,5", "3e", "4E+", "12abc", "1.5.2", "0x10", "7-", "1e5x"};
  for (const char* word : words) {
    std::istringstream in(std::string(word) + " 5");
    StreamNumberReader r(in);
    EXPECT_EQ(r.NextReal().status, ReadStatus::NotANumber) << word;
    EXPECT_EQ(r.NextReal().value, 5.0f) << word;
  }
  // Whole words that are numbers, up to the blank or line end.
  std::istringstream in("2.e1\t1.\r\n.5 +3E-1");
  StreamNumberReader r(in);
  for (float expected : {20.0f, 1.0f, 0.5f, 0.3f}) EXPECT_EQ(r.NextReal().value, expected);
}

TEST(NumberReader, OverLongWordIsRefusedAtOnceAndSkipped) {
  // A word past the bound is refused before its end has been read: a stream
  // that never ends gives the refusal too, and nothing of the word is kept.
  class Endless : public std::streambuf {
    int_type underflow() override {
      static char digit = '7';
      setg(&digit, &digit, &digit + 1);
      return '7';
    }
  } endless;
  std::istream forever(&endless);
  EXPECT_EQ(StreamNumberReader(forever).NextReal().status, ReadStatus::NotANumber);
  EXPECT_EQ(StreamNumberReader(forever).NextInteger().status, ReadStatus::NotANumber);

  const std::string at_bound(kMaxAnswerLength, '1'), past_bound(kMaxAnswerLength + 1, '1');
  std::istringstream in(at_bound + " " + past_bound + " 5 " + past_bound + "\n6");
  StreamNumberReader r(in);
  EXPECT_EQ(r.NextReal().status, ReadStatus::NotFinite);  // 10^4095 is a number, too large for a float
  EXPECT_EQ(r.NextReal().status, ReadStatus::NotANumber);
  EXPECT_EQ(r.NextReal().value, 5.0f);
  EXPECT_EQ(r.NextInteger().status, ReadStatus::NotANumber);
  EXPECT_EQ(r.NextInteger().value, 6);
}

TEST(NumberReader, RealsRoundOnceStraightToFloat) {
  // Decimal texts just beside the midpoint of two floats, where rounding to a
  // double first and then to a float would land on the other neighbour
  // (that value in the last column), and one just above a float.
  struct Case {
    const char* text;
    float value, via_double;
  };
  const Case cases[] = {
      {"1.00000005960464477550", 0x1.000002p+0f, 0x1p+0f},
      {"16777217.000000001", 16777218.0f, 16777216.0f},
      {"7.038531e-26", 0x1.5c87fap-84f, 0x1.5c87fcp-84f},
      {"0.100000001490116119384765625000001", 0x1.99999ap-4f, 0x1.99999ap-4f},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    StreamNumberReader r(in);
    const ReadReal got = r.NextReal();
    EXPECT_EQ(got.status, ReadStatus::Ok) << c.text;
    EXPECT_EQ(got.value, c.value) << c.text << " (through a double: " << c.via_double << ")";
  }
}

TEST(NumberReader, HugeIntegersAreClampedAndTinyRealsAccepted) {
  std::istringstream in("99999999999 -99999999999 1e-50");
  StreamNumberReader r(in);
  EXPECT_EQ(r.NextInteger().value, 2147483647);
  EXPECT_EQ(r.NextInteger().value, -2147483648LL);
  const ReadReal tiny = r.NextReal();
  EXPECT_EQ(tiny.status, ReadStatus::Ok);
  EXPECT_EQ(tiny.value, 0.0f);
}

TEST(NumberReader, WordsSkipEmptyLines) {
  std::istringstream in("\n\n   go on\n");
  StreamNumberReader r(in);
  std::string word;
  ASSERT_TRUE(r.NextWord(word));
  EXPECT_EQ(word, "go");
  ASSERT_TRUE(r.NextWord(word));
  EXPECT_EQ(word, "on");
  EXPECT_FALSE(r.NextWord(word));
}

}  // namespace
}  // namespace coilfreq
