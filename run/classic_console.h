#pragma once
// The classic edition's console: yellow on blue, a cleared screen for each
// question, the review and the start of the run; every answer one typed line
// read as the item it has to be, with "Redo from start" and the same prompt
// for a line that cannot be read so; a key pressed during a run pauses it
// after the pass with the STOP / CONTINUE menu.  The terminal is left as it
// was found on every way out (see ClassicTerminal).
//
// Without a keyboard (input from a file or a pipe) the answers are still read
// line by line, but the banner does not wait and a run never pauses: the
// input holds answers, not key presses.  The end of the input at any prompt
// but the last ends the program with a one-line message and exit status 1;
// so does any failure (a file that cannot be written, a grid too large).  At
// "Press Return" the run is complete, and the end of the input ends it as
// an answer would.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/classic_number.h"
#include "core/classic_texts.h"
#include "core/coil_parameters.h"
#include "core/dialogue.h"
#include "output/classic_output_format.h"
#include "run/classic_terminal.h"
#include "run/main_sequence.h"

namespace coilfreq {

class ClassicConsole {
 public:
  static constexpr int kConsoleWidth = ClassicColumnWriter::kConsoleWidth;

  // in_fd, out_fd: the keyboard and the screen; out writes to out_fd.
  ClassicConsole(int in_fd, int out_fd, std::ostream& out, std::ostream& err);
  ~ClassicConsole();

  // The dialogue.
  void Ask(Question q, bool again);
  Answer ReadAnswer(Question q);
  void Reject(std::string_view message);

  // The main sequence.
  void Banner();
  void ShowReview(const ClassicCoilParameters& c);
  Confirmation Confirm();
  void Refuse(std::string_view message);
  void StartOfRun();
  void Note(std::string_view line);
  void PassLine(const std::string& text);
  Pause PauseCheck();
  bool FinalPrompt();
  void Warn(const std::string& text);
  int Fail(const std::string& text);
  int EndOfInput();

 private:
  // Shows prompt_text and "? " and reads a text answer, again after "Redo
  // from start" until one can be read; nothing at the end of the input.
  std::optional<std::string> ReadText(std::string_view prompt_text);
  // One line of input (a line too long to be an answer is TooLong); the
  // end of the input, for good, once it has ended.
  ClassicTerminal::Line ReadLine(std::string& line);
  // The terminal back as found, with the screen's pending text written first.
  void Restore();

  std::ostream& out_;
  std::ostream& err_;
  ClassicTerminal term_;
  bool input_ended_ = false;
};

// The classic edition's program.
int RunClassicEdition(int in_fd, int out_fd, std::ostream& out, std::ostream& err);

}  // namespace coilfreq
