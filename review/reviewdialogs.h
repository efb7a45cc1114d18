// The review's question and answer dialogs: the question as the drill shows it, and the
// answer with the four grades, each labelled with when the question would come back.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/windows/owl.h"
#include "review/fsrs.h"

namespace recallix::review {

/// Results of the answer dialog besides 2 (leave the review) and 109 (disable).
inline constexpr int kAgainCommand = 201;
inline constexpr int kHardCommand = 202;
inline constexpr int kGoodCommand = 1;  ///< The default button: Enter grades Good.
inline constexpr int kEasyCommand = 204;
inline constexpr int kDisableCommand = 109;

/// The grade an answer dialog's result stands for, or nullopt for any other result.
std::optional<Grade> GradeOfCommand(int result);

/// When a question comes back, as a grade button says it: " 10 min", " 3 days",
/// " 2.1 months", " 1.5 years".
std::string IntervalText(UnixTime seconds);

/// Shows the question text (at most 1023 characters) in DIALOG_REVIEWQUESTION; returns 1 to
/// show the answer, 2 to leave the review.
int ShowReviewQuestion(const char* text, win::TWindowsObject* owner);

/// Shows the answer in DIALOG_REVIEWANSWER with the grade buttons labelled by the intervals
/// (Again first); returns the result: a grade's command, 109 or 2.
int ShowReviewAnswer(const char* text, const std::array<UnixTime, 4>& intervals,
                     win::TWindowsObject* owner);

}  // namespace recallix::review
