// Every message the priority options dialog shows, in one place.
#pragma once

#include "platform/windows/user.h"
#include "util/uitext.h"

namespace recallix {

inline constexpr win::Message kSettingsRetained{
    N_("Set Up Priority List Options"), N_("Previous Settings Retained"), win::MB_ICONINFORMATION};
inline constexpr win::Message kListCleared{
    N_("Priority List"), N_("The Priority List Has Been Cleared"), win::MB_ICONINFORMATION};
inline constexpr win::Message kQuestionsReenabled{N_("Priority List"),
                                                  N_("The Disabled Questions Have Been Re-enabled"),
                                                  win::MB_ICONINFORMATION};

// The same changes when they stay in memory: the write failed, or the file is drilled
// read-only.
inline constexpr win::Message kListClearedNotWritten{
    N_("Priority List"),
    N_("The Priority List Has Been Cleared - The .RCQ File Could Not Be Written"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kQuestionsReenabledNotWritten{
    N_("Priority List"),
    N_("The Disabled Questions Have Been Re-enabled - The .RCQ File Could Not Be Written"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kListClearedNotKept{
    N_("Priority List"),
    N_("The Priority List Has Been Cleared - Changes Made Here Will Not Be Kept"),
    win::MB_ICONINFORMATION};
inline constexpr win::Message kQuestionsReenabledNotKept{
    N_("Priority List"),
    N_("The Disabled Questions Have Been Re-enabled - Changes Made Here Will Not Be Kept"),
    win::MB_ICONINFORMATION};

}  // namespace recallix
