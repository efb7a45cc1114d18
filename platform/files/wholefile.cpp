#include "platform/files/wholefile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/files/fileaccess.h"
#include "util/messagetext.h"

namespace win {

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void SyncDirectory(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The name a temporary file of this process gets beside `target`: the target's name is cut so
// that the temporary's stays within NAME_MAX however long a legal target name is.
std::string TemporaryBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return DirectoryOf(target) + "/." + BaseOf(target).substr(0, 180) + "." +
         std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(std::time(nullptr)) + ".tmp";
}

// Moves `from` to `to` unless something stands under `to`. Falls back to a hard link where the
// file system does not know RENAME_NOREPLACE: link() never replaces either.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (link(from.c_str(), to.c_str()) != 0) return -1;
  unlink(from.c_str());
  return 0;
}

}  // namespace

WholeFileSet::~WholeFileSet() {
  for (const Staged& s : staged_) {
    if (!s.temporary.empty()) unlink(s.temporary.c_str());
  }
}

bool WholeFileSet::Fail(const std::string& path, const std::string& what, int error) {
  errorPath_ = path;
  errorText_ = what + (error != 0 ? std::string(": ") + std::strerror(error) : "");
  error_ = path + ": " + errorText_;
  return false;
}

bool WholeFileSet::Stage(const std::string& path, const std::string& bytes, bool replace) {
  Staged staged;
  struct stat existing {};
  const bool exists = lstat(path.c_str(), &existing) == 0;
  staged.existed = exists;
  if (exists && !replace) return Fail(path, _("exists (use --force to replace it)"), 0);
  // A symbolic link is followed only when the user owns it and the file it leads to: a link
  // another user planted (in a shared folder, say) is itself what gets replaced, never the file
  // it points at, which the kernel would not let that user open through the link either.
  bool link = false;
  if (exists && S_ISLNK(existing.st_mode)) {
    struct stat resolvedStatus {};
    link = existing.st_uid != geteuid() || stat(path.c_str(), &resolvedStatus) != 0 ||
           resolvedStatus.st_uid != geteuid();
  }
  if (exists && !link) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr) return Fail(path, _("cannot resolve"), errno);
    staged.target = resolved;
    if (stat(staged.target.c_str(), &existing) != 0) return Fail(path, _("cannot read"), errno);
    if (!S_ISREG(existing.st_mode)) return Fail(path, _("is not a regular file"), 0);
  } else {
    staged.target = path;
  }
  for (const Staged& other : staged_) {
    if (other.target == staged.target) return Fail(path, _("named twice"), 0);
  }

  staged.temporary = TemporaryBeside(staged.target);
  const int fd = open(staged.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    staged.temporary.clear();
    return Fail(
        path,
        recallix::Formatted(_("cannot create a file in %s"), DirectoryOf(staged.target).c_str()),
        error);
  }
  // From here the temporary belongs to the set, which removes it on any failure.
  staged_.push_back(staged);
  Staged& mine = staged_.back();
  int error = 0;
  if (exists && !link) {
    // The replacement is the user's file as before: the same owner, permissions, access list
    // and attributes.
    errno = 0;
    const int original =
        open(staged.target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (original < 0 || !KeepFileAccess(original, existing, fd)) error = errno ? errno : EPERM;
    if (original >= 0) close(original);
    if (error != 0) {
      close(fd);
      return Fail(path, _("cannot keep its owner, permissions and access list"), error);
    }
  }
  if (!WriteAll(fd, bytes)) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    unlink(mine.temporary.c_str());
    mine.temporary.clear();
    staged_.pop_back();
    return Fail(path, _("cannot write"), error);
  }
  return true;
}

bool WholeFileSet::PutInPlace(Staged& s) {
  if (!s.existed) {
    if (RenameNoReplace(s.temporary, s.target) != 0) return false;
    s.temporary.clear();
    s.created = true;
    return true;
  }
  // The exchange keeps the replaced file under the temporary name until the whole set is in
  // place, so that a later failure can give it back.
  if (renameat2(AT_FDCWD, s.temporary.c_str(), AT_FDCWD, s.target.c_str(), RENAME_EXCHANGE) == 0) {
    s.exchanged = true;
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the exchange (NFS): the replaced file is gone for good.
  if (rename(s.temporary.c_str(), s.target.c_str()) != 0) return false;
  s.temporary.clear();
  s.replaced = true;
  return true;
}

void WholeFileSet::GiveBack() {
  for (Staged& s : staged_) {
    if (s.created) unlink(s.target.c_str());
    // The old file back under its name; the new one, now under the temporary name, goes with
    // the set.
    if (s.exchanged) {
      renameat2(AT_FDCWD, s.temporary.c_str(), AT_FDCWD, s.target.c_str(), RENAME_EXCHANGE);
    }
    s.created = s.exchanged = false;
  }
}

bool WholeFileSet::Commit() {
  // New names first: the failure to expect, a file that appeared under one meanwhile, then
  // comes before any file is replaced.
  std::vector<Staged*> order;
  for (Staged& s : staged_) {
    if (!s.existed) order.push_back(&s);
  }
  for (Staged& s : staged_) {
    if (s.existed) order.push_back(&s);
  }
  for (Staged* s : order) {
    if (PutInPlace(*s)) continue;
    const int error = errno;
    GiveBack();
    Fail(s->target, error == EEXIST ? _("appeared meanwhile; not replaced") : _("cannot rename"),
         error == EEXIST ? 0 : error);
    std::string replaced;
    for (const Staged& other : staged_) {
      if (other.replaced) replaced += (replaced.empty() ? "" : ", ") + other.target;
    }
    if (!replaced.empty()) {
      errorText_ +=
          recallix::Formatted(_("; replaced already, the old content lost: %s"), replaced.c_str());
      error_ = s->target + ": " + errorText_;
    }
    wroteAny_ = !replaced.empty();
    return false;
  }
  // The replaced files, kept under the temporary names until now, go.
  for (Staged& s : staged_) {
    if (s.exchanged) unlink(s.temporary.c_str());
    s.temporary.clear();
  }
  // Each folder once: a deck split into many files lands in one folder.
  std::set<std::string> folders;
  for (const Staged& s : staged_) folders.insert(DirectoryOf(s.target));
  for (const std::string& folder : folders) SyncDirectory(folder);
  return true;
}

}  // namespace win
