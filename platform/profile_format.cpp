/*
 * Parses the bytes of a profile once into spans of offsets, then answers lookups and builds edited
 * copies from those spans. The constructor runs the indexing pass, which lists sections and keys
 * in file order and then sorts a separate index of the named keys for binary search. A lookup
 * finds the section by a linear scan and the key through that index. Edits use the same spans to
 * splice new text into a copy, so the parsed bytes stay as they were and the result must be parsed
 * anew to be queried.
 */
#include "platform/profile_format.h"

#include <algorithm>
#include <cstring>

namespace win::profile_detail {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Goes through unsigned char so that bytes above 0x7F compare as positive values; outside A to Z a
// byte is returned as it is.
unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

// Packs the first eight folded bytes with the first one highest, so comparing two integers orders
// names as comparing their bytes would. "Ab" gives 0x6162000000000000. The zero padding cannot
// confuse a short name with a longer one, because callers compare lengths first.
std::uint64_t FoldedPrefix(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < name.size() ? Fold(name[i]) : 0u);
  }
  return prefix;
}

// Orders two names of equal length and equal folded prefix by the rest of their bytes.
int CompareFoldedTail(std::string_view a, std::string_view b) {
  // Starts at 8 because the prefix has settled the earlier bytes; names of up to eight bytes
  // compare equal here. Indexing b by the size of a relies on the equal lengths.
  for (std::size_t i = 8; i < a.size(); ++i) {
    const unsigned char x = Fold(a[i]);
    const unsigned char y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

bool HoldsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

INT16 ProfileTextToInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Once past the largest magnitude that matters, further digits cannot change the result;
  // capping here keeps the accumulator from overflowing on any number of digits.
  std::int32_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = std::min<std::int32_t>(magnitude * 10 + (text[i] - '0'), 32768);
  }
  // The cap is 32768, not 32767, so that -32768 stays reachable: "-40000" ends as -32768, while
  // "40000" is cut once more to 32767.
  const std::int32_t value = negative ? -magnitude : std::min<std::int32_t>(magnitude, 32767);
  return static_cast<INT16>(value);
}

// A ']' would end the name early when read back: "a]b" would be found as "a".
bool IsWritableSectionName(std::string_view name) {
  return !name.empty() && name.find(']') == std::string_view::npos && !HoldsLineBreak(name);
}

// Each refused form would be read back differently: a leading ';' makes the line a comment, a
// leading '[' can make it a header, and an '=' would move the split between name and value. The
// first character is tested as given, so blanks must be trimmed beforehand.
bool IsWritableKeyName(std::string_view name) {
  return !name.empty() && name.front() != '[' && name.front() != ';' &&
         name.find('=') == std::string_view::npos && !HoldsLineBreak(name);
}

bool IsWritableValue(std::string_view value) { return !HoldsLineBreak(value); }

ParsedProfile::ParsedProfile(std::string bytes) : bytes_(std::move(bytes)) { Index(); }

std::string_view ParsedProfile::Slice(std::uint32_t begin, std::uint32_t end) const {
  return std::string_view(bytes_).substr(begin, end - begin);
}

