// Every message the drill shows, in one place.
#pragma once

#include "platform/windows/user.h"
#include "util/uitext.h"

namespace recallix {

inline constexpr win::Message kMissingAnswer{
    N_("Missing Answer"), N_("Cannot Find The Answer - Please Check Your .RCQ File"),
    win::MB_ICONEXCLAMATION};

inline constexpr win::Message kDisableRefused{N_("Priority List"),
                                              N_("Cannot Disable The Only Active Question On/Off "
                                                 "The Priority List Or Inside/Outside The Range"),
                                              win::MB_ICONINFORMATION};

/// Shown when no question can be asked at all: every question the picking can reach is
/// disabled or missing from the file. The drill then leaves the file.
inline constexpr win::Message kNoQuestions{
    N_("No Questions"),
    N_("There Are No Questions That Can Be Asked - Please Check Your .RCQ File And Its Settings"),
    win::MB_ICONEXCLAMATION};

/// File | Edit Question File found no text editor to start.
inline constexpr win::Message kNoTextEditor{
    N_(".RCQ Error"),
    N_("Cannot Start A Text Editor - Please Choose A Default Application For Text Files Or Set "
       "VISUAL Or EDITOR"),
    win::MB_ICONEXCLAMATION};

}  // namespace recallix
