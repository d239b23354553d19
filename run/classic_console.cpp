#include "run/classic_console.h"

#include "core/classic_line_reader.h"
#include "evaluation/grounded_parts.h"

namespace coilfreq {

namespace {
constexpr std::string_view kProgram = "coilfreq-classic: ";
}

ClassicConsole::ClassicConsole(int in_fd, int out_fd, std::ostream& out, std::ostream& err)
    : out_(out), err_(err), term_(in_fd, out_fd) {}

ClassicConsole::~ClassicConsole() { Restore(); }

void ClassicConsole::Restore() {
  out_ << std::flush;
  term_.Restore();
}

void ClassicConsole::Ask(Question q, bool again) {
  if (again) {
    out_ << ClassicQuestionAgain(q);
  } else {
    out_ << term_.Clear() << ClassicQuestionScreen(q);
  }
}

Answer ClassicConsole::ReadAnswer(Question q) {
  std::string line;
  // Line editing is on before the prompt shows: whatever is typed once it
  // is seen belongs to the answer.
  term_.LineMode();
  for (;;) {
    out_ << ClassicPromptText(q) << classic::kInputMark << std::flush;
    const ClassicTerminal::Line got = ReadLine(line);
    if (got == ClassicTerminal::Line::EndOfInput) return {ReadStatus::EndOfInput, 0.0};
    if (got == ClassicTerminal::Line::Read)
      if (const std::optional<float> v = ReadClassicNumber(line)) return {ReadStatus::Ok, double(*v)};
    out_ << classic::kRedoFromStart << '\n';
  }
}

ClassicTerminal::Line ClassicConsole::ReadLine(std::string& line) {
  // Once ended, the input stays ended, also on a terminal where a Ctrl-D
  // ends only the read it falls in.
  if (input_ended_) return ClassicTerminal::Line::EndOfInput;
  const ClassicTerminal::Line got = term_.ReadLine(line);
  if (got == ClassicTerminal::Line::EndOfInput) input_ended_ = true;
  return got;
}

void ClassicConsole::Reject(std::string_view message) { out_ << ClassicMessage(message) << '\n'; }

std::optional<std::string> ClassicConsole::ReadText(std::string_view prompt_text) {
  std::string line;
  term_.LineMode();
  for (;;) {
    out_ << prompt_text << classic::kInputMark << std::flush;
    const ClassicTerminal::Line got = ReadLine(line);
    if (got == ClassicTerminal::Line::EndOfInput) return std::nullopt;
    if (got == ClassicTerminal::Line::Read)
      if (std::optional<std::string> text = ReadClassicText(line)) return text;
    out_ << classic::kRedoFromStart << '\n';
  }
}

void ClassicConsole::Banner() {
  // Key presses are watched for before the banner shows, so that none typed
  // while it is on the screen is missed.
  term_.KeyMode();
  out_ << term_.SetColours() << term_.Clear() << ClassicBanner() << std::flush;
  // Two seconds to read it, cut short by a key press (which is taken, so it
  // does not begin the first answer).
  term_.TakeKeyPress(classic::kBannerWaitMs);
}

void ClassicConsole::ShowReview(const ClassicCoilParameters& c) {
  out_ << term_.Clear() << ClassicReviewText(c, CheckGroundedParts(ConvertedCopy(c)));
}

Confirmation ClassicConsole::Confirm() {
  const std::optional<std::string> answer = ReadText(classic::kConfirmPrompt);
  if (!answer) return Confirmation::EndOfInput;
  return ClassicAnswerIsNo(*answer) ? Confirmation::No : Confirmation::Yes;
}

void ClassicConsole::Refuse(std::string_view message) {
  // The dialogue starts again on a cleared screen: the message waits for
  // Return so that it can be read.  An end of the input here ends the
  // program at the next question.
  out_ << ClassicMessage(message) << '\n';
  ReadText(classic::kFinalPrompt);
}

void ClassicConsole::StartOfRun() {
  // From here a key press pauses the run after the pass it falls in: one
  // pressed as soon as this screen shows counts for the first pass.
  term_.KeyMode();
  out_ << term_.Clear() << ClassicStartOfRunText() << std::flush;
}

void ClassicConsole::Note(std::string_view line) { out_ << line << '\n' << std::flush; }

void ClassicConsole::PassLine(const std::string& text) { out_ << text << std::flush; }

Pause ClassicConsole::PauseCheck() {
  if (!term_.TakeKeyPress(0)) return Pause::Continue;
  out_ << classic::kPauseMenu;
  const std::optional<std::string> answer = ReadText("");
  if (!answer) return Pause::EndOfInput;
  if (ClassicAnswerIsStop(*answer)) return Pause::Stop;
  term_.KeyMode();
  return Pause::Continue;
}

bool ClassicConsole::FinalPrompt() {
  // A key pressed during the last pass asked for a pause that does not come;
  // it is not the answer to this prompt (a Return would end the program
  // unseen).
  term_.TakeKeyPress(0);
  if (ReadText(classic::kFinalPrompt)) return true;
  if (term_.screen()) out_ << '\n';  // off the prompt's line
  return false;
}

void ClassicConsole::Warn(const std::string& text) {
  out_ << std::flush;
  err_ << kProgram << text << '\n' << std::flush;
}

int ClassicConsole::Fail(const std::string& text) {
  Restore();
  err_ << kProgram << text << '\n' << std::flush;
  return 1;
}

int ClassicConsole::EndOfInput() {
  if (term_.screen()) out_ << '\n';  // off the prompt's line
  Restore();
  err_ << kProgram << "end of input\n" << std::flush;
  return 1;
}

int RunClassicEdition(int in_fd, int out_fd, std::ostream& out, std::ostream& err) {
  ClassicConsole con(in_fd, out_fd, out, err);
  return RunCalculator<ClassicEdition>(con);
}

}  // namespace coilfreq
