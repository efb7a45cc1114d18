// The state of the open question file: one record with one owner, living from start-up to
// exit. A new file overwrites it; nothing clears it when the user leaves a file.
#pragma once

#include <climits>
#include <cstdint>

#include "questionfile/format.h"

namespace recallix {

/// Every path the system takes: PATH_MAX counts the NUL.
inline constexpr std::size_t kFileNameSize = PATH_MAX;
inline constexpr std::size_t kEntryTextSize = 1024;

/// Every member holds its start-up value as its initialiser, so `OpenFile() = {}` returns
/// the program to the state it starts in. Flags hold 0 or 1.
struct OpenFileState {
  char QuestionFileName[kFileNameSize] = {};
  std::int16_t FileUsable = 0;
  std::int16_t MaximumQuestion = 0;
  PrioritySettings LoadedSettings = {};
  PrioritySettings CommittedSettings = DefaultPrioritySettings;
  char StatusString[kStatusPositions] = {};
  std::int16_t CurrentEntry = 0;
  std::int16_t LastDialogResult = 0;
  char QuestionText[kEntryTextSize] = {};
  char AnswerText[kEntryTextSize] = {};
  char DialogTextBuffer[kEntryTextSize] = {};
  OptionsTransferRecord OptionsTransfer = {};
  std::int16_t CheckingLoadedValues = 0;
  std::int16_t QuietCheck = 0;
};

/// The one open-file state of the program.
OpenFileState& OpenFile();

/// The status character of entry n, or null when n lies outside positions 0 to 1023.
char* StatusAt(int n);

/// Writes `value` under `key` in the section of the open file. A question file is never
/// created: when the file is no longer there, nothing is written. True when the write reached
/// the file.
bool WriteQuestionFileValue(const char* key, const char* value);

/// Writes StatusString as the value of PriorityList of the open file (the characters up to
/// the first NUL, or all 1024). True when the write reached the file.
bool WriteStatusString();

}  // namespace recallix
