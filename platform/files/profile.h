// The profile ("INI") file service: the only code that reads or writes a question file.
//
// Format: "[section]" lines open sections; "key=value" lines inside a section are entries.
// Section and key names match without regard to ASCII case, and blanks (spaces and tabs)
// around a name, in the file and in the call, are ignored: the key "  7" finds "7=..." and
// "  7 = ...". A line whose first non-blank character is ';' is a comment; a line without
// '=' inside a section is no entry. Where a section or key occurs twice, the first wins for
// reading and is the one a write changes. A line ends at an LF, a CR LF, or a CR that no LF
// follows (old Mac files), the end of the file included; a UTF-8 byte-order mark is ignored
// for matching and kept. Bytes are bytes: nothing is transcoded.
//
// Files larger than kMaxProfileFileSize are not read (every read yields its default) and
// never written (every write returns 0), so memory stays bounded.
//
// The last file read stays parsed in memory while its status on disk (device, inode, size,
// modification and change time) stays the same, and so does what this process's own last write
// put there; a write always starts from the file on disk.
// For use from one thread only.
#pragma once

#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/wintypes.h"

namespace win {

/// A question file of 16 MiB is far above anything a person writes (997 entries of 1023
/// characters are about 1 MiB) and still small enough to hold in memory at once.
constexpr std::size_t kMaxProfileFileSize = std::size_t{16} * 1024 * 1024;

/// What stands under a file name, as the profile functions see it.
enum class ProfileFileState {
  kFile,      ///< A regular file within kMaxProfileFileSize.
  kMissing,   ///< Nothing of that name: reads give their defaults.
  kTooLarge,  ///< A regular file above kMaxProfileFileSize: never read, never written.
  kNotAFile,  ///< A directory, a device or another non-file, or a name that cannot be looked up.
};

/// Tells why reads of `fileName` give their defaults or its writes fail, from the file's
/// status alone; its content is not read. A null name is kMissing.
ProfileFileState GetProfileFileState(const char* fileName);

/// How a file's text is encoded, as far as the service cares: bytes (UTF-8, an 8-bit code page,
/// ASCII), which it reads and writes, or UTF-16 or UTF-32, which it does neither: read as bytes
/// such a file holds no entry, and a line added in bytes would be garbage to its editor.
enum class TextEncoding {
  kBytes,
  kUtf16LittleEndian,
  kUtf16BigEndian,
  kUtf32LittleEndian,
  kUtf32BigEndian
};

/// The encoding of text that starts with `head` (the first few kilobytes are enough): told by
/// its byte-order mark, else by its NUL bytes. ASCII characters in UTF-16 and UTF-32 carry NUL
/// bytes in fixed places, which text in bytes has almost never; a stray NUL is no sign.
TextEncoding DetectTextEncoding(std::string_view head);

/// The encoding of the file's start; kBytes when it cannot be read.
TextEncoding GetProfileTextEncoding(const char* fileName);

/// Copies the value of `key` in `section` of `fileName` into `buffer`, or `defaultValue`
/// when the key is absent (or the file cannot be read). Blanks around the value are
/// removed, then one pair of enclosing double or single quotes; a NUL byte in the file ends
/// the value. A present key with an empty value yields the empty text. At most size - 1
/// characters and a NUL are stored; nothing is written after that NUL. Returns the number of
/// characters stored, without the NUL. With size 0 nothing is written and 0 is returned.
/// Null arguments give the default (or nothing, for a null buffer).
UINT GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                             char* buffer, UINT size, const char* fileName);

/// The integer value of `key`: `defaultValue` (cut to 16 bits) only when the key is absent;
/// otherwise leading blanks are skipped and an optional sign and the decimal digits that
/// follow are read up to the first other character ("102abc" gives 102, "abc" gives 0).
/// A number outside -32768..32767 saturates at the nearest bound.
INT16 GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                           const char* fileName);

