// The classic console's texts byte for byte: each question's cleared screen
// and what a rejection shows again, the review with its labels and warnings,
// and the screens of the run.
#include "core/classic_texts.h"

#include <gtest/gtest.h>

#include "tests/typical_coil.h"

namespace coilfreq {
namespace {

TEST(ClassicTexts, QuestionScreensAndRepeats) {
  struct Case {
    Question q;
    const char* screen;  // below the cleared screen's top, up to the input prompt
    const char* again;   // after a rejection's message
  } const cases[] = {
      {Question::Units,
       "\n\n Input the measurement UNITs you are using.\n\n 1 = mm\n 2 = cm\n 3 = inches\n 4 = feet\n"
       " 5 = meters\n\n All dimension inputs will be in these units.\n\n",
       ""},
      {Question::Bare, "\n Is the secondary BARE or TERMINATED?\n\n 1 = BARE\n 2 = TERMINATED\n",
       " Is the secondary BARE or TERMINATED?\n\n 1 = BARE\n 2 = TERMINATED\n"},
      {Question::Ceil, "\n How HIGH is the CEILING?\n\n", " How HIGH is the CEILING?\n\n"},
      // The three questions worded differently from the standard edition.
      {Question::PriH, "\n What is the HEIGHT from the floor to the INNER TURN of the PRIMARY coil? \n\n",
       " What is the HEIGHT from the floor to the INNER TURN of the PRIMARY coil? \n\n"},
      {Question::StriD, "\n What is the DIAMETER of the STRIKE RAIL (0 if none)?\n\n",
       " What is the DIAMETER of the STRIKE RAIL (0 if none)?\n\n"},
      {Question::TermR2, "\n What is the DIAMETER of the SECOND TERMINAL (sphere or toroid cord?\n\n",
       " What is the DIAMETER of the SECOND TERMINAL (sphere or toroid cord?\n\n"},
      {Question::TermD,
       "\n What is the CENTER to CENTER DIAMETER of the TOROID?\n Enter 0 if it is a sphere.\n\n",
       " What is the CENTER to CENTER DIAMETER of the TOROID?\n Enter 0 if it is a sphere.\n\n"},
      {Question::SecD, "\n What is the DIAMETER of your SECONDARY coil?\n\n",
       " What is the DIAMETER of your SECONDARY coil?\n\n"},
      {Question::TermV, "\n What is the TOP VOLTAGE (enter 1 for default)?\n\n",
       " What is the TOP VOLTAGE (enter 1 for default)?\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClassicQuestionScreen(c.q), c.screen) << int(c.q);
    EXPECT_EQ(ClassicQuestionAgain(c.q), c.again) << int(c.q);
  }
  EXPECT_EQ(ClassicPromptText(Question::Units), " Units ");
  EXPECT_EQ(ClassicPromptText(Question::Ceil), "");
}

TEST(ClassicTexts, MessagesAreWholeLines) {
  EXPECT_EQ(ClassicMessage(msg::kTryAgain), " Try again!");
  // The standard edition's same-line message is a line of its own here.
  EXPECT_EQ(ClassicMessage(msg::kNotNegativeSameLine), " Must be greater than or equal to zero!");
  EXPECT_EQ(ClassicMessage(msg::kSecondaryRadiusTooSmall),
            " The secondary's radius is less than one grid cell: use a larger diameter or a smaller room!");
}

ClassicCoilParameters TypicalCoil() { return testing::TypicalCoil<ClassicEdition>(); }

TEST(ClassicTexts, Review) {
  EXPECT_EQ(ClassicReviewText(TypicalCoil(), {}),
            " Scale Multiplier =  1 \n"
            " Terminated Coil\n"
            " Ceiling Height =  96 \n"
            " Wall Distance =  60 \n"
            " Primary Height (Inner Turn) =  20 \n"
            " Primary Inner Diameter =  6 \n"
            " Primary Outer Diameter =  24 \n"
            " Primary Height (Outer Turn) =  20 \n"
            " Strike Rail Height =  0 \n"
            " Strike Rail Diameter =  0 \n"
            " Secondary Base Height = 20 \n"
            " Secondary Diameter =  4.5 \n"
            " Secondary Length =  24 \n"
            " Secondary Inductance (mH) =  50 \n"
            " Terminal-1 Height (center) =  48 \n"
            " Terminal-1 Diameter =  4 \n"
            " Terminal-1 C-C Diameter (toroid only)=  16 \n"
            " Terminal-2 Height (center) =  48 \n"
            " Terminal-2 Diameter =  0 \n"
            " Terminal-2 C-C Diameter (toroid only)=  0 \n"
            " Top Voltage =  1 \n");
}

TEST(ClassicTexts, ReviewShowsTheUnitsFactorAndABareCoil) {
  ClassicCoilParameters c = TypicalCoil();
  c.Mult = UnitsFactor<ClassicEdition>(1);
  c.Bare = 1;
  const std::string t = ClassicReviewText(c, {});
  EXPECT_EQ(t.substr(0, 40), " Scale Multiplier =  .03937 \n Bare Coil\n");
  c.Mult = UnitsFactor<ClassicEdition>(5);
  EXPECT_EQ(ClassicReviewText(c, {}).substr(0, 28), " Scale Multiplier =  39.37 \n");
}

// The walls warning when the walls are further than the ceiling is high;
// the height warning when the second terminal's centre is below a quarter
// of the ceiling (a bare coil's is the top of its winding).
TEST(ClassicTexts, ReviewWarnings) {
  const std::string walls = "     Warning! - Walls are further than the ceiling height\n";
  const std::string height = "     Warning! - Coil is less than 1/4 of the room height\n";
  struct Case {
    float Ceil, Wall, TermH2;
    std::string warnings;
  } const cases[] = {
      {96, 96, 48, ""},
      {96, 96.01f, 48, walls},
      {100, 50, 25, ""},
      {100, 50, 24.99f, height},
      {100, 120, 10, walls + height},
      // A bare coil 10 tall based at 20 under 100: its top at 30 is high enough.
      {100, 60, 30, ""},
  };
  for (const Case& k : cases) {
    ClassicCoilParameters c = TypicalCoil();
    c.Ceil = k.Ceil, c.Wall = k.Wall, c.TermH2 = k.TermH2;
    const std::string t = ClassicReviewText(c, {});
    const std::size_t end = t.find(" Top Voltage =  1 \n") + 19;
    EXPECT_EQ(t.substr(end), k.warnings) << k.Ceil << " " << k.Wall << " " << k.TermH2;
  }
}

TEST(ClassicTexts, OnlyAnExactNIsANo) {
  for (const char* no : {"n", "N"}) EXPECT_TRUE(ClassicAnswerIsNo(no)) << no;
  for (const char* yes : {"", "y", "Y", "no", "No", "nn", "0"}) EXPECT_FALSE(ClassicAnswerIsNo(yes)) << yes;
  EXPECT_TRUE(ClassicAnswerIsStop("0"));
  for (const char* go_on : {"", "1", "00", "0.0", "stop"}) EXPECT_FALSE(ClassicAnswerIsStop(go_on)) << go_on;
}

TEST(ClassicTexts, StartOfRunScreen) {
  EXPECT_EQ(ClassicStartOfRunText(),
            "\n Calculations are now under way!\n\n Press any key to pause\n\n\n"
            " Pass    Ccalc (pF)          % Change            Fcalc (Hz)\n\n");
}

}  // namespace
}  // namespace coilfreq
