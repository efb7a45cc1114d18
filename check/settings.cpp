// The values of the settings as the drill reads them, and keys it never reads.
#include <algorithm>

#include "check/checker.h"
#include "questionfile/openfile.h"

namespace recallix::check {

namespace {

using win::ProfileLine;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Only the first character after an optional sign counts, so "007", "+5" and "12abc" all look like
// entries. The result merely chooses between two messages for a key already known to be unread.
bool LooksLikeEntry(std::string_view key) {
  if (!key.empty() && (key.front() == '+' || key.front() == '-')) key.remove_prefix(1);
  return !key.empty() && IsDigit(key.front());
}

// One sign is allowed, but a sign alone is not a number. The size of the number is not judged
// here.
bool IsPlainInteger(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

void CheckSettings(CheckedFile& file) {
  for (const char* key : kSettingKeys) {
    const ProfileLine* line = file.KeyLine(key);
    // An absent setting is no finding here. PriorityList is a string of status characters, not a
    // number, and CheckPriorityList deals with it.
    if (line == nullptr || std::string_view(key) == kPriorityListKey) continue;
    if (!IsPlainInteger(line->value)) {
      // The conversion is left to the profile code, so that the message gives the value as read
      // and not a guess of this checker.
      const int read = win::ProfileLineInt(*line);
      file.Add(Severity::kWarning, line->number,
               line->key + "=" + line->value + " is not a whole number: the drill reads " +
                   std::to_string(read));
    }
  }
  if (file.FirstTime()) {
    // The drill takes such a file for a new one and writes its defaults over the rest.
    const ProfileLine* noPriority = file.KeyLine(kNoPriorityKey);
    // The setting with the lowest line number, null if there is none.
    const ProfileLine* other = nullptr;
    for (const char* key : kSettingKeys) {
      const std::string_view name = key;
      // These two do not count as other settings: a file that has only them gets no warning about
      // replaced values.
      if (name == kNoPriorityKey || name == kMaximumQuestionKey) continue;
      const ProfileLine* line = file.KeyLine(key);
      if (line != nullptr && (other == nullptr || line->number < other->number)) other = line;
    }
    if (other != nullptr) {
      // The finding goes to NoPriority when it is there, as its value is the cause, and otherwise
      // to the first setting that would be replaced.
      file.Add(Severity::kWarning, noPriority != nullptr ? noPriority->number : other->number,
               std::string(noPriority != nullptr ? "NoPriority is 2" : "NoPriority is absent") +
                   ": the drill's next open replaces the other settings and PriorityList with its "
                   "defaults");
    }
  }
  for (const auto& [folded, line] : file.keys) {
    const std::string& name = folded;  // clang 14 cannot capture a structured binding.
    const bool setting = std::any_of(kSettingKeys.begin(), kSettingKeys.end(),
                                     [&](const char* key) { return Folded(key) == name; });
    // EntryNumberOf gives 0 for a key that is no entry, so what passes this line is neither a
    // setting nor an entry.
    if (setting || EntryNumberOf(line->key) != 0) continue;
    if (LooksLikeEntry(line->key)) {
      file.Add(Severity::kWarning, line->number,
               "key " + Quoted(line->key) +
                   " is no entry the drill looks up: entries are numbered 1 to 998, without "
                   "leading zeros");
    } else {
      file.Add(Severity::kWarning, line->number,
               "key " + Quoted(line->key) + " is never read: it is neither an entry nor a setting");
    }
  }
}

}  // namespace recallix::check
