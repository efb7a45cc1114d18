#include "questionfile/settings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/profile.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "questionfile/validation.h"

namespace recallix {

namespace {

void Show(const win::Message& message) { win::ShowMessage(message); }

std::int16_t ReadInteger(const char* key, int defaultValue) {
  return win::GetPrivateProfileInt(kSection, key, defaultValue, OpenFile().QuestionFileName);
}

// The first settings of a file that has none, with a status string of 1024 "0", in one
// atomic replace. The file was chosen a moment ago, so it need not hold the section yet.
bool WriteDefaultSettings() {
  const win::ProfileEdit edit = [](const win::ProfileContent&) {
    std::vector<win::ProfileKeyValue> keys;
    for (const SettingField& f : kSettingFields) {
      keys.push_back({f.key, RightAlignedText(DefaultPrioritySettings.*f.field).c_str()});
    }
    keys.push_back({kPriorityListKey, std::string(kStatusPositions, kStatusPlain)});
    return keys;
  };
  return win::EditPrivateProfileSection(kSection, OpenFile().QuestionFileName, OpenFile().Place,
                                        edit, {.mayCreate = false, .requireSection = false},
                                        nullptr) != 0;
}

// Refuses a file that cannot be drilled at all before anything is said about its settings:
// true when the file may be loaded.
bool CanBeLoaded(const char* name) {
  switch (win::GetProfileFileState(name)) {
    case win::ProfileFileState::kFile:
      break;
    case win::ProfileFileState::kMissing:
      // Deleted or moved since it was chosen.
      Show(kQuestionFileGone);
      return false;
    case win::ProfileFileState::kNotAFile:
      Show(kNotARegularFile);
      return false;
    case win::ProfileFileState::kTooLarge:
      // Such a file reads as one without settings, the defaults then fail to reach it, and
      // the user would be asked to check that it can be written, which is not what stands in
      // the way.
      Show(kFileTooLarge);
      return false;
  }
  if (!win::GetProfileVersion(name).exists) {
    Show(kCannotReadFile);
    return false;
  }
  if (const win::Message* refusal = WideTextMessage(win::GetProfileTextEncoding(name))) {
    Show(*refusal);
    return false;
  }
  return true;
}

// A PriorityList shorter than the file's questions (edited by hand) leaves NUL at their
// positions. A NUL ends the value written at the save, so a question put on the list there
// would be lost, and a disable would not take; such a question is plain until the user says
// otherwise.
void GiveEveryQuestionAStatus(OpenFileState& file) {
  const int last = std::min<int>(file.MaximumQuestion, kLastStatusPosition);
  for (int i = 0; i <= last; ++i) {
    if (file.StatusString[i] != '\0') continue;
    file.StatusString[i] = kStatusPlain;
    // Not a change of this drill's: a merging write leaves such a position to the file.
    if (file.SeenStatus[i] == '\0') file.SeenStatus[i] = kStatusPlain;
  }
}

}  // namespace

void LoadPrioritySettings() {
  OpenFileState& file = OpenFile();
  if (!CanBeLoaded(file.QuestionFileName)) {
    file.FileUsable = 0;
    return;
  }
  file.ReadOnly = 0;
  file.WrittenElsewhere = 0;
  file.SaveFailureTold = 0;
  file.Place = win::GetProfilePlace(file.QuestionFileName);
  if (file.OpenElsewhere == 1) {
    file.ReadOnly = 1;
    Show(kFileInUse);
  } else if (!win::IsProfileFileWritable(file.QuestionFileName)) {
    file.ReadOnly = 1;
    Show(kFileReadOnly);
  }
  PrioritySettings& loaded = file.LoadedSettings;
  bool defaultsInMemory = false;
  for (bool defaultsWritten = false;; defaultsWritten = true) {
    // Taken before the reads: a change in between only makes the next write merge.
    file.SeenVersion = win::GetProfileVersion(file.QuestionFileName);
    loaded.NoPriority = ReadInteger(kNoPriorityKey, 2);
    if (loaded.NoPriority != 2) break;
    if (file.ReadOnly == 1) {
      // Drilled with the defaults as if they had been written and read back.
      loaded = DefaultPrioritySettings;
      std::memset(file.StatusString, kStatusPlain, kStatusPositions);
      file.StatusString[kLastStatusPosition] = '\0';
      defaultsInMemory = true;
      break;
    }
    if (defaultsWritten) {
      // The defaults did not reach the file; starting over would never end.
      Show(kCannotWriteFile);
      file.FileUsable = 0;
      return;
    }
    Show(kFileInitialization);
    std::memset(file.StatusString, kStatusPlain, kStatusPositions);
    if (!WriteDefaultSettings()) {
      Show(kCannotWriteFile);
      file.FileUsable = 0;
      return;
    }
  }

  file.MaximumQuestion = ReadInteger(kMaximumQuestionKey, 0);
  if (!defaultsInMemory) {
    loaded.UseList = ReadInteger(kUseListKey, 2);
    loaded.UseRange = ReadInteger(kUseRangeKey, 2);
    loaded.LowRange = ReadInteger(kLowRangeKey, -1);
    loaded.HighRange = ReadInteger(kHighRangeKey, -1);
    loaded.Frequency = ReadInteger(kFrequencyKey, -1);
    loaded.LastQuestionAdded = ReadInteger(kLastQuestionAddedKey, -1);
    std::memset(file.StatusString, 0, kStatusPositions);
    win::GetPrivateProfileString(kSection, kPriorityListKey, kPriorityListDefault,
                                 file.StatusString, kStatusPositions, file.QuestionFileName);
  }
  MarkFileSeen(file.SeenVersion);

  file.CheckingLoadedValues = 1;
  const std::int16_t valid = ValidatePrioritySettings();
  file.CheckingLoadedValues = 0;
  if (valid == 1) {
    file.CommittedSettings = loaded;
    GiveEveryQuestionAStatus(file);
  } else {
    Show(kInitializationDataError);
    file.FileUsable = 0;
  }
}

void SavePrioritySettings() {
  if (!HasUnsavedChanges()) return;
  if (WriteOpenFile(true) == FileWrite::kFailed) {
    Show(SaveFailureMessage(win::GetLastProfileWriteError()));
  }
}

void SaveDrillChanges() {
  OpenFileState& file = OpenFile();
  if (file.ReadOnly == 1 || !HasUnsavedChanges()) return;
  // Nothing new since the last failed try: trying again at every question would cost a
  // failed write each time and find the same cause.
  if (file.SaveFailureTold == 1 && file.CommittedSettings == file.TriedSettings &&
      std::memcmp(file.StatusString, file.TriedStatus, kStatusPositions) == 0) {
    return;
  }
  if (WriteOpenFile(true) != FileWrite::kFailed || file.SaveFailureTold == 1) return;
  file.SaveFailureTold = 1;
  Show(kSaveFailedDuringDrill);
}

}  // namespace recallix
