#include "questionfile/openfile.h"

#include <cstring>
#include <vector>

#include "platform/files/profile.h"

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

// The keys of one write, decided from the file as it is at that moment.
std::vector<win::ProfileKeyValue> KeysToWrite(const win::ProfileContent& current, bool settings,
                                              bool merge) {
  const OpenFileState& file = OpenFile();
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
  std::string list = current.Value(kSection, kPriorityListKey).value_or("");
  bool changed = false;
  for (std::size_t i = 0; i < kStatusPositions; ++i) {
    const char status = file.StatusString[i];
    if (status == '\0' || status == file.SeenStatus[i]) continue;
    // A position past the end of the file's value: the ones before it become plain questions,
    // as the load makes them.
    if (list.size() <= i) list.resize(i + 1, kStatusPlain);
    list[i] = status;
    changed = true;
  }
  if (changed) keys.push_back({kPriorityListKey, list});
  return keys;
}

}  // namespace

FileWrite WriteOpenFile(bool settings) {
  OpenFileState& file = OpenFile();
  if (file.ReadOnly == 1) return FileWrite::kNotKept;
  bool merged = false;
  const win::ProfileEdit edit = [&](const win::ProfileContent& current) {
    merged = file.WrittenElsewhere == 1 || !(current.Version() == file.SeenVersion);
    return KeysToWrite(current, settings, merged);
  };
  // A write during a drill goes only into a file that is still a question file: a link or
  // another file put in its place must not receive the settings.
  const win::ProfileEditOptions options{.mayCreate = false, .requireSection = true};
  win::ProfileVersion written;
  if (win::EditPrivateProfileSection(kSection, file.QuestionFileName, edit, options, &written) ==
      0) {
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
  return FileWrite::kWritten;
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
