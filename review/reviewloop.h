// The main window's File | Review: one question file reviewed from choice to save.
#pragma once

#include <optional>
#include <string>

#include "drill/standing.h"
#include "platform/windows/owl.h"
#include "review/fsrs.h"

namespace recallix::review {

/// What a review did, as its summary says it.
using ReviewTally = ReviewProgress;

/// "Reviewed 12 - Again 3 - New 5 - The Next Question Is Due 2026-03-04 09:40" (local time),
/// or "... - Nothing Is Due" when no question has a due time.
std::string SummaryText(const ReviewTally& tally, std::optional<UnixTime> nextDue);

/// Lets the user choose a question file and reviews it: the due questions, most overdue first,
/// then new ones up to the day's limit, until nothing is left for today or the user leaves;
/// each grade is saved as it is given, and a summary ends the review. `report` is told where
/// the student stands once the file is loaded, after each question and before the summary.
void RunReview(win::TWindow& mainWindow, const StandingReport& report = {});

}  // namespace recallix::review
