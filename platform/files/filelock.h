// An advisory lock that tells copies of the program that a question file is being drilled.
//
// The lock is not taken on the question file itself: every save replaces the file by a new
// one (a new inode), and a lock on the old one would no longer cover the name. It is an OFD
// lock (fcntl F_OFD_SETLK) on a small companion file in the user's runtime folder
// ($XDG_RUNTIME_DIR, else /tmp/recallix-<uid>), named after the device and inode of the
// question file's folder and its name after links are resolved: the same file reached by
// another spelling of its path or through a link has the same companion, and a rename over
// the file leaves it alone. The kernel drops the lock with the last descriptor of its holder,
// so a copy that was killed never blocks anyone. Companion files are left in place (removing
// one could let two holders lock two different files); they are empty and the runtime folder
// goes with the session.
//
// Advisory only: it stops other copies of this program, not editors. Copies of another user
// (another runtime folder) and of another machine (a network file system) do not see it.
#pragma once

#include <sys/stat.h>

namespace win {

/// The companion of a folder in the same runtime folder, for the writers of this user that
/// take turns in it (named after the folder's device and inode, opened read-write), or -1
/// when there is no runtime folder. Only this user can open it: a lock on the folder itself
/// could be held by anyone who can read the folder, against every writer in it.
int OpenFolderCompanion(const struct stat& folder);

enum class FileLockResult {
  kHeld,           ///< This object holds the lock now.
  kHeldElsewhere,  ///< Another holder (another copy, or another FileLock) has it.
  kUnavailable,    ///< No lock could be set up (no runtime folder, a name that cannot be
                   ///< resolved): nothing is known about other holders.
};

class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  /// Takes the lock of `fileName` without waiting, giving up any lock this object held.
  FileLockResult Acquire(const char* fileName);
  /// Gives the lock up; nothing when none is held.
  void Release();
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace win
