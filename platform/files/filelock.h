// Advisory locks that tell copies of the program that a question file is being drilled, and
// that let writers of one folder take turns.
//
// No lock is taken on a question file itself: every save replaces the file by a new one (a
// new inode), and a lock on the old one would no longer cover the name. Each lock is on a
// small companion file in the user's lock folder ($XDG_RUNTIME_DIR/recallix-locks, else
// /tmp/recallix-locks-<uid>), named after the device and inode of the question file's folder
// and, for a file's lock, its name after links are resolved: the same file reached by another
// spelling of its path or through a link has the same companion, and a rename over the file
// leaves it alone. The kernel drops a lock with the last descriptor of its holder, so a copy
// that was killed never blocks anyone.
//
// A holder removes its companion before it lets go, so the lock folder holds only the locks
// that are held (and what a killed holder left, which the next holder of that name takes over
// and removes). A lock taken on a companion that its holder removed meanwhile is worth
// nothing, so each taker checks, once it holds the lock, that its companion is still the file
// under the name, and else tries again on the file now there.
//
// The lock folder must be a folder of this user's that no one else can read or write; any
// other (a link, a folder another user made in /tmp to see or spoil the locks) is not used,
// and the locks are then unavailable.
//
// Advisory only: it stops other copies of this program, not editors. Copies of another user
// (another lock folder) and of another machine (a network file system) do not see it.
#pragma once

#include <sys/stat.h>

#include <string>

namespace win {

/// How a try for a lock ended.
enum class FileLockResult {
  kHeld,           ///< This object holds the lock now.
  kHeldElsewhere,  ///< Another holder (another copy, or another object) has it.
  kUnavailable,    ///< No lock could be set up (no usable lock folder, a name that cannot be
                   ///< resolved): nothing is known about other holders.
};

/// The writers' turn in one folder, for the writers of this user: a companion named after the
/// folder's device and inode. Only this user can open it: a lock on the folder itself could
/// be held by anyone who can read the folder, against every writer in it.
class FolderTurnLock {
 public:
  FolderTurnLock() = default;
  ~FolderTurnLock() { Release(); }
  FolderTurnLock(const FolderTurnLock&) = delete;
  FolderTurnLock& operator=(const FolderTurnLock&) = delete;

  /// Takes the turn of the folder with status `folder` without waiting.
  FileLockResult TryTake(const struct stat& folder);
  /// Removes the companion and gives the turn up; nothing when none is held.
  void Release();

 private:
  int fd_ = -1;
  std::string path_;
};

/// The lock of one question file between copies of the program.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  /// Takes the lock of `fileName` without waiting, giving up any lock this object held.
  FileLockResult Acquire(const char* fileName);
  /// Removes the companion and gives the lock up; nothing when none is held.
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string path_;
};

/// The lock folder in use now, made when missing; empty when there is none to be had (see
/// above). For tests and diagnostics.
std::string LockFolderPath();

}  // namespace win
