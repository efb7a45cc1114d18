// Fuzzes the profile file service on real files: any bytes become the question file, then a
// sequence of reads and writes of names taken from the input or from the file itself.
//
// Each read is compared with a plain, line-by-line model of the documented format. Each
// write is checked three ways: its result and the new bytes against the model; without the
// model, that the bytes changed lie within one line of the old file, after its '=', or form a
// pure insertion; and through the service itself, that every other name of the old file
// reads as it did and the written key reads back the value. A refused write must leave the
// file byte for byte and inode for inode as it was, and no write may leave anything else in
// the directory.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "platform/files/profile.h"
#include "platform/files/profile_testing.h"

namespace {

using recallix::fuzz::Shown;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// ---------------------------------------------------------------------------------------
// The model: the file as a list of lines, each classified on its own.

struct ModelEntry {
  std::string name;
  std::size_t valueBegin;  // just past '='
  std::size_t valueEnd;    // before the line ending
  std::size_t lineEnd;     // past the line ending
};

struct ModelSection {
  std::string name;
  std::size_t headerEnd;
  std::vector<ModelEntry> entries;
};

struct Model {
  std::string bytes;
  std::size_t contentBegin = 0;
  std::string lineEnding = "\n";
  std::vector<ModelSection> sections;

  explicit Model(std::string content) : bytes(std::move(content)) {
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) contentBegin = 3;
    bool endingSeen = false;
    std::size_t at = contentBegin;
    while (at < bytes.size()) {
      // A line ends at an LF, a CR LF, or a CR that no LF follows.
      const std::size_t brk = bytes.find_first_of("\r\n", at);
      std::size_t contentEnd = brk == std::string::npos ? bytes.size() : brk;
      std::size_t end = contentEnd;
      if (brk != std::string::npos) {
        end = bytes.compare(brk, 2, "\r\n") == 0 ? brk + 2 : brk + 1;
        if (!endingSeen) lineEnding = bytes.substr(brk, end - brk);
        endingSeen = true;
      }
      const std::string_view line(bytes.data() + at, contentEnd - at);
      const std::string_view body = Trim(line);
      const std::size_t close = body.find(']');
      if (body.empty() || body[0] == ';') {
        // blank or comment
      } else if (body[0] == '[' && close != std::string_view::npos) {
        sections.push_back({std::string(Trim(body.substr(1, close - 1))), end, {}});
      } else if (!sections.empty() && line.find('=') != std::string_view::npos) {
        const std::size_t eq = at + line.find('=');
        sections.back().entries.push_back(
            {std::string(Trim(std::string_view(bytes).substr(at, eq - at))), eq + 1, contentEnd,
             end});
      }
      at = end;
    }
  }

  const ModelSection* FindSection(std::string_view name) const {
    name = Trim(name);
    if (name.empty()) return nullptr;
    for (const ModelSection& s : sections) {
      if (SameName(s.name, name)) return &s;
    }
    return nullptr;
  }
  const ModelEntry* Find(std::string_view section, std::string_view key) const {
    const ModelSection* s = FindSection(section);
    key = Trim(key);
    if (s == nullptr || key.empty()) return nullptr;
    for (const ModelEntry& e : s->entries) {
      if (SameName(e.name, key)) return &e;
    }
    return nullptr;
  }
  // What a reader sees: up to a NUL, trimmed, one pair of matching quotes removed.
  std::optional<std::string> Value(std::string_view section, std::string_view key) const {
    const ModelEntry* e = Find(section, key);
    if (e == nullptr) return std::nullopt;
    return Unquoted(std::string_view(bytes).substr(e->valueBegin, e->valueEnd - e->valueBegin));
  }
  static std::string Unquoted(std::string_view raw) {
    raw = Trim(raw.substr(0, raw.find('\0')));
    if (raw.size() >= 2 && (raw[0] == '"' || raw[0] == '\'') && raw.back() == raw[0]) {
      raw = raw.substr(1, raw.size() - 2);
    }
    return std::string(raw);
  }

