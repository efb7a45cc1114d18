// A read-only listing of a profile file, line by line, as the profile service reads it: which
// lines are section headers and entries, which of them a lookup finds, and which lines it
// ignores. For tools that report on a file (the question-file checker); the program itself
// only ever looks keys up. Nothing is written and the service's cache is left alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/profile.h"

namespace win {

enum class ProfileLineKind {
  kSection,  ///< A "[name]" header.
  kEntry,    ///< A "key=value" line inside a section.
  kIgnored,  ///< A line that is neither blank nor a comment, before the first section or
             ///< inside one without '=': the service never reads it.
};

struct ProfileLine {
  ProfileLineKind kind = ProfileLineKind::kIgnored;
  std::uint32_t number = 0;  ///< Counted from 1; LF, CR LF and a lone CR each end a line.
  /// The header's name, or the name of the section the line lies in (empty before the first),
  /// blanks around it removed.
  std::string section;
  std::uint32_t sectionLine = 0;  ///< The line of that section's header; 0 before the first.
  /// kSection: the first section of its name, the one every lookup uses. kEntry: the line a
  /// lookup of its key finds (the first of its name in such a section). kIgnored: false.
  bool read = false;
  std::string key;  ///< kEntry: the key name, blanks around it removed.
  /// kEntry: the value as GetPrivateProfileString gives it, before any cut to a buffer's size.
  /// kIgnored: the line's text without its ending.
  std::string value;
};

struct ProfileListing {
  ProfileFileState state = ProfileFileState::kMissing;
  int error = 0;      ///< The errno when a kFile could not be opened or read (then no lines).
  std::string bytes;  ///< The content the lines were taken from.
  std::vector<ProfileLine> lines;  ///< In file order; blank lines and comments left out.
};

/// The number GetPrivateProfileInt reads from the entry `line` (kEntry).
INT16 ProfileLineInt(const ProfileLine& line);

/// Reads `fileName` once and lists its lines. Only a regular file within kMaxProfileFileSize
/// is read; for anything else `state` says why there are no lines.
ProfileListing ListProfile(const char* fileName);

}  // namespace win
