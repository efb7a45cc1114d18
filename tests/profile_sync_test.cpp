// The order of the syncs and renames of the profile service and of the importer's whole-file
// writer, seen through the calls themselves: this program is linked with -Wl,--wrap for
// fsync, rename, renameat and renameat2, so every such call passes through the recorders below. No
// power cut can be made here; the order of the calls is what makes a write durable. The same seam
// lets another writer's save land in the instants around the service's exchange, which no timing
// could hit reliably.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/files/profile.h"
#include "platform/files/wholefile.h"

namespace {

struct Call {
  enum Kind { kSyncFile, kSyncFolder, kRename } kind;
  ino_t inode;  // Of the file synced (kSyncFile, kSyncFolder).
};

std::vector<Call> g_calls;
int g_failSyncOf = -1;  // The kind of sync to fail once with EIO, or -1.
// Another writer's work, done once in the instant right before or right after the service's
// exchange of its temporary file with the question file.
std::function<void()> g_beforeExchange;
std::function<void()> g_afterExchange;
// A file system that refuses the exchange of two names (NFS does): RENAME_EXCHANGE says EINVAL.
bool g_noExchange = false;
// The plain rename that fails with EIO, counted from 1 (0: none).
int g_failRenameAt = 0;
// Another writer's work, done once right after a file's content is synced.
std::function<void()> g_afterFileSync;

void RunOnce(std::function<void()>& hook) {
  if (!hook) return;
  const std::function<void()> run = std::move(hook);
  hook = nullptr;
  run();
}

}  // namespace

extern "C" {
int __real_fsync(int fd);
int __real_rename(const char* a, const char* b);
int __real_renameat(int from, const char* a, int to, const char* b);
int __real_renameat2(int from, const char* a, int to, const char* b, unsigned flags);

int __wrap_fsync(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  const Call::Kind kind = S_ISDIR(st.st_mode) ? Call::kSyncFolder : Call::kSyncFile;
  g_calls.push_back({kind, st.st_ino});
  if (g_failSyncOf == kind) {
    g_failSyncOf = -1;
    errno = EIO;
    return -1;
  }
  const int result = __real_fsync(fd);
  if (kind == Call::kSyncFile) RunOnce(g_afterFileSync);
  return result;
}

int __wrap_rename(const char* a, const char* b) {
  g_calls.push_back({Call::kRename, 0});
  if (g_failRenameAt > 0 && --g_failRenameAt == 0) {
    errno = EIO;
    return -1;
  }
  return __real_rename(a, b);
}

int __wrap_renameat(int from, const char* a, int to, const char* b) {
  g_calls.push_back({Call::kRename, 0});
  return __real_renameat(from, a, to, b);
}

int __wrap_renameat2(int from, const char* a, int to, const char* b, unsigned flags) {
  g_calls.push_back({Call::kRename, 0});
  if (flags == RENAME_EXCHANGE && g_noExchange) {
    errno = EINVAL;
    return -1;
  }
  if (flags == RENAME_EXCHANGE) RunOnce(g_beforeExchange);
  const int result = __real_renameat2(from, a, to, b, flags);
  if (flags == RENAME_EXCHANGE) RunOnce(g_afterExchange);
  return result;
}
}

namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProfileSyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "recallix-sync-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    file_ = dir_ / "q.rcq";
    g_calls.clear();
    g_failSyncOf = -1;
  }
  void TearDown() override {
    g_beforeExchange = g_afterExchange = g_afterFileSync = nullptr;
    g_noExchange = false;
    g_failRenameAt = 0;
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // An editor's save by rename: its own file put in the question file's place.
  void SaveByRename(const std::string& content) {
    const fs::path mine = dir_ / "editor.tmp";
    std::ofstream(mine, std::ios::binary) << content;
    fs::rename(mine, file_);
  }
  void Make(const std::string& content) {
    std::ofstream(file_, std::ios::binary) << content;
    g_calls.clear();
  }
  ino_t InodeOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
  }
  // The calls as one letter each: F the file synced, R a rename, D the folder synced.
  std::string Order() const {
    std::string order;
    for (const Call& c : g_calls) order += "FDR"[c.kind];
    return order;
  }
  fs::path dir_;
  fs::path file_;
};

// The new content is synced, then renamed over the file, then the folder is synced: the
// file synced is the one that stands under the name afterwards.
TEST_F(ProfileSyncTest, ContentSyncedBeforeTheRenameAndFolderAfter) {
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing file" : "new file");
    if (exists) {
      Make("[R]\na=1\n");
    } else {
      fs::remove(file_);
      g_calls.clear();
    }
    ASSERT_EQ(win::WritePrivateProfileString("R", "a", "2", file_.c_str()), 1);
    EXPECT_EQ(Order(), "FRD");
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(g_calls.front().inode, InodeOf(file_));
    EXPECT_EQ(g_calls.back().inode, InodeOf(dir_));
  }
}