  // The content after a write, or nothing when the write must be refused.
  std::optional<std::string> Written(std::string_view section, std::string_view key,
                                     std::string_view value) const {
    section = Trim(section);
    key = Trim(key);
    auto holdsBreak = [](std::string_view s) { return s.find_first_of("\r\n") != s.npos; };
    if (section.empty() || section.find(']') != section.npos || holdsBreak(section) ||
        key.empty() || key[0] == '[' || key[0] == ';' || key.find('=') != key.npos ||
        holdsBreak(key) || holdsBreak(value)) {
      return std::nullopt;
    }
    // A last line without its ending gets one first; a CR at the end of a file of CR LF or LF
    // lines is taken for a cut CR LF and gets the LF alone.
    std::string completion;
    if (bytes.size() > contentBegin && bytes.back() != '\n') {
      completion = bytes.back() != '\r' ? lineEnding : lineEnding == "\r" ? "" : "\n";
    }
    std::string out;
    if (const ModelSection* s = FindSection(section)) {
      if (const ModelEntry* e = Find(section, key)) {
        out = bytes.substr(0, e->valueBegin);
        out.append(value).append(bytes.substr(e->valueEnd));
        return out;
      }
      const std::size_t at = s->entries.empty() ? s->headerEnd : s->entries.back().lineEnd;
      out = bytes.substr(0, at);
      if (at == bytes.size()) out += completion;
      out.append(key).append("=").append(value).append(lineEnding);
      out.append(bytes.substr(at));
      return out;
    }
    out = bytes;
    out += completion;
    out.append("[").append(section).append("]").append(lineEnding);
    out.append(key).append("=").append(value).append(lineEnding);
    return out;
  }

  // Every section and key name of the file, for lookups that hit.
  std::vector<std::pair<std::string, std::string>> Names() const {
    std::vector<std::pair<std::string, std::string>> names;
    for (const ModelSection& s : sections) {
      names.emplace_back(s.name, "");
      for (const ModelEntry& e : s.entries) names.emplace_back(s.name, e.name);
    }
    return names;
  }
};

// ---------------------------------------------------------------------------------------
// The file under test.

struct FileState {
  bool exists = false;
  std::string bytes;
  ino_t inode = 0;
  std::int64_t modified = 0;
};

class Harness {
 public:
  Harness() : file_(scratch_.Path() + "/q.rcq") {
    // Reads of a file just written may then come from the cache, which is safe here: every
    // new content of the file is a new inode (written by a rename), so a stale parse cannot
    // be mistaken for a current one.
    win::profile_detail::SetCacheSettleTimeForTesting(0);
    // The file was made an instant ago by the harness itself.
    win::profile_detail::SetWriteSettleTimeForTesting(0);
  }

  const char* File() const { return file_.c_str(); }

  void Start(std::string_view bytes) { scratch_.Put("q.rcq", bytes); }

  // Changes behind the service's back. The parse it keeps is dropped: a file deleted here may
  // give its inode number to the next one made, with the same size and timestamp tick, which
  // no status check can tell apart. That detection is tested on its own; here the reads and
  // writes that follow matter.
  void Replace(std::string_view bytes) {
    Start(bytes);
    win::profile_detail::SetCacheSettleTimeForTesting(0);
  }
  void Remove() {
    ::unlink(file_.c_str());
    win::profile_detail::SetCacheSettleTimeForTesting(0);
  }

  FileState Current() const {
    FileState state;
    const int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) return state;
    if (fd < 0) recallix::fuzz::Fail("open", file_);
    state.exists = true;
    struct stat st {};
    ::fstat(fd, &st);
    state.inode = st.st_ino;
    state.modified =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) {
      state.bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return state;
  }

  // Nothing but the file, if it exists, may stand in the directory: no temporary file left
  // behind.
  void CheckAlone(bool exists) const {
    std::set<std::string> names;
    if (DIR* d = ::opendir(scratch_.Path().c_str())) {
      while (const dirent* e = ::readdir(d)) names.insert(e->d_name);
      ::closedir(d);
    }
    std::string listing;
    for (const std::string& n : names) listing += n + " ";
    const std::set<std::string> expected =
        exists ? std::set<std::string>{".", "..", "q.rcq"} : std::set<std::string>{".", ".."};
    FUZZ_CHECK(names == expected, "directory holds " + listing);
  }

 private:
  recallix::fuzz::ScratchDirectory scratch_;
  std::string file_;
};

Harness& TheHarness() {
  static Harness harness;
  return harness;
}

