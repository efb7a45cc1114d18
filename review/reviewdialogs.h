// The review's dialogs: the question as the drill shows it; the question again above its
// answer, a thin rule between them, with the four grades in one row, each labelled with its
// key and when the question would come back; and the summary at the end. Each shows what is
// left of the review, and offers to take back the last grade.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/windows/owl.h"
#include "review/deck.h"
#include "review/fsrs.h"

namespace recallix::review {

/// Results of the answer dialog besides 2 (leave the review) and 109 (disable).
inline constexpr int kAgainCommand = 201;
inline constexpr int kHardCommand = 202;
inline constexpr int kGoodCommand = 1;  ///< The default button: Enter and Space grade Good.
inline constexpr int kEasyCommand = 204;
inline constexpr int kDisableCommand = 109;
/// Ctrl+Z and the Undo button, in every dialog of the review: take back the last grade.
inline constexpr int kUndoCommand = 110;
/// The summary's Review Ahead button.
inline constexpr int kReviewAheadCommand = 111;

/// Controls: the question dialog's text and counts; the answer dialog's question, rule,
/// answer and counts; the summary's text.
inline constexpr int kQuestionTextId = 20;
inline constexpr int kQuestionCountsId = 23;
inline constexpr int kAnswerQuestionId = 103;
inline constexpr int kAnswerTextId = 104;
inline constexpr int kAnswerRuleId = 105;
inline constexpr int kAnswerCountsId = 108;
inline constexpr int kSummaryTextId = 30;

/// The grade an answer dialog's result stands for, or nullopt for any other result.
std::optional<Grade> GradeOfCommand(int result);

/// When a question comes back, as a grade button says it: "1 min", "5.5 min", "3 days",
/// "2.1 months", "1.5 years", in the windows' language with its plural forms.
std::string IntervalText(UnixTime seconds);

/// A grade button's label: the grade, then on a line of its own its key and its interval
/// ("Good\n3 · 10 min").
std::string GradeLabel(Grade grade, UnixTime interval);

/// "New: 3   Learning: 1   Due: 12".
std::string CountsText(const SessionCounts& counts);

/// What a dialog of the review shows besides its texts.
struct ReviewState {
  SessionCounts counts;
  bool canUndo = false;  ///< A grade of this review can be taken back.
  /// The deck the question comes from, named in the caption; empty: the open file.
  std::string fileName;
};

/// Shows the question text (at most 1023 bytes) in DIALOG_REVIEWQUESTION; returns 1 to show
/// the answer (Enter, Space), 2 to leave the review, kUndoCommand.
int ShowReviewQuestion(const char* question, const ReviewState& state, win::TWindowsObject* owner);

/// Shows the question above its answer in DIALOG_REVIEWANSWER with the grade buttons labelled
/// by the intervals (Again first); returns a grade's command, 109, kUndoCommand or 2.
int ShowReviewAnswer(const char* question, const char* answer,
                     const std::array<UnixTime, 4>& intervals, const ReviewState& state,
                     win::TWindowsObject* owner);

/// Shows the summary `text` of the review of `fileName` in DIALOG_REVIEWSUMMARY; returns 1
/// (Close, Enter) or 2 (Escape), kUndoCommand when `canUndo`, kReviewAheadCommand when
/// `canReviewAhead` (Undo and Review Ahead are shown only then).
int ShowReviewSummary(const std::string& text, bool canUndo, bool canReviewAhead,
                      const std::string& fileName, win::TWindowsObject* owner);

}  // namespace recallix::review
