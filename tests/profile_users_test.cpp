// The profile service beside other users and other processes: what another user who can read
// a question folder can do against a save, with real processes holding real locks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/files/filelock.h"
#include "platform/files/profile.h"
#include "platform/files/profile_testing.h"
#include "question_file_fixture.h"

namespace win {
namespace {

namespace fs = std::filesystem;
using recallix::testing::ReadBytes;
using recallix::testing::WriteBytes;

constexpr uid_t kNobody = 65534;

// A process that holds the lock `take` takes, as user `uid` when this test runs as root,
// until it is ended.
class Holder {
 public:
  template <typename Take>
  Holder(Take take, uid_t uid) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // Taken first, then held as `uid`: a lock once taken belongs to its holder's open file,
      // whoever the holder becomes.
      const char ok = take() ? '1' : '0';
      if (geteuid() == 0 && uid != 0 && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(2);
      if (write(ready[1], &ok, 1) != 1) _exit(3);
      for (;;) pause();
    }
    close(ready[1]);
    char ok = '0';
    held_ = read(ready[0], &ok, 1) == 1 && ok == '1';
    close(ready[0]);
  }
  ~Holder() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

class ProfileUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    // Write at once, and give up at once where a write would have to wait.
    profile_detail::SetWriteSettleTimeForTesting(0, 0);
  }
  void TearDown() override { profile_detail::SetWriteSettleTimeForTesting(-1, -1); }
  recallix::testing::TempDirectory dir_;
};

// Anyone who can read a folder could lock the folder itself; the writers' turn is taken on a
// companion only the user can open, so such a lock stops no save. A writer of the user's own
// holding its turn still makes the write wait (and give up when it never ends).
TEST_F(ProfileUsersTest, ALockOnTheFolderByAnotherUserStopsNoSave) {
  const fs::path folder = dir_.Path() / "decks";
  fs::create_directory(folder);
  const fs::path file = folder / "deck.rcq";
  WriteBytes(file, "[RECALLIX]\nMaximumQuestion=3\n");
  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  const struct {
    const char* holder;
    std::function<bool()> take;
    uid_t uid;
    BOOL written;
  } cases[] = {
      {"another user, on the folder",
       [&] {
         const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
         return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
       },
       kNobody, 1},
      {"this user's writer, on its turn",
       [&] {
         // Held until the process is killed.
         auto* turn = new FolderTurnLock;
         return turn->TryTake(status) == FileLockResult::kHeld;
       },
       0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holder);
    const Holder holder(c.take, c.uid);
    ASSERT_TRUE(holder.Held());
    EXPECT_EQ(WritePrivateProfileString("RECALLIX", "NoPriority", "1", file.c_str()), c.written);
    EXPECT_EQ(GetLastProfileWriteError(),
              c.written ? ProfileWriteError::kNone : ProfileWriteError::kBusy);
    EXPECT_EQ(ReadBytes(file).find("NoPriority=1") != std::string::npos, c.written == 1);
    WriteBytes(file, "[RECALLIX]\nMaximumQuestion=3\n");
  }
}

}  // namespace
}  // namespace win
