// The importer's whole-file writer on real files: a set is put in place whole or not at all,
// a link is written through to its target, and new files get the permissions the user's
// umask asks for.
#include "platform/files/wholefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "question_file_fixture.h"

namespace {

namespace fs = std::filesystem;
using recallix::testing::ReadBytes;
using recallix::testing::TempDirectory;
using recallix::testing::WriteBytes;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file that appears under a free name between the staging and the commit stops the set
// wherever it comes in the set's order: every other file stands as before it (the one made
// removed, the one replaced given back), the newcomer is untouched, no temporary is left.
TEST(WholeFileSetTest, ACommitThatFailsHalfWayLeavesEveryFileAsItWas) {
  struct Case {
    const char* name;
    std::vector<std::string> staged;  // In the order staged; "old.rcq" exists beforehand.
  };
  for (const Case& c : {Case{"a new file before", {"a.rcq", "late.rcq"}},
                        Case{"a replaced file before", {"old.rcq", "late.rcq"}},
                        Case{"both, the late one last", {"old.rcq", "a.rcq", "late.rcq"}}}) {
    SCOPED_TRACE(c.name);
    TempDirectory dir;
    WriteBytes(dir.Path() / "old.rcq", "old\n");
    {
      win::WholeFileSet set;
      for (const std::string& name : c.staged) {
        ASSERT_TRUE(set.Stage((dir.Path() / name).string(), "new " + name + "\n", true))
            << set.Error();
      }
      WriteBytes(dir.Path() / "late.rcq", "someone else's\n");
      EXPECT_FALSE(set.Commit());
      EXPECT_NE(set.Error().find("late.rcq: appeared meanwhile; not replaced"), std::string::npos)
          << set.Error();
    }
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"late.rcq", "old.rcq"}));
    EXPECT_EQ(ReadBytes(dir.Path() / "old.rcq"), "old\n");
    EXPECT_EQ(ReadBytes(dir.Path() / "late.rcq"), "someone else's\n");
  }
}

// A committed set: every file in place and nothing else beside them.
TEST(WholeFileSetTest, ACommittedSetReplacesAndMakesEachFile) {
  TempDirectory dir;
  WriteBytes(dir.Path() / "old.rcq", "old\n");
  win::WholeFileSet set;
  ASSERT_TRUE(set.Stage((dir.Path() / "old.rcq").string(), "new old\n", true));
  ASSERT_TRUE(set.Stage((dir.Path() / "a.rcq").string(), "new a\n", false));
  ASSERT_TRUE(set.Commit()) << set.Error();
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.rcq", "old.rcq"}));
  EXPECT_EQ(ReadBytes(dir.Path() / "old.rcq"), "new old\n");
  EXPECT_EQ(ReadBytes(dir.Path() / "a.rcq"), "new a\n");
}

// The user's own link to a question file: the file it names gets the new content, and the
// link stays a link.
TEST(WholeFileSetTest, ReplacingThroughALinkWritesItsTarget) {
  TempDirectory dir;
  WriteBytes(dir.Path() / "real.rcq", "old\n");
  fs::create_symlink("real.rcq", dir.Path() / "link.rcq");
  win::WholeFileSet set;
  ASSERT_TRUE(set.Stage((dir.Path() / "link.rcq").string(), "new\n", true)) << set.Error();
  ASSERT_TRUE(set.Commit()) << set.Error();
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.rcq"));
  EXPECT_EQ(fs::read_symlink(dir.Path() / "link.rcq"), "real.rcq");
  EXPECT_EQ(ReadBytes(dir.Path() / "real.rcq"), "new\n");
}

// A new file is made as any program makes one: 0666 less the umask.
TEST(WholeFileSetTest, ANewFileGetsTheModeTheUmaskLeaves) {
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    TempDirectory dir;
    const mode_t before = ::umask(mask);
    win::WholeFileSet set;
    const bool staged = set.Stage((dir.Path() / "a.rcq").string(), "a\n", false);
    const bool committed = staged && set.Commit();
    ::umask(before);
    ASSERT_TRUE(committed) << set.Error();
    struct stat st {};
    ASSERT_EQ(::stat((dir.Path() / "a.rcq").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
  }
}

}  // namespace
