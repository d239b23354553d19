/*
 * Checks the reading of command lines against a table of arguments and expected results, then the
 * positional callback, the fixed output lines and the number readers. The Taken fixture supplies a
 * syntax whose callbacks write to its log, so a test can see which options were taken, with what
 * value and in what order, apart from the CommandLine that is returned.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

namespace coilfreq {
namespace {

// A command line of the study's kind: a repeatable option with a value, a
// whole-number option, flags, an alias and positionals kept for later.  What
// each option took is written down in the order taken.
struct Taken {
  // One "name=value" entry for each option taken; an option without a value leaves "force=", with
  // nothing after the sign.
  std::vector<std::string> log;
  // The callbacks hold this and references to keep and target, so the Taken object must stay in
  // place and outlive the syntax it returns.
  CommandLineSyntax Syntax() {
    CommandLineSyntax s;
    s.help_alias = 'h';
    s.options = {
        {.name = "vary", .takes_value = true, .take = [this](const std::string& v) { return Log("vary", v); }},
        {.name = "out",
         .takes_value = true,
         .alias = 'o',
         .take = [this](const std::string& v) { return Log("out", v); }},
        {.name = "jobs", .takes_value = true,
         .take = [this](const std::string& v) {
           // A refused value returns before Log, so it leaves no entry: "--jobs 4 --jobs=0" logs
           // just "jobs=4".
           if (!ReadWholeNumber(v, 1, 4096)) return BadValue("--jobs", v, "a whole number from 1 to 4096");
           return Log("jobs", v);
         }},
        {.name = "force", .take = [this](const std::string& v) { return Log("force", v); }},
        {.name = "svg", .take = {}},  // taken as it stands
        FlagOption("keep-files", keep),
        ValueOption("target", target),
    };
    return s;
  }
  bool keep = false;
  std::optional<std::string> target;
  // Returns the empty string that tells the reader the option was accepted, so a callback can end
  // with this call.
  std::string Log(const std::string& name, const std::string& value) {
    log.push_back(name + "=" + value);
    return "";
  }
};

// Each case compares all four outcomes: the action, the error, the log and the positionals. The
// log matters in the cases that stop early, since it shows that options before the stop were taken
// and those after it were not.
TEST(CommandLine, ReadsFromTheLeftAndStopsAtHelpVersionOrTheFirstFault) {
  using Action = CommandLine::Action;
  // The log column covers the options that go through Log; --svg, --keep-files and --target leave
  // no entry there.
  const struct Case {
    std::vector<std::string> args;
    Action action;
    std::string error;
    std::vector<std::string> log;
    std::vector<std::string> positionals;
  } cases[] = {
      {{}, Action::kRun, "", {}, {}},
      // Both forms of a value, the value whatever it begins with, repeated
      // options kept in turn, positionals wherever they stand.
      {{"a.txt", "--vary", "x=1,2", "--vary=y=-1:1", "--out", "--force", "--force", "b"},
       Action::kRun, "", {"vary=x=1,2", "vary=y=-1:1", "out=--force", "force="}, {"a.txt", "b"}},
      {{"--out="}, Action::kRun, "", {"out="}, {}},
      {{"--keep-files", "--target", "1", "--target=2"}, Action::kRun, "", {}, {}},
      {{"-o", "d1", "-od2"}, Action::kRun, "", {"out=d1", "out=d2"}, {}},
      // "--" ends the options; "-" is a positional.
      {{"--", "--force", "-"}, Action::kRun, "", {}, {"--force", "-"}},
      {{"-", "--svg"}, Action::kRun, "", {}, {"-"}},
      {{"--force", "--help", "--bogus"}, Action::kHelp, "", {"force="}, {}},
      {{"-h"}, Action::kHelp, "", {}, {}},
      {{"--version", "--help"}, Action::kVersion, "", {}, {}},
      {{"--", "--help"}, Action::kRun, "", {}, {"--help"}},
      // Each fault: one line, and nothing after it is read.
      {{"--bogus", "--help"}, Action::kUsageError, "unrecognized option '--bogus'", {}, {}},
      {{"--bogus=3"}, Action::kUsageError, "unrecognized option '--bogus=3'", {}, {}},
      {{"-x"}, Action::kUsageError, "unrecognized option '-x'", {}, {}},
      {{"--fo"}, Action::kUsageError, "unrecognized option '--fo'", {}, {}},
      {{"--vary"}, Action::kUsageError, "option '--vary' needs a value", {}, {}},
      {{"-o"}, Action::kUsageError, "option '-o' needs a value", {}, {}},
      {{"--force=yes"}, Action::kUsageError, "option '--force' takes no value", {}, {}},
      {{"--help=me"}, Action::kUsageError, "option '--help' takes no value", {}, {}},
      {{"--jobs", "4", "--jobs=0", "--force"}, Action::kUsageError,
       "--jobs 0: expected a whole number from 1 to 4096", {"jobs=4"}, {}},
  };
  for (const Case& c : cases) {
    // A fresh fixture for each case, so that no log entries carry over from the case before.
    Taken taken;
    const CommandLine line = ReadCommandLine(c.args, taken.Syntax());
    // The arguments joined with blanks, to tell which case failed.
    std::string shown;
    for (const std::string& a : c.args) shown += " " + a;
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
    EXPECT_EQ(taken.log, c.log) << shown;
    EXPECT_EQ(line.positionals, c.positionals) << shown;
  }
  // The table has no column for keep and target, so the same arguments are read once more to check
  // them.
  Taken flags;
  ReadCommandLine({"--keep-files", "--target", "1", "--target=2"}, flags.Syntax());
  EXPECT_TRUE(flags.keep);
  EXPECT_EQ(flags.target, "2");  // the last one given
}

TEST(CommandLine, APositionalFunctionJudgesEachWhereItStands) {
  CommandLineSyntax s;
  bool converged = false;
  // The comma expression sets converged and then yields the empty string that accepts the option.
  s.options = {{.name = "converged", .take = [&](const std::string&) { return converged = true, std::string(); }}};
  s.positional = [](const std::string& arg) { return "unexpected argument '" + arg + "'"; };
  // The positional is refused first, so "--bogus" is never reached and the error is about
  // "answers.txt".
  const CommandLine first = ReadCommandLine({"answers.txt", "--bogus"}, s);
  EXPECT_EQ(first.error, "unexpected argument 'answers.txt'");
  // After "--" the "-" still goes to the positional function. Its refusal does not undo
  // --converged, which was taken before it.
  const CommandLine late = ReadCommandLine({"--converged", "--", "-"}, s);
  EXPECT_EQ(late.error, "unexpected argument '-'");
  EXPECT_TRUE(converged);
  // Without an alias, -h is an option like any other.
  EXPECT_EQ(ReadCommandLine({"-h"}, s).error, "unrecognized option '-h'");
}

TEST(CommandLine, TheHouseLines) {
  EXPECT_EQ(UsageErrorLines("coilfreq-plot", "one directory only"),
            "coilfreq-plot: one directory only\nTry 'coilfreq-plot --help'.\n");
  EXPECT_EQ(VersionLine("coilfreq-plot", "0.1.0"), "coilfreq-plot 0.1.0\n");
  // The empty last argument must survive as an argument of its own.
  const char* const argv[] = {"coilfreq", "--converged", ""};
  EXPECT_EQ(Arguments(3, argv), (std::vector<std::string>{"--converged", ""}));
  // An argc of 0 leaves out even the program's name and must give an empty list.
  EXPECT_EQ(Arguments(0, argv), std::vector<std::string>{});
}

TEST(CommandLine, NumbersInValues) {
  // An empty optional marks text that the reader must refuse. The two columns part where a number
  // is finite but not a whole number in range: "4097" is above the limit, "1.5" stops at the
  // point, and "99999999999999999999" overflows long yet fits a double as 1e20. "1e400" overflows
  // both.
  const struct {
    const char* text;
    std::optional<long> whole;  // from 1 to 4096
    std::optional<double> finite;
  } cases[] = {
      {"1", 1, 1},          {"4096", 4096, 4096}, {"+12", 12, 12},           {"0", {}, 0},
      {"4097", {}, 4097},   {"-3", {}, -3},       {"1.5", {}, 1.5},          {"1.4e5", {}, 140000},
      {"+.5", {}, 0.5},     {"", {}, {}},         {" 4", {}, {}},            {"4 ", {}, {}},
      {"+", {}, {}},        {"+-4", {}, {}},      {"0x10", {}, {}},          {"inf", {}, {}},
      {"nan", {}, {}},      {"1e400", {}, {}},    {"99999999999999999999", {}, 1e20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadWholeNumber(c.text, 1, 4096), c.whole) << c.text;
    EXPECT_EQ(ReadFiniteNumber(c.text), c.finite) << c.text;
  }
}

}  // namespace
}  // namespace coilfreq
