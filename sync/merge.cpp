#include "sync/merge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string_view>

#include "history/reviewlog.h"
#include "platform/files/profile_format.h"
#include "questionfile/format.h"
#include "questionfile/openfile.h"
#include "questionfile/validation.h"
#include "review/schedule.h"
#include "sync/conflictname.h"

namespace recallix::sync {

namespace {

using win::profile_detail::ParsedProfile;

// The whole file, within the profile service's limit; nullopt (errno set) when it cannot be.
std::optional<std::string> ReadWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > win::kMaxProfileFileSize) {
      if (n >= 0) errno = EFBIG;
      const int saved = errno;
      close(fd);
      errno = saved;
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

// One file as the drill and the review read it.
class Deck {
 public:
  explicit Deck(std::string bytes) : parsed_(std::move(bytes)) {
    const auto* maximum = parsed_.Find(kSection, kMaximumQuestionKey);
    if (maximum != nullptr)
      maximum_ = win::profile_detail::ProfileTextToInt(parsed_.ValueOf(*maximum));
  }
  int Maximum() const { return maximum_; }
  bool Usable() const { return maximum_ >= 1 && maximum_ % 2 == 1 && maximum_ <= kLargestMaximumQuestion; }

  // An entry as GetPrivateProfileString with the drill's buffer gives it; nullopt when absent.
  std::optional<std::string> Entry(int n) const {
    const auto key = EntryKey(static_cast<std::int16_t>(n));
    const auto* entry = parsed_.Find(kSection, win::profile_detail::TrimBlanks(key.c_str()));
    if (entry == nullptr) return std::nullopt;
    std::string_view value = parsed_.ValueOf(*entry);
    return std::string(value.substr(0, kEntryTextSize - 1));
  }
  // The line number of entry n, counted from 1; 0 when absent.
  int LineOf(int n) const {
    const auto key = EntryKey(static_cast<std::int16_t>(n));
    const auto* entry = parsed_.Find(kSection, win::profile_detail::TrimBlanks(key.c_str()));
    if (entry == nullptr) return 0;
    const std::string& bytes = parsed_.Bytes();
    int line = 1;
    for (std::uint32_t i = 0; i < entry->nameBegin; ++i) {
      if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
        ++line;
    }
    return line;
  }
  std::optional<std::string> Value(const char* section, std::string_view key) const {
    const auto* entry = parsed_.Find(section, key);
    if (entry == nullptr) return std::nullopt;
    return std::string(parsed_.ValueOf(*entry));
  }

 private:
  ParsedProfile parsed_;
  int maximum_ = 0;
};

// The digest of question n's text, as the review computes it; the missing marker "!" stands
// for an absent side as the review's own read does.
std::uint32_t DigestOf(const std::optional<std::string>& question,
                       const std::optional<std::string>& answer) {
  return review::QuestionDigest(question.value_or("!"), answer.value_or("!"));
}

// The state the copy holds for question n, when it is one to take into the deck as `current`
// holds it now: earned on the deck's text, and reviewed later than the deck's own state.
enum class Take { kNo, kYes, kOtherText };
Take TakeState(const std::optional<review::StoredState>& copy, std::uint32_t deckDigest,
               const std::optional<std::string>& deckLine) {
  if (!copy || copy->memory.state == review::CardState::kNew) return Take::kNo;
  std::optional<review::StoredState> deck;
  if (deckLine) deck = review::ParseStateLine(*deckLine);
  const bool deckCounts = deck && deck->digest == deckDigest;
  if (deckCounts && deck->memory.lastReview >= copy->memory.lastReview) return Take::kNo;
  if (copy->digest != deckDigest) return Take::kOtherText;
  return Take::kYes;
}

// ProfileContent's view of the file as the write found it, for the same decisions.
std::optional<std::string> Current(const win::ProfileContent& current, const char* section,
                                   std::string_view key) {
  return current.Value(section, key);
}

std::string StatusOf(const win::ProfileContent& current) {
  return current.Value(kSection, kPriorityListKey).value_or(kPriorityListDefault);
}

PrioritySettings SettingsOf(const Deck& deck) {
  PrioritySettings s;
  for (const SettingField& f : kSettingFields) {
    const auto value = deck.Value(kSection, f.key);
    s.*f.field = value ? win::profile_detail::ProfileTextToInt(*value) : std::int16_t{-1};
  }
  return s;
}

PrioritySettings SettingsOf(const win::ProfileContent& current) {
  PrioritySettings s;
  for (const SettingField& f : kSettingFields) {
    const auto value = current.Value(kSection, f.key);
    s.*f.field = value ? win::profile_detail::ProfileTextToInt(*value) : std::int16_t{-1};
  }
  return s;
}

bool IsPlain(char c) { return c == kStatusPlain; }

}  // namespace

std::string MergedCopyName(const std::string& copyPath) {
  const auto slash = copyPath.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : copyPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? copyPath : copyPath.substr(slash + 1);
  const auto parsed = ParseConflictCopyName(name);
  std::string deck = parsed ? parsed->deck : name;
  std::string stamp = parsed ? parsed->stamp : "";
  std::replace(stamp.begin(), stamp.end(), ':', '.');
  const auto dot = deck.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? deck : deck.substr(0, dot);
  const std::string extension = dot == std::string::npos || dot == 0 ? "" : deck.substr(dot);
  return folder + stem + " (merged copy " + stamp + ")" + extension;
}

bool MergeLogCopies(const std::string& deckPath, std::size_t* added, std::string* failedFile) {
  const std::string log = history::LogPathOf(deckPath);
  for (const std::string& copy : FindConflictCopies(log)) {
    std::size_t lines = 0;
    // A line the reader cannot take is not joined; the copy that holds one stays at hand under
    // a name no tool gives, so nothing of it is lost.
    const bool whole = history::ReadLog(copy).unreadable.empty();
    if (!history::MergeLogInto(log, copy, &lines) ||
        (whole ? unlink(copy.c_str()) != 0
               : renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, MergedCopyName(copy).c_str(),
                           RENAME_NOREPLACE) != 0)) {
      if (failedFile != nullptr) *failedFile = copy;
      return false;
    }
    if (added != nullptr) *added += lines;
  }
  return true;
}