std::string Read(const char* section, const char* key, const char* def, win::UINT size,
                 const char* file) {
  std::vector<char> buffer(size + 16, '#');
  const win::UINT n = win::GetPrivateProfileString(section, key, def, buffer.data(), size, file);
  if (size == 0) {
    FUZZ_CHECK(n == 0 && buffer[0] == '#', "size 0 wrote into the buffer");
    return "";
  }
  FUZZ_CHECK(n < size, "count " + std::to_string(n) + " for size " + std::to_string(size));
  FUZZ_CHECK(buffer[n] == '\0', "no NUL after the characters counted");
  for (std::size_t i = n + 1; i < buffer.size(); ++i) {
    FUZZ_CHECK(buffer[i] == '#', "written after the NUL at " + std::to_string(i));
  }
  return std::string(buffer.data(), n);
}

// A whole value, for comparisons: the buffer is large and kept, so it is not walked.
std::string ReadWhole(const char* section, const char* key, const char* file) {
  static std::vector<char> buffer(65536);
  const win::UINT n =
      win::GetPrivateProfileString(section, key,
                                   "\x01"
                                   "absent",
                                   buffer.data(), static_cast<win::UINT>(buffer.size()), file);
  FUZZ_CHECK(n < buffer.size() && buffer[n] == '\0', "no NUL after the characters counted");
  return std::string(buffer.data(), n);
}

std::string CutAtNul(std::string text) { return text.substr(0, text.find('\0')); }

// A name taken from the file, in another case or with blanks around it now and then, or a
// text of the input.
std::string Name(recallix::fuzz::Input& in, bool fromFile, const std::string* known) {
  if (!fromFile || known == nullptr) return CutAtNul(in.Text(48));
  std::string name = CutAtNul(*known);
  const std::uint8_t variant = in.Byte();
  if (variant & 1) {
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  if (variant & 2) name = " \t" + name + "  ";
  return name;
}

std::string ValueText(recallix::fuzz::Input& in) {
  const std::uint8_t kind = in.Byte();
  // Now and then a long value, so that files grow past a few pages.
  if (kind >= 240) return std::string(1 + in.Byte() * 64, static_cast<char>('a' + kind % 26));
  return CutAtNul(in.Text(256));
}

void CheckRead(const Model& model, const std::string& section, const std::string& key,
               recallix::fuzz::Input& in, bool nullSection) {
  const std::uint8_t how = in.Byte();
  const std::string def = how & 1 ? in.Text(16) : "!";
  const bool nullDefault = how & 4;
  const win::UINT size = how & 2 ? in.Byte() % 8 : 1024;
  const std::string got = Read(nullSection ? nullptr : section.c_str(), key.c_str(),
                               nullDefault ? nullptr : def.c_str(), size, TheHarness().File());
  const std::optional<std::string> value = nullSection ? std::nullopt : model.Value(section, key);
  std::string want = value ? *value : nullDefault ? "" : CutAtNul(def);
  want = want.substr(0, size == 0 ? 0 : size - 1);
  FUZZ_CHECK(got == want, "[" + Shown(section) + "] " + Shown(key) + " read \"" + Shown(got) +
                              "\", expected \"" + Shown(want) + "\" in\n" + Shown(model.bytes));
}

std::int16_t ReferenceInt(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = std::min<long long>(magnitude * 10 + (text[i] - '0'), 1'000'000);
  }
  const long long value = negative ? -magnitude : magnitude;
  return static_cast<std::int16_t>(std::clamp<long long>(value, -32768, 32767));
}

void CheckReadInt(const Model& model, const std::string& section, const std::string& key,
                  recallix::fuzz::Input& in) {
  const int def = static_cast<std::int16_t>(in.Byte() | in.Byte() << 8) * (1 + in.Byte() % 3);
  const std::int16_t got =
      win::GetPrivateProfileInt(section.c_str(), key.c_str(), def, TheHarness().File());
  const std::optional<std::string> value = model.Value(section, key);
  const std::int16_t want = value ? ReferenceInt(*value) : static_cast<std::int16_t>(def);
  FUZZ_CHECK(got == want, "[" + Shown(section) + "] " + Shown(key) + " read as " +
                              std::to_string(got) + ", expected " + std::to_string(want));
}

