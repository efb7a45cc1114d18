// The review's own messages; those it shares with the drill come from questionfile/ and
// drill/.
#pragma once

#include "platform/files/message.h"
#include "platform/files/profile.h"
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
inline constexpr win::Message kReviewNotSavedTooLarge{
    N_(".RCQ Error"),
    N_("Cannot Save The Review's Schedule - The .RCQ File Would Be Larger Than 16 MB - The Review "
       "Keeps Its Changes Until It Ends"),
    win::MB_ICONSTOP};
inline constexpr win::Message kReviewNotSavedReplaced{
    N_(".RCQ Error"),
    N_("Cannot Save The Review's Schedule - The .RCQ File Has Been Moved Or Replaced - The Review "
       "Keeps Its Changes Until It Ends"),
    win::MB_ICONSTOP};
inline constexpr win::Message kReviewNotSavedGone{
    N_(".RCQ Error"),
    N_("Cannot Save The Review's Schedule - The .RCQ File Has Been Moved Or Deleted - The Review "
       "Keeps Its Changes Until It Ends"),
    win::MB_ICONSTOP};

/// A failed save's message for its cause: the ones the student can act on are named, the
/// rest ask to check that the file can be written.
constexpr const win::Message& ReviewSaveFailureMessage(win::ProfileWriteError cause) {
  using E = win::ProfileWriteError;
  switch (cause) {
    case E::kTooLarge:
      return kReviewNotSavedTooLarge;
    case E::kElsewhere:
    case E::kReplaced:
    case E::kNotAFile:
    case E::kNotAProfile:
      return kReviewNotSavedReplaced;
    case E::kMissing:
      return kReviewNotSavedGone;
    default:
      return kReviewNotSaved;
  }
}

/// Caption and style of the summary at the end of a review; its text is made from the counts.
inline constexpr char kReviewSummaryCaption[] = N_("Review");

}  // namespace recallix::review
