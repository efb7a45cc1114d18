#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

#include "platform/profile_format.h"
#include "platform/profile_testing.h"

namespace win {

namespace {

using profile_detail::KeySpan;
using profile_detail::ParsedProfile;
using profile_detail::TrimBlanks;

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// What identifies one state of a file on disk. The change time is included because no
// program can set it back, unlike the modification time.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp StampOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

std::int64_t g_settleOverride = -1;

// A change within the same timestamp tick as an earlier read leaves the stamp as it was.
// Timestamps on disk lag the clock by up to one kernel tick (10 ms at most) and are
// truncated to the file system's granularity: nanoseconds on current file systems, whole
// seconds (or two) on old ones, recognisable by a zero fraction.
std::int64_t SettleTime(const FileStamp& stamp) {
  if (g_settleOverride >= 0) return g_settleOverride;
  return stamp.changed % 1'000'000'000 == 0 ? 3'000'000'000 : 50'000'000;
}

std::int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return Nanoseconds(t);
}

// The one file whose parse is kept between calls.
struct Cache {
  FileStamp stamp;
  std::unique_ptr<ParsedProfile> profile;
  bool trusted = false;  // Whether the stamp alone proves the content unchanged.
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads the whole of `fd`, which is expected to hold about `sizeHint` bytes. Fails on a
// read error and when the content exceeds kMaxProfileFileSize.
bool ReadAll(int fd, off_t sizeHint, std::string& out) {
  const std::size_t hint = std::min<std::size_t>(
      static_cast<std::size_t>(std::max<off_t>(sizeHint, 0)), kMaxProfileFileSize);
  // One byte more than expected, so that the end of the file is seen without a regrowth.
  out.resize(hint + 1);
  std::size_t total = 0;
  for (;;) {
    if (total == out.size()) {
      if (out.size() > kMaxProfileFileSize) return false;
      out.resize(std::min(out.size() * 2, kMaxProfileFileSize + 1));
    }
    const ssize_t n = ::read(fd, out.data() + total, out.size() - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  out.resize(total);
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool IsUsableRegularFile(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_size >= 0 &&
         static_cast<std::uintmax_t>(st.st_size) <= kMaxProfileFileSize;
}

enum class Outcome { kDone, kFailed, kChangedMeanwhile };

// Reads the whole of the open file `fd` into `bytes` and its status into `st`. Fails unless
// it is a usable regular file; a file that changed while it was read is kChangedMeanwhile.
Outcome ReadWhole(int fd, struct stat& st, std::string& bytes) {
  if (::fstat(fd, &st) != 0 || !IsUsableRegularFile(st) || !ReadAll(fd, st.st_size, bytes)) {
    return Outcome::kFailed;
  }
  struct stat after {};
  if (::fstat(fd, &after) != 0) return Outcome::kFailed;
  return StampOf(after) == StampOf(st) ? Outcome::kDone : Outcome::kChangedMeanwhile;
}

const ParsedProfile* ProfileForReading(const char* fileName) {
  struct stat st {};
  // Only regular files are opened, so that a FIFO or a device can never block a read.
  if (::stat(fileName, &st) != 0 || !IsUsableRegularFile(st)) return nullptr;
  Cache& cache = TheCache();
  if (cache.profile != nullptr && cache.trusted && cache.stamp == StampOf(st)) {
    return cache.profile.get();
  }
  cache.profile.reset();
  // A file that changes while it is read is read again, a few times at most.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::int64_t start = Now();
    Fd fd(::open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) return nullptr;
    struct stat status {};
    std::string bytes;
    const Outcome outcome = ReadWhole(fd.get(), status, bytes);
    if (outcome == Outcome::kFailed) return nullptr;
    if (outcome == Outcome::kChangedMeanwhile) continue;
    cache.stamp = StampOf(status);
    cache.trusted = cache.stamp.changed + SettleTime(cache.stamp) < start;
    cache.profile = std::make_unique<ParsedProfile>(std::move(bytes));
    return cache.profile.get();
  }
  return nullptr;
}

// Where a write goes: the directory and the name of the file itself, links resolved.
struct Target {
  std::string directory;
  std::string name;
};

bool ResolveTarget(const char* fileName, Target& target) {
  std::string path;
  struct stat st {};
  if (::lstat(fileName, &st) == 0) {
    // A dangling link fails here: the file it names is not created behind the user's back.
    char* real = ::realpath(fileName, nullptr);
    if (real == nullptr) return false;
    path = real;
    std::free(real);
  } else if (errno == ENOENT) {
    path = fileName;
  } else {
    return false;
  }
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    target.directory.assign(1, '.');
    target.name = path;
  } else {
    target.directory = path.substr(0, slash == 0 ? 1 : slash);
    target.name = path.substr(slash + 1);
  }
  return !target.name.empty() && target.name != "." && target.name != "..";
}

// A temporary file beside the target that removes itself unless it was renamed.
class TempFile {
 public:
  explicit TempFile(int directory) : directory_(directory) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!name_.empty()) ::unlinkat(directory_, name_.c_str(), 0);
  }