// Offsets are stored in 32 bits and count from the start of the file, byte-order mark included, so
// they can be used directly on bytes_.
void ParsedProfile::Index() {
  const char* const data = bytes_.data();
  const std::size_t size = bytes_.size();
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) contentBegin_ = 3;

  // The first line break decides the ending used for added lines, even if later lines differ.
  if (const void* first = std::memchr(data + contentBegin_, '\n', size - contentBegin_)) {
    const std::size_t at = static_cast<const char*>(first) - data;
    if (at > contentBegin_ && data[at - 1] == '\r') lineEnding_ = "\r\n";
  }
  endsWithLineBreak_ = size > contentBegin_ && data[size - 1] == '\n';

  auto trimmed = [data](std::size_t begin, std::size_t end, std::uint32_t& outBegin,
                        std::uint32_t& outEnd) {
    while (begin < end && IsBlank(data[begin])) ++begin;
    while (end > begin && IsBlank(data[end - 1])) --end;
    outBegin = static_cast<std::uint32_t>(begin);
    outEnd = static_cast<std::uint32_t>(end);
  };

  std::size_t lineStart = contentBegin_;
  while (lineStart < size) {
    std::size_t contentEnd = size;
    std::size_t lineEnd = size;
    if (const void* nl = std::memchr(data + lineStart, '\n', size - lineStart)) {
      contentEnd = static_cast<const char*>(nl) - data;
      lineEnd = contentEnd + 1;
    }
    // A CR before the LF belongs to the line ending, and so does a CR that ends the file (a
    // CR LF whose LF is missing): otherwise a line added after it would complete the CR LF
    // and take the CR away from the value it ended.
    if (contentEnd > lineStart && data[contentEnd - 1] == '\r') --contentEnd;
    std::size_t p = lineStart;
    while (p < contentEnd && IsBlank(data[p])) ++p;
    if (p < contentEnd && data[p] != ';') {
      // A '[' without a ']' on the same line is no header; it falls through and may still be an
      // entry, so "[a=b" inside a section is a key named "[a".
      const void* close =
          data[p] == '[' ? std::memchr(data + p + 1, ']', contentEnd - p - 1) : nullptr;
      if (close != nullptr) {
        // The keys of a section are one contiguous run in keys_, closed when the next header
        // appears or after the loop for the last section.
        if (!sections_.empty()) sections_.back().endKey = static_cast<std::uint32_t>(keys_.size());
        SectionSpan section{};
        trimmed(p + 1, static_cast<const char*>(close) - data, section.nameBegin, section.nameEnd);
        section.headerLineEnd = static_cast<std::uint32_t>(lineEnd);
        section.firstKey = section.endKey = static_cast<std::uint32_t>(keys_.size());
        sections_.push_back(section);
      } else if (!sections_.empty()) {
        // The first '=' splits the line, so "a=b=c" has the name "a" and the value "b=c".
        if (const void* eq = std::memchr(data + p, '=', contentEnd - p)) {
          const std::size_t eqAt = static_cast<const char*>(eq) - data;
          KeySpan key{};
          trimmed(p, eqAt, key.nameBegin, key.nameEnd);
          // The value span is left untrimmed and stops before the line ending: reading trims it
          // later, and a write replaces everything after the '=' while keeping the line break.
          key.valueBegin = static_cast<std::uint32_t>(eqAt + 1);
          key.valueEnd = static_cast<std::uint32_t>(contentEnd);
          key.lineEnd = static_cast<std::uint32_t>(lineEnd);
          keys_.push_back(key);
        }
      }
    }
    lineStart = lineEnd;
  }
  if (!sections_.empty()) sections_.back().endKey = static_cast<std::uint32_t>(keys_.size());

  sorted_.reserve(keys_.size());
  for (std::uint32_t s = 0; s < sections_.size(); ++s) {
    for (std::uint32_t k = sections_[s].firstKey; k < sections_[s].endKey; ++k) {
      const std::string_view name = Slice(keys_[k].nameBegin, keys_[k].nameEnd);
      // An entry such as "=x" cannot be looked up, but it stays in keys_ and so still counts when
      // the place for a new key is chosen.
      if (!name.empty()) sorted_.push_back({s, k, FoldedPrefix(name)});
    }
  }
  // Equal names stay in file order, so the first of duplicate keys is found first.
  std::sort(sorted_.begin(), sorted_.end(), [this](const SortedKey& a, const SortedKey& b) {
    if (a.section != b.section) return a.section < b.section;
    const KeySpan& ka = keys_[a.key];
    const KeySpan& kb = keys_[b.key];
    const std::uint32_t la = ka.nameEnd - ka.nameBegin;
    const std::uint32_t lb = kb.nameEnd - kb.nameBegin;
    // Length and prefix are cheap tests that settle many comparisons without touching the name
    // bytes. FindKey must use this same order, or its binary search breaks.
    if (la != lb) return la < lb;
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    const int tail =
        CompareFoldedTail(Slice(ka.nameBegin, ka.nameEnd), Slice(kb.nameBegin, kb.nameEnd));
    if (tail != 0) return tail < 0;
    return a.key < b.key;
  });
}

const SectionSpan* ParsedProfile::FindSection(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const SectionSpan& section : sections_) {
    if (EqualFolded(Slice(section.nameBegin, section.nameEnd), name)) return &section;
  }
  return nullptr;
}

