// The profile format on bytes in memory: indexing a file's content, looking entries up and
// producing the content after one entry is set. Nothing here touches the disk, so every rule
// of the format can be exercised on plain byte strings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/wintypes.h"

namespace win::profile_detail {

/// The text with spaces and tabs removed at both ends.
std::string_view TrimBlanks(std::string_view text);

/// A value as a reader sees it, from the text after '=' (without its line ending): up to a NUL
/// byte, without blanks around it and without one pair of enclosing double or single quotes.
std::string_view ReadValue(std::string_view text);

/// The integer a value holds: leading blanks skipped, an optional sign, then the decimal
/// digits up to the first other character; no digits give 0, and a number outside
/// -32768..32767 saturates at the nearest bound.
INT16 ProfileTextToInt(std::string_view text);

/// Whether a name (blanks already trimmed) can be written and read back as the same name.
/// A section name must not be empty nor hold ']' or a line break; a key name must not be
/// empty, hold '=' or a line break, nor begin with '[' or ';' (it would read as a section
/// header or a comment).
bool IsWritableSectionName(std::string_view name);
bool IsWritableKeyName(std::string_view name);
/// A value must not hold a line break.
bool IsWritableValue(std::string_view value);

/// One entry line. Offsets count bytes from the start of the file.
struct KeySpan {
  std::uint32_t nameBegin;  ///< The key name, blanks around it excluded.
  std::uint32_t nameEnd;
  std::uint32_t valueBegin;  ///< Just past the '='.
  std::uint32_t valueEnd;    ///< The start of the line ending (or the end of the file).
  std::uint32_t lineEnd;     ///< Just past the line ending.
};

/// One section header line and the entry lines that follow it up to the next header.
struct SectionSpan {
  std::uint32_t nameBegin;  ///< The name between the brackets, blanks excluded.
  std::uint32_t nameEnd;
  std::uint32_t headerLineEnd;  ///< Just past the header line's ending.
  std::uint32_t firstKey;       ///< The section's entries are keys[firstKey, endKey).
  std::uint32_t endKey;
};

/// A file's bytes together with an index of its sections and entries. The index holds
/// offsets into the bytes, never copies of names or values, so building it costs one pass
/// over the bytes and a sort of the entries. Neither copyable nor movable, so that the
/// offsets always refer to the bytes held here.
class ParsedProfile {
 public:
  /// Takes the bytes of a whole file of at most kMaxProfileFileSize bytes.
  explicit ParsedProfile(std::string bytes);
  ParsedProfile(const ParsedProfile&) = delete;
  ParsedProfile& operator=(const ParsedProfile&) = delete;

  const std::string& Bytes() const { return bytes_; }
  /// Every section header and every entry line, in file order (for a listing of the file).
  const std::vector<SectionSpan>& Sections() const { return sections_; }
  const std::vector<KeySpan>& Keys() const { return keys_; }
  /// Where the content starts: past a UTF-8 byte-order mark, else 0.
  std::uint32_t ContentBegin() const { return contentBegin_; }

  /// The first section whose name matches `name` without regard to ASCII case, or null.
  /// `name` is expected without blanks around it; an empty name matches nothing.
  const SectionSpan* FindSection(std::string_view name) const;
  /// The first entry of `section` whose key matches `name` likewise, or null.
  const KeySpan* FindKey(const SectionSpan& section, std::string_view name) const;
  /// The entry looked up under section and key name, or null.
  const KeySpan* Find(std::string_view section, std::string_view key) const;

  /// The value of an entry as a reader sees it (ReadValue of the text after its '=').
  std::string_view ValueOf(const KeySpan& key) const;

  /// One key (checked with IsWritableKeyName, trimmed) and its value (IsWritableValue); with
  /// `remove`, the key's first entry line of the section goes instead, line ending and all.
  struct Assignment {
    std::string_view key;
    std::string_view value;
    bool remove = false;
  };

  /// The content after setting `key` in `section` to `value` (all three already checked
  /// with the IsWritable functions, the names trimmed). An existing entry keeps everything
  /// before its '=' and its line ending; a new entry follows the last entry of its section;
  /// a new section goes to the end. New lines end as the file's first line ending does (LF,
  /// CR LF or a lone CR; LF when the file has no line break).
  std::string WithValue(std::string_view section, std::string_view key,
                        std::string_view value) const;
  /// The content after every assignment, in one pass: the same bytes as setting them one
  /// after another with WithValue (a key given twice ends with its last value).
  std::string WithValues(std::string_view section, std::span<const Assignment> assignments) const;

 private:
  struct SortedKey {
    std::uint32_t section;
    std::uint32_t key;
    std::uint64_t prefix;  ///< The first eight bytes of the folded name, for quick ordering.
  };

  void Index();
  // The steps of WithValues: what changes, then the file copied with it.
  struct Changes;
  Changes SortedChanges(const SectionSpan* found, std::span<const Assignment> assignments) const;
  std::size_t AppendWithReplacedValues(const Changes& changes, std::string& out) const;
  void AppendWithAddedKeys(std::string_view section, const SectionSpan* found,
                           const Changes& changes, std::size_t copied, std::string& out) const;
  /// What goes after the last line before a line is added after it: nothing when it ends
  /// in LF (or in a lone CR in a file of lone CRs), an LF after a CR (it completes the CR LF),
  /// else the file's line ending.
  std::string_view LineCompletion() const;
  std::string_view Slice(std::uint32_t begin, std::uint32_t end) const;

  std::string bytes_;
  std::vector<SectionSpan> sections_;
  std::vector<KeySpan> keys_;
  std::vector<SortedKey> sorted_;  ///< Ordered by section, name length, name; then position.
  std::string_view lineEnding_ = "\n";
  std::uint32_t contentBegin_ = 0;  ///< Past a UTF-8 byte-order mark.
};

}  // namespace win::profile_detail
