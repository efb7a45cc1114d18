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

bool WriteStatusString() {
  OpenFileState& file = OpenFile();
  const std::string value = StatusStringValue(file.StatusString);
  return win::WritePrivateProfileString(kSection, kPriorityListKey, value.c_str(),
                                        file.QuestionFileName) != 0;
}

}  // namespace recallix
