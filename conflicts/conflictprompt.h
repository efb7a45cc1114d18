// The student's side of conflict copies: when a deck is opened, reviewed or listed, the copies
// a file-sync tool left beside it (and beside its review log) are found, she is told, and on
// Yes (the default button) each is merged into the deck (sync/merge.h); what was not merged is
// said. After her first Yes she is asked once whether to merge such copies from now on without
// asking; her answer is kept in the program's settings (collection/settings.h):
//
//   [Sync]
//   MergeConflictCopies=always      or "ask" (the default)
#pragma once

#include "platform/windows/windef.h"

namespace recallix::conflicts {

inline constexpr char kSyncSection[] = "Sync";
inline constexpr char kMergeKey[] = "MergeConflictCopies";

/// Offers to merge the conflict copies beside `deckPath` into it, owned by `owner`; does
/// nothing when there are none. Returns false when copies stay beside the deck (she said No,
/// or a merge failed), true when none is left.
bool OfferMerge(win::HWND owner, const char* deckPath);

}  // namespace recallix::conflicts
