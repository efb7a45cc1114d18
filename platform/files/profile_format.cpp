#include "platform/files/profile_format.h"

#include <algorithm>
#include <cstring>

#include "platform/files/profile.h"

namespace win::profile_detail {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

unsigned char Fold(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

std::uint64_t FoldedPrefix(std::string_view name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix = (prefix << 8) | (i < name.size() ? Fold(name[i]) : 0u);
  }
  return prefix;
}

// Orders two names of equal length and equal folded prefix by the rest of their bytes.
int CompareFoldedTail(std::string_view a, std::string_view b) {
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
  const std::int32_t value = negative ? -magnitude : std::min<std::int32_t>(magnitude, 32767);
  return static_cast<INT16>(value);
}

bool IsWritableSectionName(std::string_view name) {
  return !name.empty() && name.find(']') == std::string_view::npos && !HoldsLineBreak(name);
}

bool IsWritableKeyName(std::string_view name) {
  return !name.empty() && name.front() != '[' && name.front() != ';' &&
         name.find('=') == std::string_view::npos && !HoldsLineBreak(name);
}

bool IsWritableValue(std::string_view value) { return !HoldsLineBreak(value); }

ParsedProfile::ParsedProfile(std::string bytes) : bytes_(std::move(bytes)) { Index(); }

std::string_view ParsedProfile::Slice(std::uint32_t begin, std::uint32_t end) const {
  return std::string_view(bytes_).substr(begin, end - begin);
}

void ParsedProfile::Index() {
  const char* const data = bytes_.data();
  const std::size_t size = bytes_.size();
  if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) contentBegin_ = 3;

  auto trimmed = [data](std::size_t begin, std::size_t end, std::uint32_t& outBegin,
                        std::uint32_t& outEnd) {
    while (begin < end && IsBlank(data[begin])) ++begin;
    while (end > begin && IsBlank(data[end - 1])) --end;
    outBegin = static_cast<std::uint32_t>(begin);
    outEnd = static_cast<std::uint32_t>(end);
  };

