// Every message the priority options dialog shows, in one place.
#pragma once

#include "platform/windef.h"

namespace recallix {

struct OptionsMessage {
  const char* caption;
  const char* text;
  win::UINT style;
};

inline constexpr OptionsMessage kSettingsRetained{
    "Set Up Priority List Options", "Previous Settings Retained", win::MB_ICONINFORMATION};
inline constexpr OptionsMessage kListCleared{"Priority List", "The Priority List Has Been Cleared",
                                             win::MB_ICONINFORMATION};
inline constexpr OptionsMessage kQuestionsReenabled{
    "Priority List", "The Disabled Questions Have Been Re-enabled", win::MB_ICONINFORMATION};

}  // namespace recallix
