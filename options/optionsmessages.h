// Every message the priority options dialog shows, in one place.
#pragma once

#include "platform/user.h"

namespace recallix {

inline constexpr win::Message kSettingsRetained{
    "Set Up Priority List Options", "Previous Settings Retained", win::MB_ICONINFORMATION};
inline constexpr win::Message kListCleared{"Priority List", "The Priority List Has Been Cleared",
                                           win::MB_ICONINFORMATION};
inline constexpr win::Message kQuestionsReenabled{
    "Priority List", "The Disabled Questions Have Been Re-enabled", win::MB_ICONINFORMATION};

}  // namespace recallix
