#include "questionfile/openfile.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/message.h"
#include "platform/files/profile.h"
#include "platform/files/profile_format.h"
#include "questionfile/messages.h"
#include "questionfile/validation.h"

namespace recallix {

OpenFileState& OpenFile() {
  static OpenFileState state;
  return state;
}

char* StatusAt(int n) {
  if (n < 0 || n > kLastStatusPosition) return nullptr;
  return &OpenFile().StatusString[n];
}

namespace {

// What of the drill's changes a merge could not keep.
enum class Dropped { kNothing, kSettings, kEverything };

// A setting as the load reads it from `current`, with the load's default when absent.
std::int16_t ReadIn(const win::ProfileContent& current, const char* key, int absent) {
  const std::optional<std::string> value = current.Value(kSection, key);
  return value ? win::profile_detail::ProfileTextToInt(*value) : static_cast<std::int16_t>(absent);
}

// The settings of `current` as LoadPrioritySettings reads them.
PrioritySettings SettingsIn(const win::ProfileContent& current) {
  PrioritySettings s;
  s.NoPriority = ReadIn(current, kNoPriorityKey, 2);
  s.UseList = ReadIn(current, kUseListKey, 2);
  s.UseRange = ReadIn(current, kUseRangeKey, 2);
  s.LowRange = ReadIn(current, kLowRangeKey, -1);
  s.HighRange = ReadIn(current, kHighRangeKey, -1);
  s.Frequency = ReadIn(current, kFrequencyKey, -1);
  s.LastQuestionAdded = ReadIn(current, kLastQuestionAddedKey, -1);
  return s;
}

// `fileList` with the positions this drill changed since it last saw the file laid on it;
// `changed` tells whether there were any.
std::string WithDrillChanges(const std::string& fileList, bool& changed) {
  const OpenFileState& file = OpenFile();
  std::string list = fileList;
  changed = false;
  for (std::size_t i = 0; i < kStatusPositions; ++i) {
    const char status = file.StatusString[i];
    if (status == '\0' || status == file.SeenStatus[i]) continue;
    // A position past the end of the file's value: the ones before it become plain questions,
    // as the load makes them.
    if (list.size() <= i) list.resize(i + 1, kStatusPlain);
    list[i] = status;
    changed = true;
  }
  return list;
}

// The keys of one write, decided from the file as it is at that moment. A merge never makes
// a file the drill would load into one it would refuse: where the drill's changes on top of
// the other writer's would not load, the file's settings win and only the drill's list
// changes are written; where even those would not load, nothing of the drill's is.
std::vector<win::ProfileKeyValue> KeysToWrite(const win::ProfileContent& current, bool settings,
                                              bool merge, Dropped& dropped) {
  const OpenFileState& file = OpenFile();
  dropped = Dropped::kNothing;
  std::vector<win::ProfileKeyValue> keys;
  if (settings) {
    for (const SettingField& f : kSettingFields) {
      const std::int16_t value = file.CommittedSettings.*f.field;
      if (merge && value == file.SeenSettings.*f.field) continue;
      keys.push_back({f.key, RightAlignedText(value).c_str()});
    }
  }
  if (!merge) {
    keys.push_back({kPriorityListKey, StatusStringValue(file.StatusString)});
    return keys;
  }
  const std::string fileList = current.Value(kSection, kPriorityListKey).value_or("");
  bool changed = false;
  std::string list = WithDrillChanges(fileList, changed);

  const PrioritySettings now = SettingsIn(current);
  const std::int16_t maximum = ReadIn(current, kMaximumQuestionKey, 0);
  // A file without settings, or one the drill would refuse already, is not the merge's doing.
  if (now.NoPriority != 2 && SettingsWouldLoad(now, maximum, fileList)) {
    PrioritySettings merged = now;
    if (settings) {
      for (const SettingField& f : kSettingFields) {
        if (file.CommittedSettings.*f.field != file.SeenSettings.*f.field)
          merged.*f.field = file.CommittedSettings.*f.field;
      }
    }
    if (!SettingsWouldLoad(merged, maximum, list)) {
      if (!keys.empty() && SettingsWouldLoad(now, maximum, list)) {
        dropped = Dropped::kSettings;
      } else {
        dropped = Dropped::kEverything;
        changed = false;
      }
      keys.clear();
    }
  }
  if (changed) keys.push_back({kPriorityListKey, list});
  return keys;
}

}  // namespace

FileWrite WriteOpenFile(bool settings) {
  OpenFileState& file = OpenFile();
  if (file.ReadOnly == 1) return FileWrite::kNotKept;
  bool merged = false;
  Dropped dropped = Dropped::kNothing;
  const win::ProfileEdit edit = [&](const win::ProfileContent& current) {
    merged = file.WrittenElsewhere == 1 || !(current.Version() == file.SeenVersion);
    return KeysToWrite(current, settings, merged, dropped);
  };
  // A write during a drill goes only into a file that is still a question file, and still the
  // one loaded: a link or another file put in its place must not receive the settings.
  const win::ProfileEditOptions options{.mayCreate = false, .requireSection = true};
  win::ProfileVersion written;
  if (win::EditPrivateProfileSection(kSection, file.QuestionFileName, file.Place, edit, options,
                                     &written) == 0) {
    file.TriedSettings = file.CommittedSettings;
    std::memcpy(file.TriedStatus, file.StatusString, kStatusPositions);
    // The commands that write the status string alone always tell their failure.
    if (!settings) file.SaveFailureTold = 1;
    return FileWrite::kFailed;
  }
  if (merged) file.WrittenElsewhere = 1;
  file.SeenVersion = written;
  std::memcpy(file.SeenStatus, file.StatusString, kStatusPositions);
  if (settings) file.SeenSettings = file.CommittedSettings;
  // Said once: the change stays the drill's in memory, and the file keeps the other writer's.
  if (dropped == Dropped::kSettings) win::ShowMessage(kMergeSettingsNotKept);
  if (dropped == Dropped::kEverything) win::ShowMessage(kMergeChangesNotKept);
  return FileWrite::kWritten;
}

FileStatus StatusOnceSaved() {
  const OpenFileState& file = OpenFile();
  const std::shared_ptr<const win::ProfileContent> current =
      win::ReadProfileContent(file.QuestionFileName);
  if (current == nullptr || !current->HasSection(kSection)) {
    const std::size_t length = strnlen(file.StatusString, kStatusPositions);
    return {file.MaximumQuestion, std::string(file.StatusString, length)};
  }
  bool changed = false;
  return {ReadIn(*current, kMaximumQuestionKey, 0),
          WithDrillChanges(current->Value(kSection, kPriorityListKey).value_or(""), changed)};
}

bool HasUnsavedChanges() {
  const OpenFileState& file = OpenFile();
  return file.CommittedSettings != file.SeenSettings ||
         std::memcmp(file.StatusString, file.SeenStatus, kStatusPositions) != 0;
}

void MarkFileSeen(const win::ProfileVersion& version) {
  OpenFileState& file = OpenFile();
  file.SeenVersion = version;
  file.SeenSettings = file.LoadedSettings;
  std::memcpy(file.SeenStatus, file.StatusString, kStatusPositions);
}

}  // namespace recallix
