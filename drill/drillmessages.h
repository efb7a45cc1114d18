// Every message the drill shows, in one place.
#pragma once

#include "platform/windows/user.h"

namespace recallix {

inline constexpr win::Message kMissingAnswer{"Missing Answer",
                                             "Cannot Find The Answer - Please Check Your .RCQ File",
                                             win::MB_ICONEXCLAMATION};

inline constexpr win::Message kDisableRefused{
    "Priority List",
    "Cannot Disable The Only Active Question On/Off The Priority List Or Inside/Outside The Range",
    win::MB_ICONINFORMATION};

/// Shown when no question can be asked at all: every question the picking can reach is
/// disabled or missing from the file. The drill then leaves the file.
inline constexpr win::Message kNoQuestions{
    "No Questions",
    "There Are No Questions That Can Be Asked - Please Check Your .RCQ File And Its Settings",
    win::MB_ICONEXCLAMATION};

/// File | Edit Question File found no text editor to start.
inline constexpr win::Message kNoTextEditor{
    ".RCQ Error",
    "Cannot Start A Text Editor - Please Choose A Default Application For Text Files Or Set "
    "VISUAL Or EDITOR",
    win::MB_ICONEXCLAMATION};

}  // namespace recallix
