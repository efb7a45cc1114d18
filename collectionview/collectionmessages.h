// The messages of the collection's view in the main window.
#pragma once

#include "platform/files/message.h"
#include "util/uitext.h"

namespace recallix {

inline constexpr win::Message kNoCollectionFolder{
    N_("Collection"),
    N_("Cannot Open This Folder - It Has Been Moved Or Deleted, Or Cannot Be Read"),
    win::MB_ICONSTOP};

}  // namespace recallix
