// The profile ("INI") file service: the only code that reads or writes a question file.
//
// Format: "[section]" lines open sections; "key=value" lines inside a section are entries.
// Section and key names match without regard to ASCII case, and blanks (spaces and tabs)
// around a name, in the file and in the call, are ignored: the key "  7" finds "7=..." and
// "  7 = ...". A line whose first non-blank character is ';' is a comment; a line without
// '=' inside a section is no entry. Where a section or key occurs twice, the first wins for
// reading and is the one a write changes. LF and CRLF files both read (a CR that ends the
// file ends its last line, as a CR LF cut after the CR); a UTF-8 byte-order mark is ignored
// for matching and kept. Bytes are bytes: nothing is transcoded.
//
// Files larger than kMaxProfileFileSize are not read (every read yields its default) and
// never written (every write returns 0), so memory stays bounded.
//
// The last file read stays parsed in memory while its status on disk (device, inode, size,
// modification and change time) stays the same; a write always starts from the file on disk.
// For use from one thread only.
#pragma once

#include <cstddef>

#include "platform/windef.h"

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
/// of the file stays as it was, and the file's own line ending is used for new lines.
///
/// The write is atomic and durable: a temporary file beside the target receives the whole
/// new content, is synced, takes the target's permission bits, owner and group (the write is
/// refused when they cannot be kept) and is renamed over it; the directory is synced. A
/// symbolic link is followed, so the link stays a link; only a regular file is replaced.
/// Returns 1 on success. Returns 0 on any failure, leaving the file exactly as it was and no
/// temporary file behind; the one exception is a failing sync of the directory after the
/// rename, where the new content is in place but may not be durable. Refuses (returns 0) a
/// section holding ']' or a line break, a key holding '=' or a line break or beginning with
/// '[' or ';', a value holding a line break, a null value, and null or blank names. A write
/// that would change no byte leaves the file untouched and returns 1.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

}  // namespace win