  bool Create(std::string_view targetName, mode_t mode) {
    static unsigned counter = 0;
    // The target's name is cut so that the temporary name stays within NAME_MAX.
    std::string stem(1, '.');
    stem.append(targetName.substr(0, 200)).push_back('.');
    for (int attempt = 0; attempt < 100; ++attempt) {
      char unique[48];
      std::snprintf(unique, sizeof unique, "%lx-%x-%llx.tmp", static_cast<long>(::getpid()),
                    ++counter, static_cast<unsigned long long>(Now()));
      std::string name = stem + unique;
      fd_ = ::openat(directory_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        name_ = std::move(name);
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

  void Keep() { name_.clear(); }

 private:
  int directory_;
  int fd_ = -1;
  std::string name_;
};

// Read-only means no write bit for the owner. Root passes every permission test of the
// kernel, so the bits are looked at directly; access() adds what the bits do not show
// (access control lists, read-only mounts).
bool MayWrite(int directory, const char* name, const struct stat& st, int how) {
  return (st.st_mode & S_IWUSR) != 0 && ::faccessat(directory, name, how, AT_EACCESS) == 0;
}

Outcome WriteOnce(int directory, const Target& target, std::string_view section,
                  std::string_view key, std::string_view value) {
  const char* name = target.name.c_str();
  struct stat original {};
  std::string bytes;
  bool exists = true;
  {
    // The name was resolved to a regular file; anything else in its place now (a device, or
    // a link swapped in) is neither opened nor replaced.
    struct stat before {};
    if (::fstatat(directory, name, &before, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(before.st_mode)) {
      return Outcome::kFailed;
    }
    Fd fd(::openat(directory, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (fd.get() < 0) {
      if (errno != ENOENT) return Outcome::kFailed;
      exists = false;
    } else {
      const Outcome read = ReadWhole(fd.get(), original, bytes);
      if (read != Outcome::kDone) return read;
      if (!MayWrite(directory, name, original, W_OK)) return Outcome::kFailed;
    }
  }
  struct stat dir {};
  if (::fstat(directory, &dir) != 0 || !MayWrite(directory, ".", dir, W_OK | X_OK)) {
    return Outcome::kFailed;
  }

  const ParsedProfile parsed(std::move(bytes));
  const std::string next = parsed.WithValue(section, key, value);
  if (next.size() > kMaxProfileFileSize) return Outcome::kFailed;
  if (exists && next == parsed.Bytes()) return Outcome::kDone;

  TempFile temp(directory);
  // A new file gets 0666 less the umask from the kernel itself; an existing file's bits
  // are copied once the temporary file is private to us.
  if (!temp.Create(target.name, exists ? 0600 : 0666)) return Outcome::kFailed;
  if (exists) {
    struct stat made {};
    if (::fstat(temp.fd(), &made) != 0) return Outcome::kFailed;
    // The replacement must belong to whoever owned the original; when that cannot be
    // arranged the write is refused rather than handing the user's file to someone else.
    if ((made.st_uid != original.st_uid || made.st_gid != original.st_gid) &&
        ::fchown(temp.fd(), original.st_uid, original.st_gid) != 0) {
      return Outcome::kFailed;
    }
    if (::fchmod(temp.fd(), original.st_mode & 07777) != 0) return Outcome::kFailed;
  }
  if (!WriteAll(temp.fd(), next) || ::fsync(temp.fd()) != 0 || !temp.Close()) {
    return Outcome::kFailed;
  }

  // An editor may have saved the file since it was read; its edit must not be lost.
  struct stat current {};
  if (::fstatat(directory, name, &current, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!exists || StampOf(current) != StampOf(original)) return Outcome::kChangedMeanwhile;
  } else if (errno != ENOENT || exists) {
    return exists ? Outcome::kChangedMeanwhile : Outcome::kFailed;
  }
  bool renamed = false;
  if (!exists) {
    // A file made under the name since the check above is someone's work: never replace it.
    renamed = ::renameat2(directory, temp.name().c_str(), directory, name, RENAME_NOREPLACE) == 0;
    if (!renamed && errno == EEXIST) return Outcome::kChangedMeanwhile;
    // A file system that cannot promise it says EINVAL; the check above has to do there.
    if (!renamed && errno != EINVAL && errno != ENOSYS) return Outcome::kFailed;
  }
  if (!renamed && ::renameat(directory, temp.name().c_str(), directory, name) != 0) {
    return Outcome::kFailed;
  }
  temp.Keep();
  // The new content is in place; only a failing disk can still make it undurable, and that
  // is reported. File systems that cannot sync a directory say EINVAL.
  if (::fsync(directory) != 0 && errno != EINVAL) return Outcome::kFailed;
  return Outcome::kDone;
}

}  // namespace

namespace profile_detail {

void SetCacheSettleTimeForTesting(std::int64_t nanoseconds) {
  g_settleOverride = nanoseconds < 0 ? -1 : nanoseconds;
  TheCache().profile.reset();
}

}  // namespace profile_detail

ProfileFileState GetProfileFileState(const char* fileName) {
  struct stat st {};
  if (fileName == nullptr || ::stat(fileName, &st) != 0) {
    return fileName == nullptr || errno == ENOENT || errno == ENOTDIR ? ProfileFileState::kMissing
                                                                      : ProfileFileState::kNotAFile;
  }
  if (!S_ISREG(st.st_mode)) return ProfileFileState::kNotAFile;
  return IsUsableRegularFile(st) ? ProfileFileState::kFile : ProfileFileState::kTooLarge;
}

UINT GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                             char* buffer, UINT size, const char* fileName) {
  if (buffer == nullptr || size == 0) return 0;
  std::string_view text = defaultValue != nullptr ? defaultValue : "";
  if (section != nullptr && key != nullptr && fileName != nullptr) {
    if (const ParsedProfile* profile = ProfileForReading(fileName)) {
      if (const KeySpan* entry = profile->Find(TrimBlanks(section), TrimBlanks(key))) {
        text = profile->ValueOf(*entry);
      }
    }
  }
  const std::size_t count = std::min<std::size_t>(text.size(), size - 1);
  // The default may lie inside the buffer itself.
  std::memmove(buffer, text.data(), count);
  buffer[count] = '\0';
  return static_cast<UINT>(count);
}

INT16 GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                           const char* fileName) {
  if (section != nullptr && key != nullptr && fileName != nullptr) {
    if (const ParsedProfile* profile = ProfileForReading(fileName)) {
      if (const KeySpan* entry = profile->Find(TrimBlanks(section), TrimBlanks(key))) {
        return profile_detail::ProfileTextToInt(profile->ValueOf(*entry));
      }
    }
  }
  return static_cast<INT16>(defaultValue);
}

BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName) {
  if (section == nullptr || key == nullptr || value == nullptr || fileName == nullptr ||
      *fileName == '\0') {
    return 0;
  }
  const std::string_view sectionName = TrimBlanks(section);
  const std::string_view keyName = TrimBlanks(key);
  if (!profile_detail::IsWritableSectionName(sectionName) ||
      !profile_detail::IsWritableKeyName(keyName) || !profile_detail::IsWritableValue(value)) {
    return 0;
  }
  Target target;
  if (!ResolveTarget(fileName, target)) return 0;
  // The directory is opened first: everything after happens inside it, and without it the
  // result could not be made durable.
  Fd directory(::open(target.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return 0;
  TheCache().profile.reset();
  for (int attempt = 0; attempt < 3; ++attempt) {
    switch (WriteOnce(directory.get(), target, sectionName, keyName, value)) {
      case Outcome::kDone:
        return 1;
      case Outcome::kFailed:
        return 0;
      case Outcome::kChangedMeanwhile:
        break;
    }
  }
  return 0;
}

}  // namespace win