/// Sets `key` in `section` of `fileName` to `value`, written exactly as given, as
/// "key=value". An existing key keeps its spelling and position and only its value changes;
/// a missing key is added after the last entry line of its section; a missing section is
/// added at the end of the file (which is created when it does not exist). Every other byte
/// of the file stays as it was, and new lines end as the file's first line ending does.
///
/// The write waits until the file has stood unchanged for half a second (not after this
/// process's own write; it gives up after five seconds), so that it never starts from a file
/// another program is still writing. It is atomic and durable: a temporary file beside the
/// target receives the whole new content, takes the target's owner and group, extended
/// attributes, access control list and permission bits (the write is refused when they cannot
/// be kept), is synced and exchanged with the target by one rename, after a last look that the
/// target is still as read; a file changed meanwhile is read again and the write starts over.
/// The directory is synced, and what stands under the name must then be what was written. A
/// symbolic link is followed, so the link stays a link; only a regular file is replaced.
/// Returns 1 on success. Returns 0 on any failure, leaving the file exactly as it was and no
/// temporary file behind; the one exception is a failing sync of the directory after the
/// rename, where the new content is in place but may not be durable. Refuses (returns 0) a
/// section holding ']' or a line break, a key holding '=' or a line break or beginning with
/// '[' or ';', a value holding a line break, a null value, and null or blank names. A write
/// that would change no byte leaves the file untouched and returns 1.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

/// What a write that waits for a file to settle tells while it waits: kBegins once it has to
/// wait, kGoesOn about every 10 ms while it waits, kEnds when the wait is over (whether the
/// file settled or not).
enum class ProfileWait { kBegins, kGoesOn, kEnds };
using ProfileWaitHook = std::function<void(ProfileWait)>;
/// Sets what the writes of this thread call while they wait (empty for nothing); returns the
/// hook it replaces. A window program keeps its windows painted there. The hook must not use
/// the profile functions.
ProfileWaitHook SetProfileWaitHook(ProfileWaitHook hook);

/// Why the last write (WritePrivateProfileString or EditPrivateProfileSection) of this thread
/// failed; kNone after a success. Program code turns it into the message the user sees.
enum class ProfileWriteError {
  kNone,
  kRefused,         ///< A name or value the service never writes (see above).
  kMissing,         ///< The file is not there (and the write may not create it).
  kNotAFile,        ///< A directory, device, FIFO or link to one stands under the name.
  kNotAProfile,     ///< The file does not hold the section the write requires, or it is
                    ///< text in UTF-16 or UTF-32, which the service never writes.
  kTooLarge,        ///< The file, or the content the write would give it, is above the limit.
  kFileReadOnly,    ///< The file itself cannot be written.
  kFolderReadOnly,  ///< Its folder cannot be written (no temporary file can be made there).
  kAccessNotKept,   ///< Owner, group, permissions, ACL or an extended attribute cannot be kept.
  kPath,            ///< The name cannot be resolved (too long, a dangling link, a loop).
  kBusy,            ///< Another program kept writing the file; it never settled.
  kReplaced,        ///< A link took the file's place, or after the rename what stands under
                    ///< the name is not what was written (another writer came in between).
  kElsewhere,       ///< The name no longer leads to the place the write was bound to (a link
                    ///< put in the file's place, a folder moved): see ProfileEditOptions::place.
  kIo,              ///< The disk refused: no space, no inodes, a file size limit, an I/O error.
};
ProfileWriteError GetLastProfileWriteError();

/// Whether `fileName` is a regular file within the size limit that this process could replace
/// by a write: the file and its folder writable (by the rules of the write). Nothing is written.
bool IsProfileFileWritable(const char* fileName);

/// Tells the service that this process has just made `fileName` itself where no other program
/// writes it (a private copy): its next write need not wait for the file to settle, as a write
/// after the service's own need not. False, and nothing changed, when it is no regular file.
bool AdoptProfileFile(const char* fileName);