MergeResult MergeConflictCopy(const std::string& deckPath, const std::string& copyPath) {
  MergeResult result;
  const auto fail = [&](const std::string& file, int error) {
    result.failedFile = file;
    result.systemError = error;
    return result;
  };
  // Every write goes where the deck was read from, never into a file a link put there since.
  const win::ProfilePlace place = win::GetProfilePlace(deckPath.c_str());
  auto deckBytes = ReadWhole(deckPath);
  if (!deckBytes) return fail(deckPath, errno);
  auto copyBytes = ReadWhole(copyPath);
  if (!copyBytes) return fail(copyPath, errno);
  const Deck deck(std::move(*deckBytes));
  const Deck copy(std::move(*copyBytes));
  if (!deck.Usable()) return fail(deckPath, 0);
  if (!copy.Usable()) return fail(copyPath, 0);

  // What is said: the texts that differ, and the settings. Both are read from the deck as it
  // was read here; the writes below decide again from the file as it is then.
  const int last = std::max(deck.Maximum(), copy.Maximum());
  for (int n = 1; n <= last; n += 2) {
    const auto question = deck.Entry(n), copyQuestion = copy.Entry(n);
    const auto answer = deck.Entry(n + 1), copyAnswer = copy.Entry(n + 1);
    if (question != copyQuestion)
      result.notes.push_back({MergeNote::Kind::kQuestionDiffers, n, copy.LineOf(n)});
    if (answer != copyAnswer)
      result.notes.push_back({MergeNote::Kind::kAnswerDiffers, n, copy.LineOf(n + 1)});
  }
  const bool textDiffers = !result.notes.empty();
  if (SettingsOf(deck) != SettingsOf(copy))
    result.notes.push_back({MergeNote::Kind::kSettingsDiffer, 0, 0});

  // The copy's states, parsed once.
  std::vector<std::optional<review::StoredState>> copyStates(static_cast<std::size_t>(last) + 1);
  for (int n = 1; n <= copy.Maximum(); n += 2) {
    if (const auto line = copy.Value(review::kReviewSection, std::to_string(n)))
      copyStates[static_cast<std::size_t>(n)] = review::ParseStateLine(*line);
  }
  std::vector<int> otherText;
  const win::ProfileEdit states = [&](const win::ProfileContent& current) {
    std::vector<win::ProfileKeyValue> keys;
    otherText.clear();
    const auto maximum = Current(current, kSection, kMaximumQuestionKey);
    const int deckMaximum = maximum ? win::profile_detail::ProfileTextToInt(*maximum) : 0;
    for (int n = 1; n <= std::min(deckMaximum, copy.Maximum()); n += 2) {
      const auto& state = copyStates[static_cast<std::size_t>(n)];
      if (!state) continue;
      const auto question = Current(current, kSection, win::profile_detail::TrimBlanks(
                                                           EntryKey(static_cast<std::int16_t>(n)).c_str()));
      const auto answer = Current(current, kSection, win::profile_detail::TrimBlanks(
                                                         EntryKey(static_cast<std::int16_t>(n + 1)).c_str()));
      const auto cut = [](const std::optional<std::string>& text) {
        return text ? std::optional<std::string>(text->substr(0, kEntryTextSize - 1)) : text;
      };
      const std::string key = std::to_string(n);
      switch (TakeState(state, DigestOf(cut(question), cut(answer)),
                        Current(current, review::kReviewSection, key))) {
        case Take::kYes:
          keys.push_back({key, review::FormatStateLine(*state)});
          break;
        case Take::kOtherText:
          otherText.push_back(n);
          break;
        case Take::kNo:
          break;
      }
    }
    return keys;
  };
  win::ProfileVersion written;
  const win::ProfileEditOptions options{.mayCreate = false, .requireSection = false};
  std::size_t taken = 0;
  const win::ProfileEdit countStates = [&](const win::ProfileContent& current) {
    auto keys = states(current);
    taken = keys.size();
    return keys;
  };
  if (win::EditPrivateProfileSection(review::kReviewSection, deckPath.c_str(), place, countStates,
                                     options, &written) == 0) {
    result.failedFile = deckPath;
    result.writeError = win::GetLastProfileWriteError();
    return result;
  }
  result.statesTaken = taken;
  for (int n : otherText) result.notes.push_back({MergeNote::Kind::kStateOfOtherText, n, 0});

  // The status string: the copy's marks on positions the deck left plain.
  const std::string copyStatus = copy.Value(kSection, kPriorityListKey).value_or(kPriorityListDefault);
  bool refused = false;
  std::size_t statusTaken = 0;
  const win::ProfileEdit status = [&](const win::ProfileContent& current) {
    std::vector<win::ProfileKeyValue> keys;
    refused = false;
    statusTaken = 0;
    const std::string now = StatusOf(current);
    std::string merged = now;
    for (std::size_t i = 1; i < copyStatus.size() && i < kStatusPositions; ++i) {
      if (IsPlain(copyStatus[i]) || copyStatus[i] == '\0') continue;
      if (i < merged.size() && !IsPlain(merged[i])) continue;
      if (merged.size() <= i) merged.resize(i + 1, kStatusPlain);
      merged[i] = copyStatus[i];
      ++statusTaken;
    }
    if (statusTaken == 0) return keys;
    const auto maximum = Current(current, kSection, kMaximumQuestionKey);
    const PrioritySettings settings = SettingsOf(current);
    // A file without settings yet takes them at its first load; one the drill refuses already
    // is not the merge's doing. Otherwise the merge must leave a file the drill loads.
    if (settings.NoPriority != 2 && settings.NoPriority != -1 &&
        SettingsWouldLoad(settings, maximum ? win::profile_detail::ProfileTextToInt(*maximum) : 0, now) &&
        !SettingsWouldLoad(settings, maximum ? win::profile_detail::ProfileTextToInt(*maximum) : 0,
                           merged)) {
      refused = true;
      statusTaken = 0;
      return keys;
    }
    keys.push_back({kPriorityListKey, merged});
    return keys;
  };
  const win::ProfileEditOptions inSection{.mayCreate = false, .requireSection = true};
  if (win::EditPrivateProfileSection(kSection, deckPath.c_str(), place, status, inSection,
                                     &written) == 0) {
    result.failedFile = deckPath;
    result.writeError = win::GetLastProfileWriteError();
    return result;
  }
  result.statusTaken = statusTaken;
  if (refused) result.notes.push_back({MergeNote::Kind::kStatusNotMerged, 0, 0});

  std::string failed;
  if (!MergeLogCopies(deckPath, &result.logLinesAdded, &failed)) return fail(failed, errno);

  // Everything is in the deck: the copy goes, or stays at hand under a name no tool gives.
  if (textDiffers) {
    const std::string kept = MergedCopyName(copyPath);
    if (renameat2(AT_FDCWD, copyPath.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) != 0)
      return fail(copyPath, errno);
    result.copy = CopyAfterMerge::kRenamed;
    result.renamedTo = kept;
  } else {
    if (unlink(copyPath.c_str()) != 0) return fail(copyPath, errno);
    result.copy = CopyAfterMerge::kRemoved;
  }
  result.ok = true;
  return result;
}

}  // namespace recallix::sync
