// The question-file lock between copies of the program: real files, real processes, SIGKILL.
#include "platform/files/filelock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "lock_process.h"
#include "platform/files/profile.h"
#include "question_file_fixture.h"
#include "saved_environment.h"

namespace recallix {
namespace {

namespace fs = std::filesystem;
using win::FileLock;
using win::FileLockResult;

constexpr const char* kRuntimeVariable[] = {"XDG_RUNTIME_DIR"};

// Each test has a runtime folder of its own, so that it sees its own lock folder alone.
class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    file_ = dir_.Path() / "q.rcq";
    testing::WriteBytes(file_, "[RECALLIX]\n");
    runtime_ = dir_.Path() / "runtime";
    fs::create_directory(runtime_);
    ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  std::set<std::string> LockFolder() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(runtime_ / "recallix-locks")) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  testing::SavedEnvironment environment_{kRuntimeVariable};
  testing::TempDirectory dir_;
  fs::path file_;
  fs::path runtime_;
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

// A holder removes its companion when it lets go, and so does a writer's turn: the lock folder
// keeps what is held, not one file for every folder ever written and every file ever drilled.
// What a killed holder left is taken over by the next holder and removed by it.
TEST_F(FileLockTest, TheLockFolderKeepsOnlyWhatIsHeld) {
  {
    FileLock lock;
    ASSERT_EQ(lock.Acquire(file_.c_str()), FileLockResult::kHeld);
    EXPECT_EQ(LockFolder().size(), 1u);
  }
  EXPECT_EQ(LockFolder(), std::set<std::string>{});
  for (int i = 0; i < 3; ++i) {
    const fs::path folder = dir_.Path() / ("deck" + std::to_string(i));
    fs::create_directory(folder);
    const std::string deck = (folder / "q.rcq").string();
    ASSERT_EQ(win::WritePrivateProfileString("RECALLIX", "NoPriority", "1", deck.c_str()), 1);
  }
  EXPECT_EQ(LockFolder(), std::set<std::string>{});
  {
    testing::LockHolderProcess killed(file_.string());
    ASSERT_EQ(killed.Word(), "held");
  }
  EXPECT_EQ(LockFolder().size(), 1u);
  {
    FileLock lock;
    EXPECT_EQ(lock.Acquire(file_.c_str()), FileLockResult::kHeld);
  }
  EXPECT_EQ(LockFolder(), std::set<std::string>{});
}

// Holders that come and go, each removing its companion as it lets go, while others open the
// name: never two holders at once. Each child counts in a file only while it holds the lock,
// and marks the time it holds it by a file only one can make.
TEST_F(FileLockTest, HoldersThatRemoveTheirCompanionNeverHoldItTogether) {
  constexpr int kChildren = 4;
  constexpr int kRounds = 200;
  const fs::path count = dir_.Path() / "count";
  const fs::path inside = dir_.Path() / "inside";
  testing::WriteBytes(count, "0");
  std::array<pid_t, kChildren> children{};
  for (pid_t& child : children) {
    child = ::fork();
    if (child != 0) continue;
    // The child never returns into the test: whatever happens, it ends here.
    int failures = 0;
    try {
      for (int round = 0, tries = 0; round < kRounds && tries < 1'000'000; ++tries) {
        FileLock lock;
        if (lock.Acquire(file_.c_str()) != FileLockResult::kHeld) continue;
        const int mark = ::open(inside.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
        if (mark < 0) ++failures;
        const std::string n = testing::ReadBytes(count);
        testing::WriteBytes(count, std::to_string(std::atoi(n.c_str()) + 1));
        if (mark >= 0) {
          ::close(mark);
          ::unlink(inside.c_str());
        }
        ++round;
      }
    } catch (...) {
      ++failures;
    }
    ::_exit(failures == 0 ? 0 : 1);
  }
  for (const pid_t child : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "two holders at once";
  }
  EXPECT_EQ(testing::ReadBytes(count), std::to_string(kChildren * kRounds));
  EXPECT_EQ(LockFolder(), std::set<std::string>{});
}

// A lock folder that someone else could read or spoil, or that another user owns, is not
// used: no lock is taken there, and nothing is made in it.
TEST_F(FileLockTest, ALockFolderOthersCanReachIsNotUsed) {
  const fs::path locks = runtime_ / "recallix-locks";
  const struct {
    const char* name;
    mode_t mode;
    uid_t owner;  // 0: this user
  } cases[] = {
      {"readable by others", 0755, 0},
      {"writable by the group", 0770, 0},
      {"another user's", 0700, 65534},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only root can give a folder to another user (CI runs as root).
    if (c.owner != 0 && ::geteuid() != 0) continue;
    fs::remove_all(locks);
    ASSERT_EQ(::mkdir(locks.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(locks.c_str(), c.mode), 0);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(locks.c_str(), c.owner, c.owner), 0);
    }
    EXPECT_EQ(win::LockFolderPath(), "");
    FileLock lock;
    EXPECT_EQ(lock.Acquire(file_.c_str()), FileLockResult::kUnavailable);
    EXPECT_TRUE(fs::is_empty(locks));
  }
  fs::remove_all(locks);
  EXPECT_EQ(win::LockFolderPath(), locks.string());
}

}  // namespace
}  // namespace recallix
