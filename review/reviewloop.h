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
struct ReviewTally {
  int reviewed = 0;  ///< Grades given.
  int again = 0;     ///< Of them, Again.
  int newSeen = 0;   ///< Questions seen for the first time.
  int recalled = 0;  ///< Grades other than Again given to questions in review (learnt ones).
  int learnt = 0;    ///< Grades given to questions in review: what the retention counts.
};

/// The summary as one block, a line each: the questions reviewed, those answered Again, the
/// new ones, the retention of the review's learnt questions (when it had any), and when the
/// next question is due (local time as the user's locale writes it) or that nothing is due.
std::string SummaryText(const ReviewTally& tally, std::optional<UnixTime> nextDue);

/// File | Review (Ctrl+R): reviews the deck in view (review/deckinview.h) without asking for
/// a file; with none, as RunReviewOfAnotherDeck.
void RunReview(win::TWindow& mainWindow, const StandingReport& report = {});

/// File | Review Another Deck...: lets the user choose a question file and reviews it.
void RunReviewOfAnotherDeck(win::TWindow& mainWindow, const StandingReport& report = {});

/// Reviews `fileName`: the due questions, most overdue first, then new ones up to the day's
/// limit, until nothing is left for today or the user leaves; each grade is saved as it is
/// given and can be taken back (Ctrl+Z, Undo), several one after another; a summary ends the
/// review, from which the user may still take back a grade or, when nothing is due, review
/// ahead. The file becomes the deck in view. `report` is told where the student stands in the
/// file once it is loaded, after each question and before the summary.
void ReviewDeck(win::TWindow& mainWindow, const char* fileName, const StandingReport& report = {});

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
/// A summary of the whole session ends it, naming the earliest due time of all its decks; from
/// it a grade can still be taken back, and a source that can review ahead is offered to.
/// A session of one deck tells `report` where the student stands in its file, as ReviewDeck
/// says.
ReviewTally RunReviewSession(win::TWindow& owner, QuestionSource& source,
                             std::vector<DeckWriting> writing, const StandingReport& report = {});

}  // namespace recallix::review
