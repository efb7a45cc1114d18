// The question-file lock between copies of the program: real files, real processes, SIGKILL.
#include "platform/files/filelock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "lock_process.h"
#include "question_file_fixture.h"

namespace recallix {
namespace {

namespace fs = std::filesystem;
using win::FileLock;
using win::FileLockResult;

// Checks that a question file has one lock holder at a time, between objects of one process and
// between processes. Each test takes the lock on a fresh q.rcq, then tries it again through a
// second FileLock or a LockHolderProcess, whose Word reports what it got. The lock has to follow
// the name's target, survive a rename over the name, and end with Release or with its holder's
// death.
class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    file_ = dir_.Path() / "q.rcq";
    testing::WriteBytes(file_, "[RECALLIX]\n");
  }
  testing::TempDirectory dir_;
  fs::path file_;
};

TEST_F(FileLockTest, OneHolderAtATimeWhateverNameReachesTheFile) {
  fs::create_directory(dir_.Path() / "sub");
  fs::create_symlink(file_, dir_.Path() / "link.rcq");
  testing::WriteBytes(dir_.Path() / "other.rcq", "[RECALLIX]\n");
  struct Case {
    const char* name;
    fs::path second;
    FileLockResult result;
  };
  const Case cases[] = {
      {"the same name", file_, FileLockResult::kHeldElsewhere},
      {"another spelling", dir_.Path() / "sub" / ".." / "." / "q.rcq",
       FileLockResult::kHeldElsewhere},
      {"a link to it", dir_.Path() / "link.rcq", FileLockResult::kHeldElsewhere},
      {"another file of the folder", dir_.Path() / "other.rcq", FileLockResult::kHeld},
      {"a file that is not there", dir_.Path() / "missing.rcq", FileLockResult::kUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileLock first;
    ASSERT_EQ(first.Acquire(file_.c_str()), FileLockResult::kHeld);
    FileLock second;
    EXPECT_EQ(second.Acquire(c.second.c_str()), c.result);
    EXPECT_EQ(second.Held(), c.result == FileLockResult::kHeld);
    // The object that was turned away is used again below, which shows that a failed Acquire
    // leaves it able to take the lock later.
    first.Release();
    if (c.result == FileLockResult::kHeldElsewhere) {
      EXPECT_EQ(second.Acquire(c.second.c_str()), FileLockResult::kHeld) << "after the release";
    }
  }
}

// A save replaces the file by a new inode under the same name; the lock still covers it.
TEST_F(FileLockTest, SurvivesTheRenameOfANewFileOverTheName) {
  FileLock first;
  ASSERT_EQ(first.Acquire(file_.c_str()), FileLockResult::kHeld);
  // Made in the same folder, so that the rename stays within one file system and replaces the name
  // in a single step.
  const fs::path replacement = dir_.Path() / ".q.rcq.tmp";
  testing::WriteBytes(replacement, "[RECALLIX]\nNoPriority=  1\n");
  fs::rename(replacement, file_);
  FileLock second;
  EXPECT_EQ(second.Acquire(file_.c_str()), FileLockResult::kHeldElsewhere);
}

// Another process holds the lock until it is killed; then the lock is free at once.
TEST_F(FileLockTest, AnotherProcessHoldsItUntilItIsKilled) {
  testing::LockHolderProcess other(file_.string());
  // Waits until the other process reports the lock; without that, the attempt below could come
  // first and win.
  ASSERT_EQ(other.Word(), "held");
  FileLock mine;
  EXPECT_EQ(mine.Acquire(file_.c_str()), FileLockResult::kHeldElsewhere);
  {
    testing::LockHolderProcess third(file_.string());
    EXPECT_EQ(third.Word(), "elsewhere");
  }
  // SIGKILL gives the process no chance to release anything itself, so the lock must end with the
  // process.
  other.Kill();
  EXPECT_EQ(mine.Acquire(file_.c_str()), FileLockResult::kHeld);
  testing::LockHolderProcess late(file_.string());
  EXPECT_EQ(late.Word(), "elsewhere");
}

}  // namespace
}  // namespace recallix
