#include "questionfile/settings.h"

#include <algorithm>
#include <cstring>

#include "platform/profile.h"
#include "platform/user.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "questionfile/validation.h"

namespace recallix {

namespace {

void Show(const win::Message& message) { win::MessageBox(win::GetActiveWindow(), message); }

std::int16_t ReadInteger(const char* key, int defaultValue) {
  return win::GetPrivateProfileInt(kSection, key, defaultValue, OpenFile().QuestionFileName);
}

// Writes the seven settings and the status string; true when every write reached the file.
bool WriteSettings(const PrioritySettings& s) {
  const struct {
    const char* key;
    std::int16_t value;
  } fields[] = {
      {kNoPriorityKey, s.NoPriority},
      {kUseListKey, s.UseList},
      {kUseRangeKey, s.UseRange},
      {kLowRangeKey, s.LowRange},
      {kHighRangeKey, s.HighRange},
      {kFrequencyKey, s.Frequency},
      {kLastQuestionAddedKey, s.LastQuestionAdded},
  };
  bool written = true;
  for (const auto& field : fields) {
    if (!WriteQuestionFileValue(field.key, RightAlignedText(field.value).c_str())) {
      written = false;
    }
  }
  if (!WriteStatusString()) written = false;
  return written;
}

// A PriorityList shorter than the file's questions (edited by hand) leaves NUL at their
// positions. A NUL ends the value written at the save, so a question put on the list there
// would be lost, and a disable would not take; such a question is plain until the user says
// otherwise.
void GiveEveryQuestionAStatus(OpenFileState& file) {
  const int last = std::min<int>(file.MaximumQuestion, kLastStatusPosition);
  for (int i = 0; i <= last; ++i) {
    if (file.StatusString[i] == '\0') file.StatusString[i] = kStatusPlain;
  }
}

}  // namespace

void LoadPrioritySettings() {
  OpenFileState& file = OpenFile();
  // Such a file reads as one without settings, the defaults then fail to reach it, and the
  // user would be asked to check that it can be written, which is not what stands in the way.
  if (win::GetProfileFileState(file.QuestionFileName) == win::ProfileFileState::kTooLarge) {
    Show(kFileTooLarge);
    file.FileUsable = 0;
    return;
  }
  PrioritySettings& loaded = file.LoadedSettings;
  for (bool defaultsWritten = false;; defaultsWritten = true) {
    loaded.NoPriority = ReadInteger(kNoPriorityKey, 2);
    if (loaded.NoPriority != 2) break;
    if (defaultsWritten) {
      // The defaults did not reach the file; starting over would never end.
      Show(kCannotWriteFile);
      file.FileUsable = 0;
      return;
    }
    Show(kFileInitialization);
    std::memset(file.StatusString, kStatusPlain, kStatusPositions);
    WriteSettings(DefaultPrioritySettings);
  }

  file.MaximumQuestion = ReadInteger(kMaximumQuestionKey, 0);
  loaded.UseList = ReadInteger(kUseListKey, 2);
  loaded.UseRange = ReadInteger(kUseRangeKey, 2);
  loaded.LowRange = ReadInteger(kLowRangeKey, -1);
  loaded.HighRange = ReadInteger(kHighRangeKey, -1);
  loaded.Frequency = ReadInteger(kFrequencyKey, -1);
  loaded.LastQuestionAdded = ReadInteger(kLastQuestionAddedKey, -1);
  std::memset(file.StatusString, 0, kStatusPositions);
  win::GetPrivateProfileString(kSection, kPriorityListKey, kPriorityListDefault, file.StatusString,
                               kStatusPositions, file.QuestionFileName);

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
  if (WriteSettings(OpenFile().CommittedSettings)) return;
  const win::ProfileFileState state = win::GetProfileFileState(OpenFile().QuestionFileName);
  const bool gone =
      state == win::ProfileFileState::kMissing || state == win::ProfileFileState::kNotAFile;
  Show(gone ? kQuestionFileGone : kCannotSaveSettings);
}

}  // namespace recallix