void CheckWrite(const Model& model, const FileState& before, const std::string& section,
                const std::string& key, const std::string& value, bool nullValue) {
  Harness& harness = TheHarness();
  // Every name of the old file, read through the service before the write.
  struct Seen {
    std::string section, key, value;
  };
  std::vector<Seen> seen;
  for (const auto& [fileSection, fileKey] : model.Names()) {
    // A name holding a NUL is passed as far as the NUL.
    const std::string s = CutAtNul(fileSection);
    const std::string k = CutAtNul(fileKey);
    if (SameName(Trim(s), Trim(section)) && SameName(Trim(k), Trim(key))) continue;
    seen.push_back({s, k, ReadWhole(s.c_str(), k.c_str(), harness.File())});
  }

  const win::BOOL result = win::WritePrivateProfileString(
      section.c_str(), key.c_str(), nullValue ? nullptr : value.c_str(), harness.File());
  const FileState after = harness.Current();
  harness.CheckAlone(after.exists);
  // Text in UTF-16 or UTF-32 is never written.
  const bool wide =
      before.exists && win::DetectTextEncoding(before.bytes) != win::TextEncoding::kBytes;
  const std::optional<std::string> expected =
      nullValue || wide ? std::nullopt : model.Written(section, key, value);
  const std::string what = "write [" + Shown(section) + "] " + Shown(key) + "=" + Shown(value);

  if (result == 0) {
    FUZZ_CHECK(!expected, what + " refused; expected\n" + Shown(expected.value_or("")));
    FUZZ_CHECK(after.exists == before.exists && after.bytes == before.bytes &&
                   after.inode == before.inode && after.modified == before.modified,
               what + " refused but the file changed");
    return;
  }
  FUZZ_CHECK(expected, what + " succeeded; expected a refusal");
  FUZZ_CHECK(after.bytes == *expected, what + " gave\n" + Shown(after.bytes) + "\nexpected\n" +
                                           Shown(*expected) + "\nfrom\n" + Shown(before.bytes));
  FUZZ_CHECK(after.exists, what + " succeeded but left no file");
  if (before.exists && after.bytes == before.bytes) {
    FUZZ_CHECK(after.inode == before.inode && after.modified == before.modified,
               what + " changed no byte but replaced the file");
  }

  // Without the model: the bytes before and after the changed line are the old ones, and the
  // old bytes replaced, if any, lie after the '=' of one line.
  const std::string& o = before.bytes;
  const std::string& n = after.bytes;
  std::size_t prefix = 0;
  while (prefix < o.size() && prefix < n.size() && o[prefix] == n[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < o.size() - prefix && suffix < n.size() - prefix &&
         o[o.size() - 1 - suffix] == n[n.size() - 1 - suffix]) {
    ++suffix;
  }
  const std::string_view replaced(o.data() + prefix, o.size() - prefix - suffix);
  if (!replaced.empty()) {
    FUZZ_CHECK(replaced.find_first_of("\r\n") == std::string_view::npos,
               what + " replaced more than one line");
    const std::size_t lineStart = o.find_last_of("\r\n", prefix == 0 ? 0 : prefix - 1);
    const std::size_t from = lineStart == std::string::npos || prefix == 0 ? 0 : lineStart + 1;
    FUZZ_CHECK(o.find('=', from) < prefix, what + " changed bytes before the '=' of a line");
  }

  // Through the service: the key reads back the value, every other name as it did.
  FUZZ_CHECK(ReadWhole(section.c_str(), key.c_str(), harness.File()) == Model::Unquoted(value),
             what + " does not read back");
  for (const Seen& s : seen) {
    FUZZ_CHECK(ReadWhole(s.section.c_str(), s.key.c_str(), harness.File()) == s.value,
               what + " changed [" + Shown(s.section) + "] " + Shown(s.key));
  }
}

// Several keys in one edit: the same bytes as the single writes one after another, or a
// refusal with its cause and the file untouched. The edit sees the content as the model does,
// and the version it reports is the file's version afterwards.
void CheckEdit(const FileState& before, const std::string& section, recallix::fuzz::Input& in,
               const std::vector<std::pair<std::string, std::string>>& names) {
  Harness& harness = TheHarness();
  const std::uint8_t how = in.Byte();
  win::ProfileEditOptions options;
  options.mayCreate = (how & 0x20) != 0;
  options.requireSection = (how & 0x40) != 0;
  std::vector<win::ProfileKeyValue> keys;
  for (int i = 0, count = 1 + how % 4; i < count; ++i) {
    const auto* known = names.empty() ? nullptr : &names[in.Byte() % names.size()];
    const bool fromFile = (how & 0x10) && known != nullptr && !known->second.empty();
    std::string key = Name(in, fromFile, known ? &known->second : nullptr);
    keys.push_back({std::move(key), ValueText(in)});
  }

  const Model model(before.bytes);
  std::optional<std::string> expected = before.bytes;
  win::ProfileWriteError cause = win::ProfileWriteError::kNone;
  for (const auto& kv : keys) {
    if (expected) expected = Model(*expected).Written(section, kv.key, kv.value);
  }
  const bool validSection = Model("").Written(section, "k", "v").has_value();
  if (!validSection) {
    cause = win::ProfileWriteError::kRefused;
  } else if (!before.exists && !options.mayCreate) {
    cause = win::ProfileWriteError::kMissing;
  } else if (before.exists && win::DetectTextEncoding(before.bytes) != win::TextEncoding::kBytes) {
    cause = win::ProfileWriteError::kNotAProfile;
  } else if (options.requireSection && (!before.exists || model.FindSection(section) == nullptr)) {
    cause = win::ProfileWriteError::kNotAProfile;
  } else if (!expected) {
    cause = win::ProfileWriteError::kRefused;
  }

  int calls = 0;
  const win::ProfileEdit edit = [&](const win::ProfileContent& content) {
    ++calls;
    FUZZ_CHECK(content.HasSection(section) == (model.FindSection(section) != nullptr),
               "the edit saw another section");
    for (const auto& kv : keys) {
      FUZZ_CHECK(content.Value(section, CutAtNul(kv.key)) == model.Value(section, kv.key),
                 "the edit saw another value of " + Shown(kv.key));
    }
    return keys;
  };
  win::ProfileVersion written;
  const win::BOOL result =
      win::EditPrivateProfileSection(section.c_str(), harness.File(),
                                     win::GetProfilePlace(harness.File()), edit, options, &written);
  const FileState after = harness.Current();
  harness.CheckAlone(after.exists);
  const std::string what = "edit of [" + Shown(section) + "] with " + std::to_string(keys.size());
  if (cause != win::ProfileWriteError::kNone) {
    FUZZ_CHECK(result == 0 && win::GetLastProfileWriteError() == cause,
               what + " not refused for its cause");
    FUZZ_CHECK(after.exists == before.exists && after.bytes == before.bytes &&
                   after.inode == before.inode && after.modified == before.modified,
               what + " refused but the file changed");
    return;
  }
  FUZZ_CHECK(result == 1 && calls == 1, what + " failed or ran the edit more than once");
  FUZZ_CHECK(after.exists && after.bytes == *expected,
             what + " gave\n" + Shown(after.bytes) + "\nexpected\n" + Shown(*expected));
  FUZZ_CHECK(win::GetProfileVersion(harness.File()) == written,
             what + " reported another version than the file's");
}

}  // namespace

