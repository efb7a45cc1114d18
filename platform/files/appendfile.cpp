#include "platform/files/appendfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace win {

namespace {

bool Fail(int* error, int value) {
  if (error) *error = value;
  return false;
}

// The directory of `path`, synced so that a file just created keeps its name.
void SyncDirectoryOf(const char* path) {
  std::string directory = path;
  const std::size_t slash = directory.rfind('/');
  directory = slash == std::string::npos ? "." : slash == 0 ? "/" : directory.substr(0, slash);
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool AppendLines(const char* path, std::string_view lines, int* error,
                 AppendDurability durability) {
  if (lines.empty()) return true;
  bool created = false;
  int fd = ::open(path, O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created = fd >= 0;
    // Another writer made it in between.
    if (fd < 0 && errno == EEXIST) fd = ::open(path, O_RDWR | O_APPEND | O_CLOEXEC);
  }
  if (fd < 0) return Fail(error, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = errno == 0 || S_ISREG(st.st_mode) ? errno : EISDIR;
    ::close(fd);
    return Fail(error, e ? e : EINVAL);
  }
  // A torn last line (a write cut short) stays a line of its own.
  std::string text;
  std::string_view out = lines;
  if (st.st_size > 0) {
    char last = '\n';
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') {
      text.reserve(lines.size() + 1);
      text += '\n';
      text += lines;
      out = text;
    }
  }
  // One write: a signal cannot split it between lines; only a full disk cuts it short, and
  // what is left unwritten then is not retried (a retry would leave a torn line inside).
  ssize_t n;
  do {
    n = ::write(fd, out.data(), out.size());
  } while (n < 0 && errno == EINTR);
  int e = n < 0 ? errno : static_cast<std::size_t>(n) < out.size() ? ENOSPC : 0;
  if (durability == AppendDurability::kSynced) {
    if (::fdatasync(fd) != 0 && e == 0 && errno != EINVAL) e = errno;
  } else if (n > 0) {
    ::sync_file_range(fd, st.st_size, n, SYNC_FILE_RANGE_WRITE);
  }
  ::close(fd);
  if (created) SyncDirectoryOf(path);
  if (e != 0) return Fail(error, e);
  return true;
}

}  // namespace win