// A content that cannot be synced is never renamed into place.
TEST_F(ProfileSyncTest, FailedSyncOfTheContentLeavesTheFile) {
  Make("[R]\na=1\n");
  g_failSyncOf = Call::kSyncFile;
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "2", file_.c_str()), 0);
  EXPECT_EQ(win::GetLastProfileWriteError(), win::ProfileWriteError::kIo);
  EXPECT_EQ(Order(), "F");
  EXPECT_EQ(ReadBytes(file_), "[R]\na=1\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// A folder that cannot be synced: the content is in place but may not be durable, and the
// write says so.
TEST_F(ProfileSyncTest, FailedSyncOfTheFolderIsReported) {
  Make("[R]\na=1\n");
  g_failSyncOf = Call::kSyncFolder;
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "2", file_.c_str()), 0);
  EXPECT_EQ(win::GetLastProfileWriteError(), win::ProfileWriteError::kIo);
  EXPECT_EQ(Order(), "FRD");
  EXPECT_EQ(ReadBytes(file_), "[R]\na=2\n");
}

// An editor saves by rename between the service's last look and its exchange: the exchange
// brings the editor's file out, so the service puts it back and writes again onto it.
TEST_F(ProfileSyncTest, AnEditorsSaveJustBeforeTheExchangeIsPutBackAndKept) {
  Make("[R]\na=1\n");
  g_beforeExchange = [this] { SaveByRename("[R]\na=1\nb=editor\n"); };
  ASSERT_EQ(win::WritePrivateProfileString("R", "a", "2", file_.c_str()), 1);
  EXPECT_EQ(ReadBytes(file_), "[R]\na=2\nb=editor\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// An editor saves by rename right after the exchange: the write is not what stands under the
// name, and it says so instead of reporting success.
TEST_F(ProfileSyncTest, AnEditorsSaveJustAfterTheExchangeFailsTheWrite) {
  Make("[R]\na=1\n");
  g_afterExchange = [this] { SaveByRename("[R]\na=1\nb=editor\n"); };
  EXPECT_EQ(win::WritePrivateProfileString("R", "a", "2", file_.c_str()), 0);
  EXPECT_EQ(win::GetLastProfileWriteError(), win::ProfileWriteError::kReplaced);
  EXPECT_EQ(ReadBytes(file_), "[R]\na=1\nb=editor\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Where the file system cannot exchange two names, the look right before the plain rename is
// all that guards an editor's save made while the new content was written: the write sees
// it, starts again from the editor's file and keeps its line.
TEST_F(ProfileSyncTest, WithoutTheExchangeTheLookBeforeTheRenameKeepsAnEditorsSave) {
  Make("[R]\na=1\n");
  g_noExchange = true;
  g_afterFileSync = [this] { SaveByRename("[R]\na=1\nb=editor\n"); };
  ASSERT_EQ(win::WritePrivateProfileString("R", "a", "2", file_.c_str()), 1);
  EXPECT_EQ(ReadBytes(file_), "[R]\na=2\nb=editor\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// The importer's files: each one's content is synced before any of them is renamed into
// place, and their folder after; the files synced are those under the names afterwards.
TEST_F(ProfileSyncTest, TheWholeFileWriterSyncsEveryFileBeforeItsRenameAndTheFolderAfter) {
  for (const bool exchange : {true, false}) {
    SCOPED_TRACE(exchange ? "names exchanged" : "no exchange of names");
    Make("old\n");
    g_noExchange = !exchange;
    const fs::path made = dir_ / "made.rcq";
    fs::remove(made);
    {
      win::WholeFileSet set;
      ASSERT_TRUE(set.Stage(file_.string(), "new\n", true)) << set.Error();
      ASSERT_TRUE(set.Stage(made.string(), "made\n", false)) << set.Error();
      ASSERT_TRUE(set.Commit()) << set.Error();
    }
    const std::string order = Order();
    EXPECT_EQ(order.substr(0, 2), "FF") << order;
    EXPECT_EQ(order.find_first_not_of('R', 2), order.size() - 1) << order;
    EXPECT_EQ(order.back(), 'D') << order;
    ASSERT_GE(g_calls.size(), 3u);
    const std::set<ino_t> synced{g_calls[0].inode, g_calls[1].inode};
    EXPECT_EQ(synced, (std::set<ino_t>{InodeOf(file_), InodeOf(made)}));
    EXPECT_EQ(g_calls.back().inode, InodeOf(dir_));
  }
}

// Without the exchange a replaced file cannot be given back: when a later replacement fails,
// the error names the file replaced already instead of claiming that nothing was written.
TEST_F(ProfileSyncTest, WithoutTheExchangeAFailedSetNamesTheFileItReplacedAlready) {
  const fs::path first = dir_ / "first.rcq";
  const fs::path second = dir_ / "second.rcq";
  std::ofstream(first, std::ios::binary) << "old\n";
  std::ofstream(second, std::ios::binary) << "old\n";
  g_noExchange = true;
  g_failRenameAt = 2;
  {
    win::WholeFileSet set;
    ASSERT_TRUE(set.Stage(first.string(), "new\n", true)) << set.Error();
    ASSERT_TRUE(set.Stage(second.string(), "new\n", true)) << set.Error();
    EXPECT_FALSE(set.Commit());
    EXPECT_TRUE(set.WroteAny());
    EXPECT_NE(set.Error().find("replaced already, the old content lost: " + first.string()),
              std::string::npos)
        << set.Error();
  }
  EXPECT_EQ(ReadBytes(first), "new\n");
  EXPECT_EQ(ReadBytes(second), "old\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

}  // namespace
