// coilfreq-web's command line as a user types it: each mistake is one line
// and the hint, exit 2, before anything is served.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/files.h"
#include "tests/program_runner.h"

namespace coilfreq::web {
namespace {

TEST(WebCommandLine, MistakesAreOneLineAndTheHint) {
  struct Case {
    std::vector<std::string> args;
    std::string what;
  };
  // The port cases sit one past the top of the range, hold letters among digits, or lack a value.
  // With --bogus ahead of --help the error wins, because the first argument that settles the
  // outcome decides.
  const Case cases[] = {
      {{"--port", "65536"}, "invalid port '65536'"},
      {{"--port=8o8o"}, "invalid port '8o8o'"},
      {{"--port"}, "option '--port' needs a value"},
      {{"--host="}, "invalid host ''"},
      {{"--open=yes"}, "option '--open' takes no value"},
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
      {{"answers.txt"}, "unrecognized argument 'answers.txt'"},
  };
  const testing::TempDirectory dir;
  for (const Case& c : cases) {
    const testing::ProgramRun run = testing::RunProgram(COILFREQ_WEB_BIN, "", dir.path(), c.args);
    EXPECT_EQ(run.exit_status, 2) << c.what;
    // Compares the whole of stderr, so a second message or a lost newline fails too.
    EXPECT_EQ(run.err, "coilfreq-web: " + c.what + "\nTry 'coilfreq-web --help'.\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(WebCommandLine, HelpAndVersion) {
  const testing::TempDirectory dir;
  // The reverse order of the --bogus case above: --help comes first, so the unknown option no
  // longer matters.
  const testing::ProgramRun help = testing::RunProgram(COILFREQ_WEB_BIN, "", dir.path(), {"--help", "--bogus"});
  EXPECT_EQ(help.exit_status, 0);
  // rfind from position 0 can match only at the start, making this a prefix test that leaves the
  // later help text free to change.
  EXPECT_EQ(help.out.rfind("Usage: coilfreq-web [--port N] [--host ADDR] [--open]\n", 0), 0u);
  const testing::ProgramRun version = testing::RunProgram(COILFREQ_WEB_BIN, "", dir.path(), {"--version"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.out.rfind("coilfreq-web ", 0), 0u);
  EXPECT_EQ(version.err, "");
}

}  // namespace
}  // namespace coilfreq::web