// The section must be an element of sections_, since its index is computed from its address.
const KeySpan* ParsedProfile::FindKey(const SectionSpan& section, std::string_view name) const {
  if (name.empty()) return nullptr;
  const auto s = static_cast<std::uint32_t>(&section - sections_.data());
  const std::uint64_t prefix = FoldedPrefix(name);
  auto before = [&](const SortedKey& entry) {
    if (entry.section != s) return entry.section < s;
    const KeySpan& key = keys_[entry.key];
    const std::size_t length = key.nameEnd - key.nameBegin;
    if (length != name.size()) return length < name.size();
    if (entry.prefix != prefix) return entry.prefix < prefix;
    return CompareFoldedTail(Slice(key.nameBegin, key.nameEnd), name) < 0;
  };
  // Leaving the file position out of the predicate makes the search stop at the first of several
  // equal names. It may also stop at a larger name or a later section, hence the checks that
  // follow.
  const auto it = std::partition_point(sorted_.begin(), sorted_.end(), before);
  if (it == sorted_.end() || it->section != s) return nullptr;
  const KeySpan& key = keys_[it->key];
  return EqualFolded(Slice(key.nameBegin, key.nameEnd), name) ? &key : nullptr;
}

const KeySpan* ParsedProfile::Find(std::string_view section, std::string_view key) const {
  const SectionSpan* found = FindSection(section);
  return found == nullptr ? nullptr : FindKey(*found, key);
}

// The order matters: cutting at the NUL and trimming come first, so that the quotes are at the
// ends when tested. A lone quote is kept. The view points into bytes_ and must not outlive this
// object.
std::string_view ParsedProfile::ValueOf(const KeySpan& key) const {
  std::string_view value = Slice(key.valueBegin, key.valueEnd);
  if (const std::size_t nul = value.find('\0'); nul != std::string_view::npos) {
    value = value.substr(0, nul);
  }
  value = TrimBlanks(value);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

// A file ending in "k=1\r" needs just the LF; a full CR LF would leave a stray CR in that line.
std::string_view ParsedProfile::LineCompletion() const {
  return !bytes_.empty() && bytes_.back() == '\r' ? std::string_view("\n") : lineEnding_;
}

std::string ParsedProfile::WithValue(std::string_view section, std::string_view key,
                                     std::string_view value) const {
  const std::string_view bytes = bytes_;
  std::string out;
  const SectionSpan* found = FindSection(section);
  if (found != nullptr) {
    if (const KeySpan* entry = FindKey(*found, key)) {
      out.reserve(bytes.size() - (entry->valueEnd - entry->valueBegin) + value.size());
      // Setting k to 7 in a line "k = 5" gives "k =7": the blank after the '=' belongs to the
      // replaced span, the one before it does not.
      out.append(bytes.substr(0, entry->valueBegin));
      out.append(value);
      out.append(bytes.substr(entry->valueEnd));
      return out;
    }
    // Adding after the last entry, or after the header when there is none, leaves trailing
    // comments and blank lines below the new key.
    const std::uint32_t at =
        found->endKey > found->firstKey ? keys_[found->endKey - 1].lineEnd : found->headerLineEnd;
    // Without this, a key added after an unterminated last line would be glued to that line's
    // text.
    const bool completeLine = at == bytes.size() && !endsWithLineBreak_;
    out.reserve(bytes.size() + key.size() + value.size() + 6);
    out.append(bytes.substr(0, at));
    if (completeLine) out.append(LineCompletion());
    out.append(key).append("=").append(value).append(lineEnding_);
    out.append(bytes.substr(at));
    return out;
  }
  out.reserve(bytes.size() + section.size() + key.size() + value.size() + 10);
  out.append(bytes);
  // With no content beyond a byte-order mark there is no line to finish, so the header follows
  // directly.
  if (bytes.size() > contentBegin_ && !endsWithLineBreak_) out.append(LineCompletion());
  out.append("[").append(section).append("]").append(lineEnding_);
  out.append(key).append("=").append(value).append(lineEnding_);
  return out;
}

}  // namespace win::profile_detail
