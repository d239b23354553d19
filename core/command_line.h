#pragma once
// The command lines of the standard edition and the companion programs, read
// as GNU tools read theirs: long options "--name", with a value "--name=VALUE"
// or "--name VALUE" (the next argument, whatever it begins with), an option
// given as often as the user likes, a one-letter alias "-X" where the program
// names one, every other argument a positional ("-" alone is one too), and
// "--" ends the options.  --help and --version are every program's.
//
// The reading goes from the left and stops at the first --help or --version
// or the first thing wrong, so "--bogus --help" is a usage error and
// "--help --bogus" the help, as the programs have always answered.  A usage
// error is one line, "PROGRAM: WHAT", then "Try 'PROGRAM --help'.", exit 2.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace coilfreq {

// One option of a program's command line.
struct CommandLineOption {
  std::string name;          // without its dashes: "out" is --out
  bool takes_value = false;  // --out=DIR or --out DIR
  char alias = 0;            // a one-letter -X as well (-X VALUE or -XVALUE), 0 for none
  // Takes the option each time it is given, with its value ("" for one that
  // takes none); returns what is wrong with it (the usage error's WHAT), ""
  // when it is taken.  Empty: the option is taken as it stands.
  std::function<std::string(const std::string& value)> take;
};

// The two common kinds: an option without a value that sets flag, and one
// whose value, the last given, goes into value.
CommandLineOption FlagOption(std::string name, bool& flag);
CommandLineOption ValueOption(std::string name, std::optional<std::string>& value);

struct CommandLineSyntax {
  std::vector<CommandLineOption> options;
  // Takes each positional argument where it stands; returns what is wrong
  // with it, "" when it is taken.  Empty: every positional is kept in
  // CommandLine::positionals, for the program to judge once all are read.
  std::function<std::string(const std::string& argument)> positional;
  char help_alias = 0;  // 'h': -h is --help as well
};

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  Action action = Action::kRun;
  std::vector<std::string> positionals;  // those no positional function took
  std::string error;                     // kUsageError: WHAT, the line without "PROGRAM: "
};

// Reads args (the arguments after the program's name) by syntax.  The
// reading's own errors: "unrecognized option 'ARG'" (the argument as given),
// "option '--out' needs a value", "option '--svg' takes no value".
CommandLine ReadCommandLine(const std::vector<std::string>& args, const CommandLineSyntax& syntax);

// argv[1] to argv[argc - 1].
std::vector<std::string> Arguments(int argc, const char* const* argv);

// "PROGRAM: WHAT\nTry 'PROGRAM --help'.\n", for standard error.
std::string UsageErrorLines(std::string_view program, std::string_view what);
// "PROGRAM VERSION\n", what --version prints.
std::string VersionLine(std::string_view program, std::string_view version);

// An option's value as a number: the whole text, an optional sign and
// decimal digits, from low to high; nothing else (no blank, no hex).
std::optional<long> ReadWholeNumber(std::string_view text, long low, long high);
// The whole text a finite decimal number ("140000", "1.4e5", "+.5").
std::optional<double> ReadFiniteNumber(std::string_view text);
// A value that is not what its option takes: "--jobs 0: expected a whole
// number from 1 to 4096" from ("--jobs", "0", "a whole number from 1 to 4096").
std::string BadValue(std::string_view option, std::string_view value, std::string_view expected);

}  // namespace coilfreq