  // The next LF and the next CR at or after the current line, each searched again only once
  // passed, so that a file of LF lines (no CR) or of lone CRs costs one pass for each.
  auto next = [data, size](char c, std::size_t from) {
    const void* found = std::memchr(data + from, c, size - from);
    return found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data)
                            : size;
  };
  std::size_t nextLf = next('\n', contentBegin_);
  std::size_t nextCr = next('\r', contentBegin_);
  bool endingSeen = false;
  std::size_t lineStart = contentBegin_;
  while (lineStart < size) {
    if (nextLf < lineStart) nextLf = next('\n', lineStart);
    if (nextCr < lineStart) nextCr = next('\r', lineStart);
    // A line ends at an LF (a CR right before it belongs to the ending) or at a CR that no
    // LF follows, as old Mac editors wrote them. A CR that ends the file ends its line.
    std::size_t contentEnd = nextLf;
    std::size_t lineEnd = nextLf < size ? nextLf + 1 : size;
    if (nextCr < nextLf) {
      contentEnd = nextCr;
      if (!(nextCr + 1 == nextLf && nextLf < size)) lineEnd = nextCr + 1;
    }
    if (!endingSeen && lineEnd > contentEnd) {
      endingSeen = true;
      const std::size_t length = lineEnd - contentEnd;
      lineEnding_ = length == 2 ? "\r\n" : data[contentEnd] == '\r' ? "\r" : "\n";
    }
    std::size_t p = lineStart;
    while (p < contentEnd && IsBlank(data[p])) ++p;
    if (p < contentEnd && data[p] != ';') {
      const void* close =
          data[p] == '[' ? std::memchr(data + p + 1, ']', contentEnd - p - 1) : nullptr;
      if (close != nullptr) {
        if (!sections_.empty()) sections_.back().endKey = static_cast<std::uint32_t>(keys_.size());
        SectionSpan section{};
        trimmed(p + 1, static_cast<const char*>(close) - data, section.nameBegin, section.nameEnd);
        section.headerLineEnd = static_cast<std::uint32_t>(lineEnd);
        section.firstKey = section.endKey = static_cast<std::uint32_t>(keys_.size());
        sections_.push_back(section);
      } else if (!sections_.empty()) {
        if (const void* eq = std::memchr(data + p, '=', contentEnd - p)) {
          const std::size_t eqAt = static_cast<const char*>(eq) - data;
          KeySpan key{};
          trimmed(p, eqAt, key.nameBegin, key.nameEnd);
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
  const auto it = std::partition_point(sorted_.begin(), sorted_.end(), before);
  if (it == sorted_.end() || it->section != s) return nullptr;
  const KeySpan& key = keys_[it->key];
  return EqualFolded(Slice(key.nameBegin, key.nameEnd), name) ? &key : nullptr;
}

const KeySpan* ParsedProfile::Find(std::string_view section, std::string_view key) const {
  const SectionSpan* found = FindSection(section);
  return found == nullptr ? nullptr : FindKey(*found, key);
}

std::string_view ParsedProfile::ValueOf(const KeySpan& key) const {
  return ReadValue(Slice(key.valueBegin, key.valueEnd));
}

std::string_view ReadValue(std::string_view value) {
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

std::string_view ParsedProfile::LineCompletion() const {
  if (bytes_.size() <= contentBegin_ || bytes_.back() == '\n') return {};
  // A CR that ends a CR LF file is taken for a CR LF cut after its CR and completed; in a
  // file of lone CRs it is a whole ending already.
  if (bytes_.back() == '\r') return lineEnding_ == "\r" ? std::string_view() : "\n";
  return lineEnding_;
}

std::string ParsedProfile::WithValue(std::string_view section, std::string_view key,
                                     std::string_view value) const {
  const Assignment one{key, value};
  return WithValues(section, {&one, 1});
}

// What a write does to the file's lines: values of keys the section holds, replaced where
// they stand (in the order of the file), and keys it lacks, added. A key set twice takes its
// last value, where its first setting would have put it.
struct ParsedProfile::Changes {
  struct Replacement {
    const KeySpan* entry;
    std::string_view value;
    bool remove = false;
  };
  std::vector<Replacement> replaced;
  std::vector<ParsedProfile::Assignment> added;

  std::size_t Growth() const {
    std::size_t growth = 0;
    for (const Replacement& r : replaced) growth += r.value.size();
    for (const ParsedProfile::Assignment& a : added) growth += a.key.size() + a.value.size() + 3;
    return growth;
  }
};

std::string ParsedProfile::WithValues(std::string_view section,
                                      std::span<const Assignment> assignments) const {
  const SectionSpan* found = FindSection(section);
  const Changes changes = SortedChanges(found, assignments);
  std::string out;
  out.reserve(bytes_.size() + changes.Growth() + section.size() + 8);
  const std::size_t copied = AppendWithReplacedValues(changes, out);
  if (changes.added.empty()) {
    out.append(std::string_view(bytes_).substr(copied));
    return out;
  }
  AppendWithAddedKeys(section, found, changes, copied, out);
  return out;
}

ParsedProfile::Changes ParsedProfile::SortedChanges(const SectionSpan* found,
                                                    std::span<const Assignment> assignments) const {
  Changes changes;
  for (const Assignment& a : assignments) {
    if (const KeySpan* entry = found != nullptr ? FindKey(*found, a.key) : nullptr) {
      auto same = std::find_if(changes.replaced.begin(), changes.replaced.end(),
                               [entry](const Changes::Replacement& r) { return r.entry == entry; });
      if (same != changes.replaced.end()) {
        same->value = a.value;
        same->remove = a.remove;
      } else {
        changes.replaced.push_back({entry, a.value, a.remove});
      }
    } else {
      auto same = std::find_if(changes.added.begin(), changes.added.end(),
                               [&a](const Assignment& b) { return EqualFolded(b.key, a.key); });
      if (same != changes.added.end() && a.remove) {
        changes.added.erase(same);
      } else if (same != changes.added.end()) {
        same->value = a.value;
      } else if (!a.remove) {
        changes.added.push_back(a);
      }
    }
  }
  std::sort(changes.replaced.begin(), changes.replaced.end(),
            [](const Changes::Replacement& x, const Changes::Replacement& y) {
              return x.entry->valueBegin < y.entry->valueBegin;
            });
  return changes;
}

// The bytes up to the last value replaced, with the new values; returns how far it copied.
std::size_t ParsedProfile::AppendWithReplacedValues(const Changes& changes,
                                                    std::string& out) const {
  const std::string_view bytes = bytes_;
  std::size_t copied = 0;
  for (const Changes::Replacement& r : changes.replaced) {
    if (r.remove) {
      // The whole line: from just past the line before it to just past its own ending.
      std::size_t begin = r.entry->nameBegin;
      while (begin > contentBegin_ && bytes[begin - 1] != '\n' && bytes[begin - 1] != '\r') --begin;
      out.append(bytes.substr(copied, begin - copied));
      copied = r.entry->lineEnd;
      continue;
    }
    out.append(bytes.substr(copied, r.entry->valueBegin - copied));
    out.append(r.value);
    copied = r.entry->valueEnd;
  }
  return copied;
}

// New entries follow the last entry of the section (every replaced one lies before that
// point), or a new section at the end holds them; the rest of the file follows unchanged.
void ParsedProfile::AppendWithAddedKeys(std::string_view section, const SectionSpan* found,
                                        const Changes& changes, std::size_t copied,
                                        std::string& out) const {
  const std::string_view bytes = bytes_;
  std::size_t at = bytes.size();
  if (found != nullptr) {
    at = found->endKey > found->firstKey ? keys_[found->endKey - 1].lineEnd : found->headerLineEnd;
  }
  out.append(bytes.substr(copied, at - copied));
  if (at == bytes.size()) out.append(LineCompletion());
  if (found == nullptr) out.append("[").append(section).append("]").append(lineEnding_);
  for (const Assignment& a : changes.added) {
    out.append(a.key).append("=").append(a.value).append(lineEnding_);
  }
  out.append(bytes.substr(at));
}

}  // namespace win::profile_detail

namespace win {

namespace {

// How often the first bytes of `head` look like ASCII characters in a code unit of `width`
// bytes whose other bytes are NUL, the character's byte at `at` (0 or width - 1); how many
// of those characters are line breaks is told in *breaks.
std::size_t AsciiUnits(std::string_view head, std::size_t width, std::size_t at,
                       std::size_t* breaks) {
  std::size_t units = 0;
  *breaks = 0;
  for (std::size_t i = 0; i + width <= head.size(); i += width) {
    const auto c = static_cast<unsigned char>(head[i + at]);
    if (c < 0x09 || c > 0x7E) continue;
    bool others = true;
    for (std::size_t k = 0; k < width && others; ++k) others = k == at || head[i + k] == '\0';
    if (!others) continue;
    ++units;
    if (c == '\n' || c == '\r') ++*breaks;
  }
  return units;
}

}  // namespace

TextEncoding DetectTextEncoding(std::string_view head) {
  using namespace std::string_view_literals;
  // A mark decides; FF FE 00 00 is read as UTF-32, as every program reads it.
  if (head.starts_with("\xFF\xFE\0\0"sv)) return TextEncoding::kUtf32LittleEndian;
  if (head.starts_with("\0\0\xFE\xFF"sv)) return TextEncoding::kUtf32BigEndian;
  if (head.starts_with("\xFF\xFE"sv)) return TextEncoding::kUtf16LittleEndian;
  if (head.starts_with("\xFE\xFF"sv)) return TextEncoding::kUtf16BigEndian;
  head = head.substr(0, 4096);
  if (head.starts_with("\xEF\xBB\xBF"sv) || head.find('\0') == std::string_view::npos)
    return TextEncoding::kBytes;
  // Without a mark: ASCII characters (blanks, digits, '=', '[', line breaks; every question
  // file has them) in code units of one width and byte order, more of them than of the
  // opposite order (a CJK character like U+4E00 looks like one of those), and a line break
  // among them or enough of them that chance is out of the question.
  const struct {
    std::size_t width;
    TextEncoding little, big;
  } kinds[] = {{4, TextEncoding::kUtf32LittleEndian, TextEncoding::kUtf32BigEndian},
               {2, TextEncoding::kUtf16LittleEndian, TextEncoding::kUtf16BigEndian}};
  for (const auto& kind : kinds) {
    std::size_t littleBreaks = 0, bigBreaks = 0;
    const std::size_t little = AsciiUnits(head, kind.width, 0, &littleBreaks);
    const std::size_t big = AsciiUnits(head, kind.width, kind.width - 1, &bigBreaks);
    auto convincing = [](std::size_t units, std::size_t breaks, std::size_t other) {
      return units >= 4 && units >= 2 * other && (breaks > 0 || units >= 16);
    };
    if (convincing(little, littleBreaks, big)) return kind.little;
    if (convincing(big, bigBreaks, little)) return kind.big;
  }
  return TextEncoding::kBytes;
}

}  // namespace win
