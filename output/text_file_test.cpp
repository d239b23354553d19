// The text file's promises: a created file replaces the old one only when it
// is whole, an appended text is cut away again when it fails, and the names
// a stopped Create leaves behind are known for what they are.
#include "output/text_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/temp_dir.h"

namespace coilfreq::testing {
namespace {

std::vector<std::string> FilesHere() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
  return names;
}

// A created file takes the old one's place only once it is written whole and
// closed, and keeps the old one's permissions.
class CreatedFile : public InTempDir {};

TEST_F(CreatedFile, ReplacesTheOldOnlyWhenWhole) {
  WriteFile("voutput.xls", "old\r\n");
  ::chmod("voutput.xls", 0600);
  {
    TextFile f = TextFile::Create("voutput.xls");
    f.Write("new\r\n");
    EXPECT_EQ(Slurp("voutput.xls"), "old\r\n");
    ASSERT_TRUE(f.Close()) << f.Error();
  }
  EXPECT_EQ(Slurp("voutput.xls"), "new\r\n");
  struct stat st;
  ASSERT_EQ(::stat("voutput.xls", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    // Given up before closing (as after a failed write): the old text stays.
    TextFile f = TextFile::Create("voutput.xls");
    f.Write("abandoned");
  }
  EXPECT_EQ(Slurp("voutput.xls"), "new\r\n");
  EXPECT_EQ(FilesHere(), std::vector<std::string>{"voutput.xls"});
}

// An appended text that fails is cut away again at Close, leaving the
// report as it was before, and the failure names the file.
using AppendedFile = InTempDir;

TEST_F(AppendedFile, AFailedTextIsCutAwayAndNamed) {
  WriteFile("output.txt", "header\r\n");
  {
    TextFile f = TextFile::Append("output.txt");
    f.Write("     1   C=1\r\n");
    ASSERT_TRUE(f.Close()) << f.Error();
  }
  EXPECT_EQ(Slurp("output.txt"), "header\r\n     1   C=1\r\n");
  TextFile f = TextFile::Append("output.txt");
  f.Write("     2   C=");
  f.Fail(ENOSPC);
  f.Write("2\r\n");  // nothing once failed
  EXPECT_FALSE(f.Close());
  EXPECT_EQ(f.Error(), "output.txt: " + std::string(std::strerror(ENOSPC)));
  EXPECT_EQ(Slurp("output.txt"), "header\r\n     1   C=1\r\n");
}

// What a Create stopped by a kill may leave: the name, a dot and a process
// number, ".partial"; or the older name.partial.  Nothing else is taken for
// one, so the clean-up removes no file of the user's.
TEST(PartialName, IsPartialOfKnowsTheNamesACreateLeaves) {
  struct Case {
    const char* entry;
    bool partial;
  };
  const Case cases[] = {
      {"voutput.xls.1234.partial", true},
      {"voutput.xls.7.partial", true},
      {"voutput.xls.partial", true},
      {"voutput.xls", false},
      {"voutput.xls..partial", false},
      {"voutput.xls.12a4.partial", false},
      {"voutput.xls.1234", false},
      {"voutput.xls.1234.partial.bak", false},
      {"Voutput.xls.1234.partial", false},
      {"soutput.xls.1234.partial", false},
      {"voutput.xls1234.partial", false},
      {".partial", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPartialOf(c.entry, "voutput.xls"), c.partial) << c.entry;
  EXPECT_TRUE(IsPartialOf(PartialName("voutput.xls"), "voutput.xls"));
  EXPECT_FALSE(IsPartialOf(PartialName("voutput.xls"), "output.txt"));
}

}  // namespace
}  // namespace coilfreq::testing
