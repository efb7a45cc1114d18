#include "questionfile/openfile.h"

#include "platform/profile.h"

namespace recallix {

OpenFileState& OpenFile() {
  static OpenFileState state;
  return state;
}

char* StatusAt(int n) {
  if (n < 0 || n > kLastStatusPosition) return nullptr;
  return &OpenFile().StatusString[n];
}

bool WriteQuestionFileValue(const char* key, const char* value) {
  const char* name = OpenFile().QuestionFileName;
  // The profile service would make a new file holding nothing but this key, and the user's
  // progress would go there instead of into the file that was moved or deleted.
  if (win::GetProfileFileState(name) == win::ProfileFileState::kMissing) return false;
  return win::WritePrivateProfileString(kSection, key, value, name) != 0;
}

bool WriteStatusString() {
  const std::string value = StatusStringValue(OpenFile().StatusString);
  return WriteQuestionFileValue(kPriorityListKey, value.c_str());
}

}  // namespace recallix
