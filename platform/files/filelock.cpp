/*
 * Locks a question file through a small companion file in a per-user folder. Acquire builds the
 * companion's name from the folder's device and inode and a hash of the file name, then takes a
 * lock without waiting; fd_ holds it until Release. Because the question file itself is not
 * locked, replacing it by a rename leaves the lock in force.
 */
#include "platform/files/filelock.h"

#include <fcntl.h>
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

// A folder of this user's only, made when missing; empty when there is none to be had.
std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime != nullptr && runtime[0] == '/'
                           ? std::string(runtime) + "/recallix-locks"
                           : "/tmp/recallix-locks-" + std::to_string(::getuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat status {};
  // Not a link, not a folder another user made in /tmp to see or spoil the locks.
  if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::getuid() || (status.st_mode & 0077) != 0) {
    return {};
  }
  return folder;
}

// FNV-1a: the companion's name must stay short whatever the question file's name.
std::uint64_t NameHash(const char* name) {
  // A collision would make two files share one lock; it could not leave either without one.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char* p = name; *p != '\0'; ++p) {
    hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

// Only opens the companion and takes no lock; the caller owns the descriptor, or gets -1.
int OpenFolderCompanion(const struct stat& folder) {
  const std::string locks = LockFolder();
  if (locks.empty()) return -1;
  char companion[96];
  std::snprintf(companion, sizeof companion, "/%jx-%jx.folder",
                static_cast<std::uintmax_t>(folder.st_dev),
                static_cast<std::uintmax_t>(folder.st_ino));
  return ::open((locks + companion).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

FileLockResult FileLock::Acquire(const char* fileName) {
  // Needed even for the same file: these locks conflict between separate opens within one process,
  // so the object's own lock would refuse it. A failed call thus leaves no lock held.
  Release();
  if (fileName == nullptr) return FileLockResult::kUnavailable;
  char resolved[PATH_MAX];
  if (::realpath(fileName, resolved) == nullptr) return FileLockResult::kUnavailable;
  std::string path(resolved);
  const std::size_t slash = path.rfind('/');
  // realpath yields an absolute path, so a slash is found; "/a.rcq" gives the folder "/" and the
  // name "a.rcq".
  const std::string folderPath = slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  struct stat folder {};
  if (::stat(folderPath.c_str(), &folder) != 0) return FileLockResult::kUnavailable;
  const std::string locks = LockFolder();
  if (locks.empty()) return FileLockResult::kUnavailable;

  char companion[96];
  std::snprintf(companion, sizeof companion, "/%jx-%jx-%016jx.lock",
                static_cast<std::uintmax_t>(folder.st_dev),
                static_cast<std::uintmax_t>(folder.st_ino),
                static_cast<std::uintmax_t>(NameHash(name.c_str())));
  const std::string lockPath = locks + companion;
  const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return FileLockResult::kUnavailable;
  // The zeroed l_len covers the whole file, and F_OFD_SETLK requires l_pid to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return error == EAGAIN || error == EACCES ? FileLockResult::kHeldElsewhere
                                              : FileLockResult::kUnavailable;
  }
  fd_ = fd;
  return FileLockResult::kHeld;
}

// Closing the descriptor drops the lock. The companion file stays: were it deleted, one process
// could still hold the old file while another locked a new one of the same name.
void FileLock::Release() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

}  // namespace win
