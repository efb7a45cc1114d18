#include "platform/files/profile.h"

#include <fcntl.h>
#include <sys/file.h>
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
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Inlined: the digest is a few hundred bytes of code, and the programs need no library for it.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "platform/files/fileaccess.h"
#include "platform/files/filelock.h"
#include "platform/files/profile_format.h"
#include "platform/files/profile_testing.h"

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
  std::shared_ptr<const ParsedProfile> profile;
  bool trusted = false;                 // Whether the stamp alone proves the content unchanged.
  std::optional<std::uint64_t> digest;  // Of the bytes, once asked for.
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
// read error (errno set) and when the content exceeds kMaxProfileFileSize (errno EFBIG).
bool ReadAll(int fd, off_t sizeHint, std::string& out) {
  const std::size_t hint = std::min<std::size_t>(
      static_cast<std::size_t>(std::max<off_t>(sizeHint, 0)), kMaxProfileFileSize);
  // One byte more than expected, so that the end of the file is seen without a regrowth.
  out.resize(hint + 1);
  std::size_t total = 0;
  for (;;) {
    if (total == out.size()) {
      if (out.size() > kMaxProfileFileSize) {
        errno = EFBIG;
        return false;
      }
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
// it is a usable regular file (errno ENODEV for another kind, EFBIG above the limit); a file
// that changed while it was read is kChangedMeanwhile.
Outcome ReadWhole(int fd, struct stat& st, std::string& bytes) {
  if (::fstat(fd, &st) != 0) return Outcome::kFailed;
  if (!IsUsableRegularFile(st)) {
    errno = S_ISREG(st.st_mode) ? EFBIG : ENODEV;
    return Outcome::kFailed;
  }
  if (!ReadAll(fd, st.st_size, bytes)) return Outcome::kFailed;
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
  cache.digest.reset();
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
    cache.profile = std::make_shared<const ParsedProfile>(std::move(bytes));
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
  void Remove() {
    ::unlinkat(directory_, name_.c_str(), 0);
    name_.clear();
  }

 private:
  int directory_;
  int fd_ = -1;
  std::string name_;
};

thread_local ProfileWriteError t_lastError = ProfileWriteError::kNone;

// A write waits until the file has stood unchanged this long, so that it never reads a file
// another program is still writing in place, and gives up after the second time.
constexpr std::int64_t kWriteSettleTime = 500'000'000;
constexpr std::int64_t kWriteGiveUpTime = 5'000'000'000;
std::int64_t g_writeSettleOverride = -1;
std::int64_t g_writeGiveUpOverride = -1;

// The file as this process's last write left it: a file in that state needs no waiting.
std::optional<FileStamp> g_ownWrite;

std::int64_t Monotonic() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Nanoseconds(t);
}

// XXH3 tells contents apart, no more: it is not cryptographic.
std::uint64_t DigestOf(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

ProfileVersion VersionOf(std::string_view bytes) { return {true, bytes.size(), DigestOf(bytes)}; }

void ResetCache() {
  TheCache().profile.reset();
  TheCache().digest.reset();
}

// The content a write found, as an edit sees it. Its version is worked out when asked for.
class FoundContent final : public ProfileContent {
 public:
  FoundContent(const ParsedProfile& profile, bool exists) : profile_(profile), exists_(exists) {}
  std::optional<std::string> Value(std::string_view section, std::string_view key) const override {
    if (!exists_) return std::nullopt;
    const KeySpan* entry = profile_.Find(TrimBlanks(section), TrimBlanks(key));
    if (entry == nullptr) return std::nullopt;
    return std::string(profile_.ValueOf(*entry));
  }
  bool HasSection(std::string_view section) const override {
    return exists_ && profile_.FindSection(TrimBlanks(section)) != nullptr;
  }
  ProfileVersion Version() const override {
    if (!version_) version_ = exists_ ? VersionOf(profile_.Bytes()) : ProfileVersion{};
    return *version_;
  }

 private:
  const ParsedProfile& profile_;
  bool exists_;
  mutable std::optional<ProfileVersion> version_;
};

// Read-only means no write bit for the owner. Root passes every permission test of the
// kernel, so the bits are looked at directly; access() adds what the bits do not show
// (access control lists, read-only mounts).
bool MayWrite(int directory, const char* name, const struct stat& st, int how) {
  return (st.st_mode & S_IWUSR) != 0 && ::faccessat(directory, name, how, AT_EACCESS) == 0;
}

ProfileWriteError DiskError(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ProfileWriteError::kFolderReadOnly;
    case ENAMETOOLONG:
      return ProfileWriteError::kPath;
    default:  // ENOSPC, EDQUOT, EFBIG, EIO and whatever else the disk says.
      return ProfileWriteError::kIo;
  }
}

ProfileWaitHook& TheWaitHook() {
  thread_local ProfileWaitHook hook;
  return hook;
}

// Tells the hook that a wait has begun, while it goes on, and that it is over.
class WaitReport {
 public:
  WaitReport() = default;
  WaitReport(const WaitReport&) = delete;
  WaitReport& operator=(const WaitReport&) = delete;
  ~WaitReport() {
    if (begun_ && TheWaitHook()) TheWaitHook()(ProfileWait::kEnds);
  }
  void Waiting() {
    if (!TheWaitHook()) return;
    TheWaitHook()(begun_ ? ProfileWait::kGoesOn : ProfileWait::kBegins);
    begun_ = true;
  }

 private:
  bool begun_ = false;
};

// Waits until the file under `name` has stood unchanged for the settle time: by its
// timestamps when they are old enough, else by watching it. A file whose timestamps are whole
// seconds (an old file system's granularity) may have changed up to two seconds later than
// they say.
bool WaitUntilSettled(int directory, const char* name, std::int64_t deadline,
                      ProfileWriteError& error) {
  const std::int64_t settle = g_writeSettleOverride >= 0 ? g_writeSettleOverride : kWriteSettleTime;
  std::optional<FileStamp> seen;
  std::int64_t seenSince = 0;
  WaitReport report;
  for (;;) {
    struct stat st {};
    // Nothing there, or no file: the read that follows decides.
    if (::fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    const FileStamp stamp = StampOf(st);
    if (settle == 0 || (g_ownWrite && *g_ownWrite == stamp)) return true;
    const std::int64_t now = Monotonic();
    if (!seen || *seen != stamp) {
      seen = stamp;
      seenSince = now;
    }
    std::int64_t lastChange = std::max(stamp.modified, stamp.changed);
    if (lastChange % 1'000'000'000 == 0) lastChange += 2'000'000'000;
    if (Now() - lastChange >= settle || now - seenSince >= settle) return true;
    if (now >= deadline) {
      error = ProfileWriteError::kBusy;
      return false;
    }
    report.Waiting();
    const timespec pause{0, 10'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Writers of this program take turns in a folder, from their first look at the file to the
// check after the rename: a lock on the folder's companion in this user's lock folder, which
// stays while the files in the folder are replaced. Never on the folder itself: anyone who can
// read a folder could hold that lock and stop every save in it. Writers of other users, and
// folders without a companion (no usable lock folder), are guarded by the looks and the
// exchange alone, as on file systems that cannot lock.
class FolderTurn {
 public:
  FolderTurn(const FolderTurn&) = delete;
  FolderTurn& operator=(const FolderTurn&) = delete;
  explicit FolderTurn(int directory) : directory_(directory) {}
  // False when another writer kept its turn until the deadline. The turn is given up (and
  // its companion removed) with this object.
  bool Take(std::int64_t deadline) {
    struct stat folder {};
    if (::fstat(directory_, &folder) != 0) return true;
    for (;;) {
      if (lock_.TryTake(folder) != FileLockResult::kHeldElsewhere) return true;
      if (Monotonic() >= deadline) return false;
      const timespec pause{0, 200'000};
      ::nanosleep(&pause, nullptr);
    }
  }

 private:
  int directory_;
  FolderTurnLock lock_;
};

struct EditRequest {
  std::string_view section;
  const ProfileEdit& edit;
  ProfileEditOptions options;
  std::int64_t deadline;
  bool wantVersion;
};

// One attempt of a write, as the sequence of its steps. Each step returns nothing to go on,
// or how the attempt ends (an error set); the folder's turn, the file read and the temporary
// file live as long as the attempt.
class WriteAttempt {
 public:
  using Step = std::optional<Outcome>;

  WriteAttempt(int directory, const Target& target, const EditRequest& request,
               ProfileWriteError& error)
      : directory_(directory),
        name_(target.name.c_str()),
        request_(request),
        error_(error),
        temp_(directory) {}
  WriteAttempt(const WriteAttempt&) = delete;
  WriteAttempt& operator=(const WriteAttempt&) = delete;

  Outcome Run(ProfileVersion& written) {
    for (Step (WriteAttempt::*step)() :
         {&WriteAttempt::RefuseWhatIsNoFile, &WriteAttempt::WaitForTheFileAndTheTurn,
          &WriteAttempt::ReadTheFile, &WriteAttempt::CheckTheRightToWrite,
          &WriteAttempt::ApplyTheEdit, &WriteAttempt::WriteTheTemporaryFile,
          &WriteAttempt::LookAgainBeforeTheRename, &WriteAttempt::PutTheTemporaryInPlace,
          &WriteAttempt::ConfirmWhatStandsUnderTheName}) {
      if (const Step end = (this->*step)()) {
        if (*end == Outcome::kDone && request_.wantVersion) written = version_;
        return *end;
      }
    }
    return Outcome::kFailed;  // The last step always ends the attempt.
  }

 private:
  Step Failed(ProfileWriteError error) {
    error_ = error;
    return Outcome::kFailed;
  }

  // The name was resolved to a regular file; anything else in its place now (a device, or a
  // link swapped in) is neither opened nor replaced.
  Step RefuseWhatIsNoFile() {
    struct stat before {};
    if (::fstatat(directory_, name_, &before, AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(before.st_mode)) {
      return Failed(S_ISLNK(before.st_mode) ? ProfileWriteError::kReplaced
                                            : ProfileWriteError::kNotAFile);
    }
    return std::nullopt;
  }

  Step WaitForTheFileAndTheTurn() {
    if (!WaitUntilSettled(directory_, name_, request_.deadline, error_)) return Outcome::kFailed;
    turn_.emplace(directory_);
    if (!turn_->Take(request_.deadline)) return Failed(ProfileWriteError::kBusy);
    return std::nullopt;
  }

  Step ReadTheFile() {
    std::string bytes;
    fd_.emplace(
        ::openat(directory_, name_, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW));
    if (fd_->get() < 0) {
      if (errno != ENOENT) {
        return Failed(errno == ELOOP                      ? ProfileWriteError::kReplaced
                      : errno == EACCES || errno == EPERM ? ProfileWriteError::kFileReadOnly
                      : errno == ENXIO                    ? ProfileWriteError::kNotAFile
                                                          : ProfileWriteError::kIo);
      }
      exists_ = false;
    } else {
      const Outcome read = ReadWhole(fd_->get(), original_, bytes);
      if (read == Outcome::kChangedMeanwhile) return read;
      if (read == Outcome::kFailed) {
        return Failed(errno == EFBIG    ? ProfileWriteError::kTooLarge
                      : errno == ENODEV ? ProfileWriteError::kNotAFile
                                        : ProfileWriteError::kIo);
      }
    }
    if (!exists_ && !request_.options.mayCreate) return Failed(ProfileWriteError::kMissing);
    // Lines added in bytes to text in UTF-16 or UTF-32 would be garbage to the file's editor.
    if (exists_ && DetectTextEncoding(bytes) != TextEncoding::kBytes) {
      return Failed(ProfileWriteError::kNotAProfile);
    }
    parsed_.emplace(std::move(bytes));
    if (request_.options.requireSection &&
        (!exists_ || parsed_->FindSection(request_.section) == nullptr)) {
      return Failed(ProfileWriteError::kNotAProfile);
    }
    return std::nullopt;
  }

  Step CheckTheRightToWrite() {
    if (exists_ && !MayWrite(directory_, name_, original_, W_OK)) {
      return Failed(ProfileWriteError::kFileReadOnly);
    }
    struct stat dir {};
    if (::fstat(directory_, &dir) != 0 || !MayWrite(directory_, ".", dir, W_OK | X_OK)) {
      return Failed(ProfileWriteError::kFolderReadOnly);
    }
    return std::nullopt;
  }

  // The edit decides from the file as read; the whole result is checked before anything is
  // written, so all of it lands or none. An edit that changes no byte ends the write here.
  Step ApplyTheEdit() {
    const FoundContent found(*parsed_, exists_);
    const std::vector<ProfileKeyValue> keys = request_.edit(found);
    std::vector<ParsedProfile::Assignment> assignments;
    assignments.reserve(keys.size());
    for (const ProfileKeyValue& kv : keys) {
      const std::string_view key = TrimBlanks(kv.key);
      if (!profile_detail::IsWritableKeyName(key) || !profile_detail::IsWritableValue(kv.value)) {
        return Failed(ProfileWriteError::kRefused);
      }
      assignments.push_back({key, kv.value, kv.remove});
    }
    next_ = parsed_->WithValues(request_.section, assignments);
    if (next_.size() > kMaxProfileFileSize) return Failed(ProfileWriteError::kTooLarge);
    if (assignments.empty() || (exists_ && next_ == parsed_->Bytes())) {
      if (request_.wantVersion) version_ = found.Version();
      return Outcome::kDone;
    }
    return std::nullopt;
  }

  Step WriteTheTemporaryFile() {
    // A new file gets 0666 less the umask from the kernel itself (and the folder's default
    // access list); an existing file's access is copied once the temporary file is private.
    if (!temp_.Create(name_, exists_ ? 0600 : 0666)) return Failed(DiskError(errno));
    if (exists_ && !KeepFileAccess(fd_->get(), original_, temp_.fd())) {
      return Failed(ProfileWriteError::kAccessNotKept);
    }
    if (!WriteAll(temp_.fd(), next_) || ::fsync(temp_.fd()) != 0 ||
        ::fstat(temp_.fd(), &made_) != 0 || !temp_.Close()) {
      return Failed(ProfileWriteError::kIo);  // No space, quota, file size limit, I/O error.
    }
    return std::nullopt;
  }

  // An editor may have saved the file since it was read, and its edit must not be lost.
  Step LookAgainBeforeTheRename() {
    struct stat current {};
    if (::fstatat(directory_, name_, &current, AT_SYMLINK_NOFOLLOW) == 0) {
      if (!exists_ || StampOf(current) != StampOf(original_)) return Outcome::kChangedMeanwhile;
    } else if (errno != ENOENT || exists_) {
      return Outcome::kChangedMeanwhile;
    }
    return std::nullopt;
  }

  Step RenameFailed(int e) {
    return Failed(e == EACCES || e == EPERM ? ProfileWriteError::kFileReadOnly
                  : e == EBUSY              ? ProfileWriteError::kBusy
                                            : DiskError(e));
  }

  Step PutTheTemporaryInPlace() {
    const char* temporary = temp_.name().c_str();
    bool renamed = false;    // The temporary name is gone.
    bool exchanged = false;  // The original stands under the temporary name, and goes with it.
    if (!exists_) {
      // A file made under the name since the look above is someone's work: never replace it.
      renamed = ::renameat2(directory_, temporary, directory_, name_, RENAME_NOREPLACE) == 0;
      if (!renamed && errno == EEXIST) return Outcome::kChangedMeanwhile;
      // A file system that cannot promise it says EINVAL; the look above has to do there.
      if (!renamed && errno != EINVAL && errno != ENOSYS) return RenameFailed(errno);
    } else {
      exchanged = ::renameat2(directory_, temporary, directory_, name_, RENAME_EXCHANGE) == 0;
      if (!exchanged && errno != EINVAL && errno != ENOSYS) return RenameFailed(errno);
    }
    if (exchanged) return TakeBackAnotherWritersFile();
    if (!renamed) {
      // No exchange (or no promise) on this file system: the look above has to do.
      if (::renameat(directory_, temporary, directory_, name_) != 0) return RenameFailed(errno);
    }
    temp_.Keep();
    return std::nullopt;
  }

  // The exchange shows what was replaced: the file read, or what another writer put in its
  // place between the look and the exchange. The latter goes back under the name and the
  // edit starts again from it.
  Step TakeBackAnotherWritersFile() {
    const char* temporary = temp_.name().c_str();
    struct stat out {};
    const bool asRead = ::fstatat(directory_, temporary, &out, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISREG(out.st_mode) && SameFile(out, original_) &&
                        out.st_size == original_.st_size &&
                        Nanoseconds(out.st_mtim) == Nanoseconds(original_.st_mtim);
    if (!asRead) {
      struct stat back {};
      if (::renameat2(directory_, temporary, directory_, name_, RENAME_EXCHANGE) == 0 &&
          ::fstatat(directory_, temporary, &back, AT_SYMLINK_NOFOLLOW) == 0 &&
          SameFile(back, made_)) {
        return Outcome::kChangedMeanwhile;
      }
      // Yet another writer came in between: nothing under the temporary name is removed,
      // since it may be someone's work.
      temp_.Keep();
      return Failed(ProfileWriteError::kReplaced);
    }
    // The original, now under the temporary name, goes before the folder is synced.
    temp_.Remove();
    return std::nullopt;
  }

  // What stands under the name now must be what was written; another writer's rename right
  // after this one would otherwise hide that this write is not there. The new content is in
  // place; only a failing disk can still make it undurable, and that is reported.
  Step ConfirmWhatStandsUnderTheName() {
    struct stat placed {};
    const bool inPlace =
        ::fstatat(directory_, name_, &placed, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(placed, made_);
    // File systems that cannot sync a directory say EINVAL.
    const bool durable = ::fsync(directory_) == 0 || errno == EINVAL;
    if (!inPlace) return Failed(ProfileWriteError::kReplaced);
    g_ownWrite = StampOf(placed);
    if (!durable) return Failed(ProfileWriteError::kIo);
    if (request_.wantVersion) version_ = VersionOf(next_);
    // What this write put there is known to the byte, however young the file: the reads that
    // follow take it instead of parsing the file again at every key until it is old enough to
    // be trusted. A later save by rename (editors, sed -i, this service) brings a new inode;
    // only a write in place within the same timestamp tick that keeps the size would go
    // unseen.
    Cache& cache = TheCache();
    cache.stamp = *g_ownWrite;
    cache.trusted = true;
    cache.digest =
        request_.wantVersion ? std::optional<std::uint64_t>(version_.digest) : std::nullopt;
    cache.profile = std::make_shared<const ParsedProfile>(std::move(next_));
    return Outcome::kDone;
  }

  const int directory_;
  const char* const name_;
  const EditRequest& request_;
  ProfileWriteError& error_;
  // Released last: the turn lasts from the first look to the check after the rename.
  std::optional<FolderTurn> turn_;
  std::optional<Fd> fd_;
  bool exists_ = true;
  struct stat original_ {};
  std::optional<ParsedProfile> parsed_;
  std::string next_;
  struct stat made_ {};
  TempFile temp_;  // Removed first, unless it was renamed into place.
  ProfileVersion version_;
};

BOOL Fail(ProfileWriteError error) {
  t_lastError = error;
  return 0;
}

// `place` null: the write goes where the name leads at this moment (the classic one-key write).
BOOL Edit(std::string_view section, const char* fileName, const ProfilePlace* place,
          const ProfileEdit& edit, const ProfileEditOptions& options, ProfileVersion* written) {
  Target target;
  if (!ResolveTarget(fileName, target)) return Fail(ProfileWriteError::kPath);
  // The directory is opened first: everything after happens inside it, and without it the
  // result could not be made durable.
  Fd directory(::open(target.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) {
    return Fail(errno == ENOENT   ? ProfileWriteError::kMissing
                : errno == EACCES ? ProfileWriteError::kFolderReadOnly
                                  : ProfileWriteError::kPath);
  }
  if (place != nullptr) {
    if (!place->known) return Fail(ProfileWriteError::kPath);
    struct stat folder {};
    if (::fstat(directory.get(), &folder) != 0 || folder.st_dev != place->folderDevice ||
        folder.st_ino != place->folderInode || target.name != place->name) {
      return Fail(ProfileWriteError::kElsewhere);
    }
  }
  ResetCache();
  const std::int64_t giveUp = g_writeGiveUpOverride >= 0 ? g_writeGiveUpOverride : kWriteGiveUpTime;
  const EditRequest request{section, edit, options, Monotonic() + giveUp, written != nullptr};
  // A file that keeps changing under the write is tried again a few times, within the time
  // a write may wait.
  for (int attempt = 0; attempt < 10; ++attempt) {
    ProfileVersion version;
    ProfileWriteError error = ProfileWriteError::kIo;
    switch (WriteAttempt(directory.get(), target, request, error).Run(version)) {
      case Outcome::kDone:
        t_lastError = ProfileWriteError::kNone;
        if (written != nullptr) *written = version;
        return 1;
      case Outcome::kFailed:
        return Fail(error);
      case Outcome::kChangedMeanwhile:
        if (Monotonic() >= request.deadline) return Fail(ProfileWriteError::kBusy);
        break;
    }
  }
  return Fail(ProfileWriteError::kBusy);
}

}  // namespace

ProfileWaitHook SetProfileWaitHook(ProfileWaitHook hook) {
  return std::exchange(TheWaitHook(), std::move(hook));
}

namespace profile_detail {

void SetCacheSettleTimeForTesting(std::int64_t nanoseconds) {
  g_settleOverride = nanoseconds < 0 ? -1 : nanoseconds;
  ResetCache();
}

void SetWriteSettleTimeForTesting(std::int64_t settle, std::int64_t giveUp) {
  g_writeSettleOverride = settle < 0 ? -1 : settle;
  g_writeGiveUpOverride = giveUp < 0 ? -1 : giveUp;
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

TextEncoding GetProfileTextEncoding(const char* fileName) {
  if (fileName == nullptr) return TextEncoding::kBytes;
  const ParsedProfile* profile = ProfileForReading(fileName);
  return profile != nullptr ? DetectTextEncoding(profile->Bytes()) : TextEncoding::kBytes;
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
    return Fail(ProfileWriteError::kRefused);
  }
  const std::string_view sectionName = TrimBlanks(section);
  const std::string_view keyName = TrimBlanks(key);
  if (!profile_detail::IsWritableSectionName(sectionName) ||
      !profile_detail::IsWritableKeyName(keyName) || !profile_detail::IsWritableValue(value)) {
    return Fail(ProfileWriteError::kRefused);
  }
  const ProfileEdit one = [&](const ProfileContent&) {
    return std::vector<ProfileKeyValue>{{std::string(keyName), std::string(value)}};
  };
  return Edit(sectionName, fileName, nullptr, one, {.mayCreate = true, .requireSection = false},
              nullptr);
}

BOOL EditPrivateProfileSection(const char* section, const char* fileName,
                               const ProfilePlace& openedAt, const ProfileEdit& edit,
                               const ProfileEditOptions& options, ProfileVersion* written) {
  if (section == nullptr || fileName == nullptr || *fileName == '\0' || !edit) {
    return Fail(ProfileWriteError::kRefused);
  }
  const std::string_view sectionName = TrimBlanks(section);
  if (!profile_detail::IsWritableSectionName(sectionName)) {
    return Fail(ProfileWriteError::kRefused);
  }
  return Edit(sectionName, fileName, &openedAt, edit, options, written);
}

ProfileWriteError GetLastProfileWriteError() { return t_lastError; }

bool operator==(const ProfilePlace& a, const ProfilePlace& b) {
  return a.known == b.known && a.folderDevice == b.folderDevice && a.folderInode == b.folderInode &&
         std::strcmp(a.name, b.name) == 0;
}

ProfilePlace GetProfilePlace(const char* fileName) {
  ProfilePlace place;
  Target target;
  struct stat folder {};
  if (fileName == nullptr || !ResolveTarget(fileName, target) ||
      target.name.size() >= sizeof place.name || ::stat(target.directory.c_str(), &folder) != 0) {
    return place;
  }
  place.known = true;
  place.folderDevice = folder.st_dev;
  place.folderInode = folder.st_ino;
  std::memcpy(place.name, target.name.c_str(), target.name.size() + 1);
  return place;
}

bool IsProfileFileWritable(const char* fileName) {
  Target target;
  if (fileName == nullptr || !ResolveTarget(fileName, target)) return false;
  Fd directory(::open(target.directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat file {};
  struct stat dir {};
  return directory.get() >= 0 &&
         ::fstatat(directory.get(), target.name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 &&
         IsUsableRegularFile(file) && MayWrite(directory.get(), target.name.c_str(), file, W_OK) &&
         ::fstat(directory.get(), &dir) == 0 && MayWrite(directory.get(), ".", dir, W_OK | X_OK);
}

bool AdoptProfileFile(const char* fileName) {
  struct stat st {};
  if (fileName == nullptr || ::stat(fileName, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  g_ownWrite = StampOf(st);
  return true;
}

namespace {

// The content of one read, kept alive with the parse it came from.
class ReadContent final : public ProfileContent {
 public:
  explicit ReadContent(std::shared_ptr<const ParsedProfile> profile)
      : profile_(std::move(profile)), found_(*profile_, true) {}
  std::optional<std::string> Value(std::string_view section, std::string_view key) const override {
    return found_.Value(section, key);
  }
  bool HasSection(std::string_view section) const override { return found_.HasSection(section); }
  ProfileVersion Version() const override { return found_.Version(); }

 private:
  std::shared_ptr<const ParsedProfile> profile_;
  FoundContent found_;
};

}  // namespace

std::shared_ptr<const ProfileContent> ReadProfileContent(const char* fileName) {
  if (fileName == nullptr || ProfileForReading(fileName) == nullptr) return nullptr;
  return std::make_shared<const ReadContent>(TheCache().profile);
}

ProfileVersion GetProfileVersion(const char* fileName) {
  if (fileName == nullptr) return {};
  const ParsedProfile* profile = ProfileForReading(fileName);
  if (profile == nullptr) return {};
  Cache& cache = TheCache();
  if (!cache.digest) cache.digest = DigestOf(profile->Bytes());
  return {true, profile->Bytes().size(), *cache.digest};
}

}  // namespace win