// Input: the file's bytes as a text, then operations. Each operation is a byte (the kind, and
// whether its names come from the file) followed by its names, values and sizes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  recallix::fuzz::Input in(data, size);
  Harness& harness = TheHarness();
  harness.Start(in.Text(1 << 20));
  for (int op = 0; op < 24 && !in.Empty(); ++op) {
    const FileState before = harness.Current();
    const Model model(before.bytes);
    const auto names = model.Names();
    const std::uint8_t code = in.Byte();
    // Between calls an editor may save another content, or the file may be deleted; a write
    // then starts from what is there, or makes the file anew.
    if (code == 0xE0) {
      harness.Replace(in.Text(4096));
      continue;
    }
    if (code == 0xE1) {
      harness.Remove();
      continue;
    }
    const auto* known = names.empty() ? nullptr : &names[in.Byte() % names.size()];
    const std::string section = Name(in, code & 4, known ? &known->first : nullptr);
    const std::string key =
        Name(in, (code & 8) && known && !known->second.empty(), known ? &known->second : nullptr);
    switch (code & 3) {
      case 0:
        CheckRead(model, section, key, in, (code >> 4) == 15);
        break;
      case 1:
        CheckReadInt(model, section, key, in);
        break;
      case 3:
        if (code & 0x10) {
          CheckEdit(before, section, in, names);
          break;
        }
        [[fallthrough]];
      default:
        CheckWrite(model, before, section, key, ValueText(in), (code >> 4) == 15);
        break;
    }
  }
  return 0;
}
