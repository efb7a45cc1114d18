#include "check/check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "platform/files/drilltext.h"
#include "platform/files/profile.h"
#include "platform/files/profile_listing.h"
#include "platform/windows/user.h"
#include "questionfile/format.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "questionfile/settings.h"
#include "questionfile/validation.h"
#include "util/terminaltext.h"

#ifndef RECALLIX_VERSION
#define RECALLIX_VERSION "unknown"
#endif

namespace recallix::check {

namespace {

using win::ProfileLine;
using win::ProfileLineKind;

constexpr std::size_t kEntryBytes = kEntryTextSize - 1;
constexpr int kLargestEntry = 999;  // Every key of up to three digits; the drill stops at 998.

constexpr std::array<const char*, 9> kSettingKeys = {
    kNoPriorityKey, kUseListKey,           kUseRangeKey,        kLowRangeKey,    kHighRangeKey,
    kFrequencyKey,  kLastQuestionAddedKey, kMaximumQuestionKey, kPriorityListKey};

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The entry a key names when the drill looks it up: 1 to 999 in plain digits, else 0.
int EntryNumberOf(std::string_view key) {
  if (key.empty() || key.size() > 3 || key.front() == '0') return 0;
  int n = 0;
  for (char c : key) {
    if (!IsDigit(c)) return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool LooksLikeEntry(std::string_view key) {
  if (!key.empty() && (key.front() == '+' || key.front() == '-')) key.remove_prefix(1);
  return !key.empty() && IsDigit(key.front());
}

bool IsPlainInteger(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Where the first byte stands that is not part of a valid UTF-8 sequence, or npos. With
// `cutAtEnd` a sequence cut off by the end is fine: the drill drops it rather than show it.
std::size_t FirstNonUtf8(std::string_view text, bool cutAtEnd) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = win::Utf8SequenceLength(text.substr(i));
    if (length == 0) {
      return cutAtEnd && win::IsCutUtf8Sequence(text.substr(i)) ? std::string_view::npos : i;
    }
    i += length;
  }
  return std::string_view::npos;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A message the drill showed while it loaded the copy.
struct Shown {
  std::string caption;
  std::string text;
  unsigned style = 0;
};

bool Is(const Shown& shown, const win::Message& message) {
  return shown.caption == message.caption && shown.text == message.text;
}

// What a message of the load says about the file, and the key it is about.
struct Verdict {
  const win::Message* message;
  const char* key;  // Null: the file as a whole.
  Severity severity;
};

const Verdict kVerdicts[] = {
    {&kMaximumQuestionError, kMaximumQuestionKey, Severity::kError},
    {&kMaximumQuestionTooLarge, kMaximumQuestionKey, Severity::kError},
    {&kLastQuestionAddedError, kLastQuestionAddedKey, Severity::kError},
    {&kLowRangeError, kLowRangeKey, Severity::kError},
    {&kHighRangeError, kHighRangeKey, Severity::kError},
    {&kFrequencyError, kFrequencyKey, Severity::kError},
    {&kRangeOrderError, kLowRangeKey, Severity::kError},
    {&kRangeAboveMaximumError, kHighRangeKey, Severity::kError},
    {&kEmptyPriorityList, kUseListKey, Severity::kError},
    {&kRangeIsWholeList, kUseRangeKey, Severity::kError},
    {&kEmptyRange, kUseRangeKey, Severity::kError},
    {&kNothingOutsideRange, kUseRangeKey, Severity::kError},
    // The two repairs: the drill rewrites PriorityList as it opens the file.
    {&kNoEnabledQuestions, kPriorityListKey, Severity::kWarning},
    {&kFullPriorityList, kPriorityListKey, Severity::kWarning},
    {&kFileTooLarge, nullptr, Severity::kError},
    {&kCannotWriteFile, nullptr, Severity::kError},
};

// Messages that add nothing to a finding: the first-time notice (a file without settings is
// fine), the notice that follows a repair, and the summary that follows the errors.
const win::Message* const kSilent[] = {&kFileInitialization, &kStatusStringReset,
                                       &kInitializationDataError};

// A directory of our own for the copy, whose path fits the open file's name.
std::optional<std::string> MakePrivateDirectory() {
  std::vector<std::string> bases;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') bases.push_back(tmp);
  bases.emplace_back("/tmp");
  for (const std::string& base : bases) {
    std::string pattern = base + "/recallix-check-XXXXXX";
    if (pattern.size() + sizeof "/copy.rcq" > kFileNameSize) continue;
    if (::mkdtemp(pattern.data()) != nullptr) return pattern;
  }
  return std::nullopt;
}

bool WriteNewFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::close(fd) == 0 && ok;
}

// Runs the drill's own load, from the program's start-up state, on a private copy of `bytes`:
// whatever it writes (the first-time settings, a repaired status string) goes to the copy.
// False when no copy could be made.
bool LoadCopy(std::string_view bytes, std::vector<Shown>& shown) {
  const std::optional<std::string> directory = MakePrivateDirectory();
  if (!directory) return false;
  const std::string copy = *directory + "/copy.rcq";
  // Nobody else knows the copy, so its writes need not wait for it to settle.
  const bool made = WriteNewFile(copy, bytes) && win::AdoptProfileFile(copy.c_str());
  if (made) {
    OpenFile() = {};
    std::memcpy(OpenFile().QuestionFileName, copy.c_str(), copy.size() + 1);
    OpenFile().FileUsable = 1;
    win::MessageSink previous = win::SetMessageSink([&shown](const win::Message& message) {
      shown.push_back({message.caption, message.text, message.style});
      return win::IDOK;
    });
    LoadPrioritySettings();
    win::SetMessageSink(std::move(previous));
  }
  ::unlink(copy.c_str());
  ::rmdir(directory->c_str());
  return made;
}

class Checker {
 public:
  explicit Checker(const char* fileName) : fileName_(fileName) {}

  std::vector<Finding> Run() {
    if (!Readable()) return std::move(findings_);
    IndexLines();
    if (section_ == nullptr) {
      Add(Severity::kError, 0,
          "no [RECALLIX] section: the drill finds neither questions nor MaximumQuestion");
    } else {
      RunTheLoad();
    }
    CheckLines();
    if (section_ != nullptr) {
      CheckSettings();
      CheckEntries();
    }
    std::stable_sort(findings_.begin(), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return std::move(findings_);
  }

 private:
  void Add(Severity severity, std::uint32_t line, std::string text) {
    findings_.push_back({severity, line, std::move(text)});
  }

  bool Readable() {
    listing_ = win::ListProfile(fileName_);
    switch (listing_.state) {
      case win::ProfileFileState::kMissing:
        Add(Severity::kError, 0, "cannot open the file: " + std::string(std::strerror(ENOENT)));
        return false;
      case win::ProfileFileState::kNotAFile:
        Add(Severity::kError, 0, "cannot open the file: it is not a regular file");
        return false;
      case win::ProfileFileState::kTooLarge:
        Add(Severity::kError, 0, kFileTooLarge.text);
        return false;
      case win::ProfileFileState::kFile:
        break;
    }
    if (listing_.error != 0) {
      Add(Severity::kError, 0,
          "cannot read the file: " + std::string(std::strerror(listing_.error)));
      return false;
    }
    // The drill opens such a file all the same, in memory only.
    if (!win::IsProfileFileWritable(fileName_)) {
      Add(Severity::kWarning, 0,
          "the file cannot be written: the drill keeps neither the priority list nor the "
          "disabled questions");
    }
    return true;
  }

  void IndexLines() {
    const std::string recallix = Folded(kSection);
    for (const ProfileLine& line : listing_.lines) {
      if (line.kind == ProfileLineKind::kSection && line.read && Folded(line.section) == recallix) {
        section_ = &line;
      }
    }
    if (section_ == nullptr) return;
    for (const ProfileLine& line : listing_.lines) {
      if (line.kind != ProfileLineKind::kEntry || !line.read ||
          line.sectionLine != section_->number) {
        continue;
      }
      keys_.emplace(Folded(line.key), &line);
      if (const int n = EntryNumberOf(line.key); n != 0) entries_[n] = &line;
    }
  }

  const ProfileLine* KeyLine(const char* key) const {
    const auto found = keys_.find(Folded(key));
    return found == keys_.end() ? nullptr : found->second;
  }

  // Whether the drill takes the file for one without settings and writes its defaults; read
  // from the listing, which holds the file as it was read once.
  bool FirstTime() const {
    const ProfileLine* noPriority = KeyLine(kNoPriorityKey);
    return noPriority == nullptr || win::ProfileLineInt(*noPriority) == 2;
  }

  void RunTheLoad() {
    std::vector<Shown> shown;
    if (!LoadCopy(listing_.bytes, shown)) {
      Add(Severity::kError, 0,
          "cannot check the settings: no private copy of the file could be made in the "
          "temporary directory");
      return;
    }
    const bool firstTime = FirstTime();
    bool maximumFailed = false;
    bool anyError = false;
    const Shown* summary = nullptr;
    for (const Shown& message : shown) {
      const Verdict* verdict = nullptr;
      for (const Verdict& v : kVerdicts) {
        if (Is(message, *v.message)) verdict = &v;
      }
      if (verdict == nullptr) {
        const bool silent = std::any_of(std::begin(kSilent), std::end(kSilent),
                                        [&](const win::Message* m) { return Is(message, *m); });
        if (silent) {
          if (Is(message, kInitializationDataError)) summary = &message;
          continue;
        }
        // A message this checker does not know yet: its style tells what it means.
        if (message.style == win::MB_ICONSTOP || message.style == win::MB_ICONEXCLAMATION) {
          const Severity severity =
              message.style == win::MB_ICONSTOP ? Severity::kError : Severity::kWarning;
          anyError = anyError || severity == Severity::kError;
          Add(severity, section_->number, message.text);
        }
        continue;
      }
      const bool aboutMaximum =
          verdict->key != nullptr && std::string_view(verdict->key) == kMaximumQuestionKey;
      if (aboutMaximum) maximumFailed = true;
      // With no usable MaximumQuestion the scan sees no question at all; that repair is its
      // consequence, not a finding of its own.
      if (maximumFailed && verdict->message == &kNoEnabledQuestions) continue;
      anyError = anyError || verdict->severity == Severity::kError;
      if (verdict->key == nullptr) {
        Add(verdict->severity, section_->number, message.text);
        continue;
      }
      const ProfileLine* line = KeyLine(verdict->key);
      std::string text = message.text;
      if (line != nullptr) {
        text += " (" + line->key + "=" + line->value + ")";
      } else if (firstTime && !aboutMaximum) {
        text += std::string(" (") + verdict->key + "=" + DefaultOf(verdict->key) +
                ", the default the drill writes at the first open)";
      } else {
        text += std::string(" (") + verdict->key + " is absent)";
      }
      Add(verdict->severity, line != nullptr ? line->number : section_->number, std::move(text));
    }
    if (!anyError && summary != nullptr) Add(Severity::kError, section_->number, summary->text);
  }

  static std::string DefaultOf(const char* key) {
    for (const SettingField& f : kSettingFields) {
      if (std::string_view(f.key) == key) return std::to_string(DefaultPrioritySettings.*f.field);
    }
    return "0...";  // PriorityList: every position "0".
  }

  // Lines the drill never reads: outside the section, a second section of the same name, a
  // key written twice, a line without '='.
  void CheckLines() {
    std::map<std::string, std::uint32_t> firstOfKey;
    std::map<std::string, std::uint32_t> firstOfSection;
    for (const ProfileLine& line : listing_.lines) {
      switch (line.kind) {
        case ProfileLineKind::kSection: {
          const std::string name = Folded(line.section);
          firstOfSection.emplace(name, line.number);
          if (line.read && &line == section_) break;
          if (name == Folded(kSection)) {
            Add(Severity::kWarning, line.number,
                "a second [RECALLIX] section (the first is at line " +
                    std::to_string(firstOfSection[name]) + ") is never read");
          } else {
            Add(Severity::kWarning, line.number,
                "section [" + line.section + "] is never read: the drill reads [RECALLIX] only");
          }
          break;
        }
        case ProfileLineKind::kEntry: {
          if (section_ == nullptr || line.sectionLine != section_->number) break;
          const auto [first, isFirst] = firstOfKey.emplace(Folded(line.key), line.number);
          if (!isFirst) {
            Add(Severity::kWarning, line.number,
                "key " + Quoted(line.key) + " is written twice (first at line " +
                    std::to_string(first->second) + "): this line is never read");
          }
          break;
        }
        case ProfileLineKind::kIgnored:
          if (line.sectionLine == 0) {
            Add(Severity::kWarning, line.number,
                "line outside the [RECALLIX] section is never read");
          } else if (section_ != nullptr && line.sectionLine == section_->number) {
            Add(Severity::kWarning, line.number, "line without \"=\" is never read");
          }
          break;
      }
    }
  }

  void CheckSettings() {
    for (const char* key : kSettingKeys) {
      const ProfileLine* line = KeyLine(key);
      if (line == nullptr || std::string_view(key) == kPriorityListKey) continue;
      if (!IsPlainInteger(line->value)) {
        const int read = win::ProfileLineInt(*line);
        Add(Severity::kWarning, line->number,
            line->key + "=" + line->value + " is not a whole number: the drill reads " +
                std::to_string(read));
      }
    }
    if (FirstTime()) {
      // The drill takes such a file for a new one and writes its defaults over the rest.
      const ProfileLine* noPriority = KeyLine(kNoPriorityKey);
      const ProfileLine* other = nullptr;
      for (const char* key : kSettingKeys) {
        const std::string_view name = key;
        if (name == kNoPriorityKey || name == kMaximumQuestionKey) continue;
        const ProfileLine* line = KeyLine(key);
        if (line != nullptr && (other == nullptr || line->number < other->number)) other = line;
      }
      if (other != nullptr) {
        Add(Severity::kWarning, noPriority != nullptr ? noPriority->number : other->number,
            std::string(noPriority != nullptr ? "NoPriority is 2" : "NoPriority is absent") +
                ": the drill's next open replaces the other settings and PriorityList with its "
                "defaults");
      }
    }
    for (const auto& [folded, line] : keys_) {
      const std::string& name = folded;  // clang 14 cannot capture a structured binding.
      const bool setting = std::any_of(kSettingKeys.begin(), kSettingKeys.end(),
                                       [&](const char* key) { return Folded(key) == name; });
      if (setting || EntryNumberOf(line->key) != 0) continue;
      if (LooksLikeEntry(line->key)) {
        Add(Severity::kWarning, line->number,
            "key " + Quoted(line->key) +
                " is no entry the drill looks up: entries are numbered 1 to 998, without "
                "leading zeros");
      } else {
        Add(Severity::kWarning, line->number,
            "key " + Quoted(line->key) + " is never read: it is neither an entry nor a setting");
      }
    }
  }

  static bool Usable(const ProfileLine* entry) {
    return entry != nullptr && !IsMissingEntry(entry->value);
  }

  void CheckEntries() {
    const int maximum = OpenFile().MaximumQuestion;
    const bool maximumValid =
        maximum >= 1 && maximum <= kLargestMaximumQuestion && maximum % 2 == 1;
    for (int n = 1; n <= kLargestEntry; ++n) {
      const ProfileLine* entry = entries_[n];
      if (entry == nullptr) continue;
      const std::string name = "entry " + std::to_string(n);
      const std::string_view value = entry->value;
      if (IsMissingEntry(value)) {
        Add(Severity::kWarning, entry->number,
            name + " begins with \"!\": the drill treats it as missing");
      }
      if (value.size() > kEntryBytes) {
        Add(Severity::kWarning, entry->number,
            name + " has " + std::to_string(value.size()) +
                " bytes: the drill reads only the first 1023");
      }
      const std::string_view shown = value.substr(0, kEntryBytes);
      if (const std::size_t at = FirstNonUtf8(shown, value.size() >= kEntryBytes);
          at != std::string_view::npos) {
        Add(Severity::kWarning, entry->number,
            name + " holds bytes that are not UTF-8 (from byte " + std::to_string(at + 1) +
                "): they are shown as Windows-1252");
      }
      if (!maximumValid) continue;
      if (n > maximum + 1) {
        Add(Severity::kWarning, entry->number,
            name + " lies above MaximumQuestion " + std::to_string(maximum) +
                ": it is never asked");
      } else if (n % 2 == 1 && Usable(entry) && !Usable(entries_[n + 1])) {
        Add(Severity::kWarning, entry->number,
            "question " + std::to_string(n) + " has no answer (entry " + std::to_string(n + 1) +
                " is missing)");
      } else if (n % 2 == 0 && Usable(entry) && !Usable(entries_[n - 1])) {
        Add(Severity::kWarning, entry->number,
            "answer " + std::to_string(n) + " has no question (entry " + std::to_string(n - 1) +
                " is missing)");
      }
    }
    if (maximumValid) ReportAbsentQuestions(maximum);
    // A file without settings gets a new PriorityList at its first open.
    if (!FirstTime()) CheckPriorityList(maximumValid ? maximum : 0);
  }

  // Questions below MaximumQuestion that the file lacks, in runs, at the line of the maximum.
  void ReportAbsentQuestions(int maximum) {
    const ProfileLine* line = KeyLine(kMaximumQuestionKey);
    const std::uint32_t at = line != nullptr ? line->number : section_->number;
    const std::string of = " (MaximumQuestion is " + std::to_string(maximum) + ")";
    for (int n = 1; n <= maximum; n += 2) {
      if (entries_[n] != nullptr) continue;
      int last = n;
      while (last + 2 <= maximum && entries_[last + 2] == nullptr) last += 2;
      if (last == n) {
        Add(Severity::kWarning, at, "question " + std::to_string(n) + " is absent" + of);
      } else {
        Add(Severity::kWarning, at,
            "questions " + std::to_string(n) + " to " + std::to_string(last) + " are absent" + of);
      }
      n = last;
    }
  }

  void CheckPriorityList(int maximum) {
    const ProfileLine* line = KeyLine(kPriorityListKey);
    if (line == nullptr) return;
    const std::string_view value = std::string_view(line->value).substr(0, kEntryBytes);
    const std::size_t odd = value.find_first_not_of("0123");
    if (odd != std::string_view::npos) {
      Add(Severity::kWarning, line->number,
          "PriorityList holds a character other than 0 to 3 (at position " + std::to_string(odd) +
              ")");
    }
    if (maximum > 0 && value.size() < static_cast<std::size_t>(maximum) + 1) {
      Add(Severity::kWarning, line->number,
          "PriorityList has " + std::to_string(value.size()) +
              " characters, fewer than the questions need (" + std::to_string(maximum + 1) +
              "): the questions after its end count as enabled");
    }
  }

  const char* fileName_;
  win::ProfileListing listing_;
  const ProfileLine* section_ = nullptr;
  std::map<std::string, const ProfileLine*> keys_;  // Folded name: the line that is read.
  std::array<const ProfileLine*, kLargestEntry + 2> entries_{};
  std::vector<Finding> findings_;
};

std::string Plural(std::size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

constexpr char kUsage[] = "Usage: recallix-check [--quiet] FILE.rcq...\n";
constexpr char kHelp[] =
    "Checks Recallix question files the way the drill reads them and reports each problem\n"
    "on one line, as FILE:LINE: error: TEXT or FILE:LINE: warning: TEXT. Errors are what\n"
    "makes the drill refuse a file; warnings are what it passes over without a word (a\n"
    "question without an answer, a key written twice, a line it never reads). The files are\n"
    "never written.\n"
    "\n"
    "  -q, --quiet    report errors only (the closing count still counts the warnings)\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 when no file has an error, 1 when any has, 2 for a usage error.\n";

}  // namespace

std::vector<Finding> CheckQuestionFile(const char* fileName) {
  std::vector<Finding> findings = Checker(fileName).Run();
  OpenFile() = {};
  return findings;
}

std::string FormatFinding(std::string_view fileName, const Finding& finding) {
  std::string line(fileName);
  if (finding.line != 0) line += ":" + std::to_string(finding.line);
  line += finding.severity == Severity::kError ? ": error: " : ": warning: ";
  return line + finding.text;
}

int RunCheckCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
  bool quiet = false;
  std::vector<const char*> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-q" || arg == "--quiet")) {
      quiet = true;
    } else if (options && (arg == "-h" || arg == "--help")) {
      std::fputs(kUsage, out);
      std::fputs(kHelp, out);
      return 0;
    } else if (options && arg == "--version") {
      std::fputs("recallix-check " RECALLIX_VERSION "\n", out);
      return 0;
    } else if (options && arg.size() > 1 && arg.front() == '-') {
      std::fprintf(err, "recallix-check: unknown option %s\n%s",
                   recallix::TerminalText(arg).c_str(), kUsage);
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(err, "recallix-check: no question file given\n%s", kUsage);
    return 2;
  }
  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (const char* file : files) {
    for (const Finding& finding : CheckQuestionFile(file)) {
      const bool error = finding.severity == Severity::kError;
      (error ? errors : warnings) += 1;
      // The file's name and its text are whoever made it: control characters are escaped.
      if (error || !quiet)
        std::fprintf(err, "%s\n", recallix::TerminalText(FormatFinding(file, finding)).c_str());
    }
  }
  std::fprintf(err, "%s and %s in %s\n", Plural(errors, "error").c_str(),
               Plural(warnings, "warning").c_str(), Plural(files.size(), "file").c_str());
  return errors == 0 ? 0 : 1;
}

}  // namespace recallix::check