/// Identifies one content of a file: two versions are equal only for the same bytes.
struct ProfileVersion {
  bool exists = false;
  std::uint64_t size = 0;
  std::uint64_t digest = 0;
  friend bool operator==(const ProfileVersion&, const ProfileVersion&) = default;
};

/// The version of `fileName`'s content as it is now (a missing or unreadable file, or one above
/// the size limit: exists false). The digest is computed once per content read; while the
/// file's status shows no change, a repeated call costs one stat.
ProfileVersion GetProfileVersion(const char* fileName);

/// One key and the value to give it; or, with `remove`, the key's entry line taken out of
/// the section (a key the section lacks stays absent).
struct ProfileKeyValue {
  std::string key;
  std::string value;
  bool remove = false;
};

/// The content of a file as a write found it, for an edit to decide from, or as a read found it.
class ProfileContent {
 public:
  /// The value of `key` in `section`, by the rules of GetPrivateProfileString but uncut;
  /// nullopt when the key is absent.
  virtual std::optional<std::string> Value(std::string_view section,
                                           std::string_view key) const = 0;
  virtual bool HasSection(std::string_view section) const = 0;
  virtual ProfileVersion Version() const = 0;

 protected:
  ~ProfileContent() = default;
};

/// The content of `fileName` as it is now, read and parsed once, for a reader that takes many
/// keys from one version of the file: Value gives what GetPrivateProfileString would, uncut.
/// Null where every read gives its default (no file, not a regular file, above the limit,
/// unreadable). The content stays as read, whatever happens to the file later.
std::shared_ptr<const ProfileContent> ReadProfileContent(const char* fileName);

/// Given the file's content as it is at the moment of the write, returns the keys to set.
/// It may run more than once (again whenever the file changed under the write), so it must
/// decide from what it is given each time.
using ProfileEdit = std::function<std::vector<ProfileKeyValue>(const ProfileContent& current)>;

/// Where a file name leads once links are resolved: its folder (by device and inode) and its
/// name in that folder. A save by rename keeps the place; a link put in the file's place, or
/// a rename of the folder, leads elsewhere.
struct ProfilePlace {
  bool known = false;
  dev_t folderDevice = 0;
  ino_t folderInode = 0;
  char name[NAME_MAX + 1] = {};
  friend bool operator==(const ProfilePlace&, const ProfilePlace&);
};

/// The place `fileName` leads to now; not `known` when it cannot be resolved.
ProfilePlace GetProfilePlace(const char* fileName);

struct ProfileEditOptions {
  bool mayCreate = false;       ///< Create the file when it does not exist.
  bool requireSection = false;  ///< Write only into a file that holds `section` already.
};

/// Writes every key the edit returns into `section` of `fileName` in one atomic replace, with
/// the guarantees of WritePrivateProfileString for each key: all land together or none do.
/// The write is bound to `openedAt`, the place the caller read the file from when it opened it
/// (GetProfilePlace then): it goes only where `fileName` still leads there, never into another
/// file that a link put in the file's place, or a moved folder, leads to (kElsewhere); a place
/// that is not `known` is refused (kPath). Every writer of a file it opened says where it
/// opened it, so none can follow a name that another user pointed elsewhere.
/// The result is the same as the single writes one after another (a key given twice takes its
/// last value); it is refused whole (kRefused) when one key or value could not be written,
/// and (kTooLarge) when the whole result passes kMaxProfileFileSize. An edit that changes no
/// byte writes nothing. Returns 1 on success and sets *written (when not null) to the version
/// now on disk, equal to GetProfileVersion of the file right after; returns 0 on failure with
/// GetLastProfileWriteError() telling why, the file as it was.
BOOL EditPrivateProfileSection(const char* section, const char* fileName,
                               const ProfilePlace& openedAt, const ProfileEdit& edit,
                               const ProfileEditOptions& options, ProfileVersion* written);

}  // namespace win
