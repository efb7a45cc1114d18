// The review's own messages; those it shares with the drill come from questionfile/ and
// drill/.
#pragma once

#include "platform/files/message.h"

namespace recallix::review {

inline constexpr win::Message kReviewReadOnly{
    ".RCQ File Is Read-Only",
    "This .RCQ File Cannot Be Written - The Review's Schedule And Disabled Questions Will Not "
    "Be Kept",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kReviewFileGone{
    ".RCQ Error", "Cannot Review This .RCQ File - It Has Been Moved Or Deleted", win::MB_ICONSTOP};
inline constexpr win::Message kReviewNotSaved{
    ".RCQ Error",
    "Cannot Save The Review's Schedule - Please Check That The .RCQ File Can Be Written - The "
    "Review Keeps Its Changes Until It Ends",
    win::MB_ICONSTOP};
/// Caption and style of the summary at the end of a review; its text is made from the counts.
inline constexpr char kReviewSummaryCaption[] = "Review";

}  // namespace recallix::review
