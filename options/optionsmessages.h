// Every message the priority options dialog shows, in one place.
#pragma once

#include "platform/windows/user.h"

namespace recallix {

inline constexpr win::Message kSettingsRetained{
    "Set Up Priority List Options", "Previous Settings Retained", win::MB_ICONINFORMATION};
inline constexpr win::Message kListCleared{"Priority List", "The Priority List Has Been Cleared",
                                           win::MB_ICONINFORMATION};
inline constexpr win::Message kQuestionsReenabled{
    "Priority List", "The Disabled Questions Have Been Re-enabled", win::MB_ICONINFORMATION};

// The same changes when they stay in memory: the write failed, or the file is drilled
// read-only.
inline constexpr win::Message kListClearedNotWritten{
    "Priority List", "The Priority List Has Been Cleared - The .RCQ File Could Not Be Written",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kQuestionsReenabledNotWritten{
    "Priority List",
    "The Disabled Questions Have Been Re-enabled - The .RCQ File Could Not Be Written",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kListClearedNotKept{
    "Priority List", "The Priority List Has Been Cleared - Changes Made Here Will Not Be Kept",
    win::MB_ICONINFORMATION};
inline constexpr win::Message kQuestionsReenabledNotKept{
    "Priority List",
    "The Disabled Questions Have Been Re-enabled - Changes Made Here Will Not Be Kept",
    win::MB_ICONINFORMATION};

}  // namespace recallix
