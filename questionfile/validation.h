// Whether the priority settings can drive the drill of the open file, with the messages that
// tell the user what is wrong, and the repair of the status string.
#pragma once

#include <cstdint>
#include <string_view>

#include "questionfile/format.h"

namespace recallix {

/// The largest MaximumQuestion a file may have: every key the drill reads (a question and
/// its answer) is distinct up to here, and every question has a status position.
inline constexpr std::int16_t kLargestMaximumQuestion = 997;

/// Tests the settings held in OpenFile().OptionsTransfer (first filled from LoadedSettings
/// while CheckingLoadedValues is 1) against MaximumQuestion, LastQuestionAdded of
/// LoadedSettings and the status string, showing a message for each fault found. Repairs the
/// status string, in memory and in the file, when no question is enabled, and in the list
/// mode when every enabled question is on the list. QuietCheck silences the messages
/// "Empty Priority List", "Empty Range" and "Nothing Outside Range" and nothing else; it never
/// changes the verdict. Returns 1 when the settings are valid, else 0.
std::int16_t ValidatePrioritySettings();

/// Whether a file holding `settings`, MaximumQuestion `maximum` and `priorityList` would load:
/// the judgement of ValidatePrioritySettings, silent and on copies (the repairs it would make,
/// no question enabled or every one on the list, are no fault). For a merge of the drill's
/// changes into a file another program changed, before it is written.
bool SettingsWouldLoad(const PrioritySettings& settings, std::int16_t maximum,
                       std::string_view priorityList);

/// Enables every question and empties the priority list except for LastQuestionAdded of
/// CommittedSettings, writes the whole string to the file and tells the user so.
void ResetStatusString();

}  // namespace recallix
