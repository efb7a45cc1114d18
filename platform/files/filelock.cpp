#include "platform/files/filelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace win {

namespace {

// FNV-1a: the companion's name must stay short whatever the question file's name.
std::uint64_t NameHash(const char* name) {
  // A collision would make two files share one lock; it could not leave either without one.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char* p = name; *p != '\0'; ++p) {
    hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  }
  return hash;
}

std::string FolderKey(const struct stat& folder) {
  char key[64];
  std::snprintf(key, sizeof key, "%jx-%jx", static_cast<std::uintmax_t>(folder.st_dev),
                static_cast<std::uintmax_t>(folder.st_ino));
  return key;
}

// The two kinds of lock: the writers' turn is an flock, a file's lock an OFD lock (as copies
// of earlier versions take it). Both belong to the open file description, so two objects of
// one process exclude each other as two processes do. 0 when taken, else errno.
enum class LockKind { kFlock, kOfd };

int TakeWithoutWaiting(int fd, LockKind kind) {
  for (;;) {
    int taken;
    if (kind == LockKind::kFlock) {
      taken = ::flock(fd, LOCK_EX | LOCK_NB);
    } else {
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      taken = ::fcntl(fd, F_OFD_SETLK, &lock);
    }
    if (taken == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK || errno == EACCES ? EAGAIN : errno;
  }
}

// Takes the lock of the companion at `path`, made when missing. A companion removed between
// our open and our lock (by the holder that let go) is given up and the name tried again;
// a few rounds are plenty, since each round needs another holder to come and go.
FileLockResult TakeCompanion(const std::string& path, LockKind kind, int& held) {
  for (int round = 0; round < 64; ++round) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return FileLockResult::kUnavailable;
    const int error = TakeWithoutWaiting(fd, kind);
    if (error != 0) {
      ::close(fd);
      return error == EAGAIN ? FileLockResult::kHeldElsewhere : FileLockResult::kUnavailable;
    }
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd, &mine) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
      held = fd;
      return FileLockResult::kHeld;
    }
    ::close(fd);
  }
  return FileLockResult::kUnavailable;
}

// Removed while still held: no one else removes a companion it does not hold, so the name
// still leads to ours.
void ReleaseCompanion(int& fd, std::string& path) {
  if (fd < 0) return;
  ::unlink(path.c_str());
  ::close(fd);
  fd = -1;
  path.clear();
}

}  // namespace

std::string LockFolderPath() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime != nullptr && runtime[0] == '/'
                           ? std::string(runtime) + "/recallix-locks"
                           : "/tmp/recallix-locks-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::getuid() || (status.st_mode & 0077) != 0) {
    return {};
  }
  return folder;
}

FileLockResult FolderTurnLock::TryTake(const struct stat& folder) {
  Release();
  const std::string locks = LockFolderPath();
  if (locks.empty()) return FileLockResult::kUnavailable;
  const std::string path = locks + "/" + FolderKey(folder) + ".folder";
  const FileLockResult result = TakeCompanion(path, LockKind::kFlock, fd_);
  if (result == FileLockResult::kHeld) path_ = path;
  return result;
}

void FolderTurnLock::Release() { ReleaseCompanion(fd_, path_); }

FileLockResult FileLock::Acquire(const char* fileName) {
  Release();
  if (fileName == nullptr) return FileLockResult::kUnavailable;
  char resolved[PATH_MAX];
  if (::realpath(fileName, resolved) == nullptr) return FileLockResult::kUnavailable;
  const std::string path(resolved);
  const std::size_t slash = path.rfind('/');
  const std::string folderPath = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  struct stat folder {};
  if (::stat(folderPath.c_str(), &folder) != 0) return FileLockResult::kUnavailable;
  const std::string locks = LockFolderPath();
  if (locks.empty()) return FileLockResult::kUnavailable;
  char hash[24];
  std::snprintf(hash, sizeof hash, "-%016jx.lock",
                static_cast<std::uintmax_t>(NameHash(name.c_str())));
  const std::string lockPath = locks + "/" + FolderKey(folder) + hash;
  const FileLockResult result = TakeCompanion(lockPath, LockKind::kOfd, fd_);
  if (result == FileLockResult::kHeld) path_ = lockPath;
  return result;
}

void FileLock::Release() { ReleaseCompanion(fd_, path_); }

}  // namespace win
