#pragma once
// The classic edition's console device: the keyboard and the screen.
//
// On a terminal the screen shows yellow text on blue, is cleared on request,
// and the keyboard is read either as edited lines (the terminal's own line
// mode, with echo) or, while a calculation runs, as single key presses that
// are tested for without waiting (no line editing, no echo).  Whatever mode
// the program sets, the terminal gets back the modes it had at start and its
// normal colours on every way out: a normal end, an error, the end of the
// input, and the signals that end a program from the keyboard or from
// outside (Ctrl-C, Ctrl-\, hang-up, termination), after which the signal's
// default action ends the program as it would have.
//
// Input that is not a terminal (a file or a pipe of answers) is read line by
// line and has no key presses: nothing is tested for, nothing waits, so the
// banner does not pause and a run is never paused.  Output that is not a
// terminal gets the text alone, without colour or clearing sequences.

#include <cstddef>
#include <string>
#include <string_view>

namespace coilfreq {

// The screen control sequences of an ANSI terminal.
namespace screen {
// Bright yellow (colour 14) text on blue (colour 1).
inline constexpr std::string_view kYellowOnBlue = "\x1b[93;44m";
// Clear the whole screen (in the current background colour) and go home.
inline constexpr std::string_view kClear = "\x1b[2J\x1b[H";
// Back to the terminal's normal colours.
inline constexpr std::string_view kNormalColours = "\x1b[0m";
}  // namespace screen

class ClassicTerminal {
 public:
  // Takes the keyboard and screen file descriptors; saves the keyboard's
  // modes and installs the restoring signal handlers.  One at a time.
  ClassicTerminal(int in_fd, int out_fd);
  ~ClassicTerminal();
  ClassicTerminal(const ClassicTerminal&) = delete;
  ClassicTerminal& operator=(const ClassicTerminal&) = delete;

  bool screen() const { return out_tty_; }   // output is a terminal
  // A terminal that takes colour and clearing sequences: any but one of
  // TERM=dumb or no TERM at all, which show them as rubbish.
  bool colours() const { return colours_; }

  // The control sequence to write for a colour or clearing step, empty when
  // the output is not a terminal.  Setting the colours also arranges that
  // the normal colours are restored on the way out.
  std::string_view SetColours();
  std::string_view Clear() const;

  // Single key presses from now on (no-op without a keyboard).
  void KeyMode();
  // Edited lines from now on, the terminal's modes as found at start.
  void LineMode();

  // Waits up to timeout_ms (0: not at all) for a key press; when one is
  // waiting, takes it together with anything typed with it and returns true.
  // Always false without a keyboard.  Needs key mode.
  bool TakeKeyPress(int timeout_ms);

  // One line without its line end; switches to line mode first.  A line
  // longer than kMaxAnswerLength is TooLong as soon as the bound is passed,
  // and the rest of it, up to its line end, is skipped by the next read
  // without being kept: endless input without a line end costs no memory.
  enum class Line { Read, TooLong, EndOfInput };
  Line ReadLine(std::string& line);

  // Modes and colours back as found, now (also done on destruction).
  void Restore();

 private:
  int in_fd_, out_fd_;
  bool in_tty_ = false, out_tty_ = false, colours_ = false;
  bool key_mode_ = false;
  std::string pending_;  // read from a file or pipe beyond the current line
  bool skip_to_line_end_ = false;
  bool end_of_input_ = false;
};

}  // namespace coilfreq
