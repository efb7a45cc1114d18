// The main window's File | Review: one question file reviewed from choice to save.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "drill/standing.h"
#include "platform/files/message.h"
#include "platform/windows/owl.h"
#include "review/fsrs.h"
#include "review/source.h"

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

/// Whether the review may write a deck's file, and what to say of it.
struct DeckWriting {
  bool writable = true;
  /// Said once, before the deck's first question (why it is reviewed in memory); null: nothing.
  const win::Message* sayFirst = nullptr;
};

/// Reviews what `source` gives, in its order, until it gives nothing more or the user leaves:
/// each grade (and each disable) saved into the file of its own deck at once, unless
/// `writing` (one per deck; missing ones writable) says it is not to be written; a failing
/// save is said once per deck. The dialogs' caption names the deck each question comes from.
/// A summary of the whole session ends it, naming the earliest due time of all its decks.
/// A session of one deck tells `report` where the student stands in its file, as RunReview
/// says.
ReviewTally RunReviewSession(win::TWindow& owner, QuestionSource& source,
                             std::vector<DeckWriting> writing, const StandingReport& report = {});

}  // namespace recallix::review
