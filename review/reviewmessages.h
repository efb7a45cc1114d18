// The review's own messages; those it shares with the drill come from questionfile/ and
// drill/.
#pragma once

#include "platform/files/message.h"
#include "util/uitext.h"

namespace recallix::review {

inline constexpr win::Message kReviewReadOnly{
    N_(".RCQ File Is Read-Only"),
    N_("This .RCQ File Cannot Be Written - The Review's Schedule And Disabled Questions Will Not "
       "Be Kept"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kReviewFileGone{
    N_(".RCQ Error"), N_("Cannot Review This .RCQ File - It Has Been Moved Or Deleted"),
    win::MB_ICONSTOP};
inline constexpr win::Message kReviewNotSaved{
    N_(".RCQ Error"),
    N_("Cannot Save The Review's Schedule - Please Check That The .RCQ File Can Be Written - The "
       "Review Keeps Its Changes Until It Ends"),
    win::MB_ICONSTOP};
inline constexpr win::Message kReviewNotLogged{
    N_(".RCQ Error"),
    N_("Cannot Add To The Review Log Beside The .RCQ File - The Grades Are Kept In The Schedule "
       "But Will Be Missing From The Statistics"),
    win::MB_ICONEXCLAMATION};
/// Caption and style of the summary at the end of a review; its text is made from the counts.
inline constexpr char kReviewSummaryCaption[] = N_("Review");

}  // namespace recallix::review
