// A question file as the review sees it: every question with its memory state, the choice of
// the next question to ask, and the write of what the review changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/profile.h"
#include "review/fsrs.h"
#include "review/fsrs7.h"
#include "review/schedule.h"

namespace recallix::review {

struct ReviewQuestion {
  int number = 0;
  bool missing = false;        ///< Its entry is absent or begins with "!": never shown.
  bool answerMissing = false;  ///< Shown, then the drill's missing-answer message; never graded.
  bool disabled = false;       ///< Status "2" or "3" in PriorityList: never reviewed.
  bool skipped = false;        ///< Left out for the rest of this review (its answer is missing).
  std::uint32_t digest = 0;
  MemoryState memory;
  bool changed = false;  ///< Graded, or a grade taken back, since the last write.
  bool disableChanged = false;
  bool reviewedAhead = false;  ///< Asked in this review's review ahead: not asked ahead again.
};

struct Deck {
  std::string fileName;
  win::ProfilePlace place;  ///< Where the file was loaded from: its writes go only there.
  int maximumQuestion = 0;  ///< As the file says; questions are read only when 1 to 997, odd.
  int retentionPercent = kDefaultRetentionPercent;
  int newPerDay = kDefaultNewPerDay;
  std::optional<NewSeen> newSeen;       ///< As the file held it at the load or the last write.
  std::optional<WeightSet> parameters;  ///< The file's Parameters, when valid.
  Model newModel = Model::kFsrs7;       ///< The model of its new questions (Model=FSRS-6 keeps 6).
  std::vector<ReviewQuestion> questions;
  /// New questions seen since the last write, less those whose first grade was taken back.
  int newSeenUnsaved = 0;
  std::string status;  ///< PriorityList as loaded.
};

/// Whether MaximumQuestion is one the drill accepts: odd, 1 to 997.
bool UsableMaximumQuestion(int maximumQuestion);

/// Reads the file's questions, answers, statuses and review section through the profile
/// service. A state is taken only when its digest matches the question and answer now under
/// its number; DesiredRetention outside 70 to 99, a NewPerDay below 0 and Parameters that
/// ParseParameters refuses read as their defaults.
Deck LoadDeck(const char* fileName);

/// The new questions the day still allows.
int NewLeftToday(const Deck& deck, const ReviewDay& day);

/// The index in deck.questions of the question to ask next at `now`, or nullopt when nothing
/// is left for today: first a learning step that is due, then the reviews due today, most
/// overdue first, then new questions in number order while the day allows, and last a
/// learning step due within the next 20 minutes (shown early rather than waited for, also
/// when that is past the end of the review day). With `ahead` (review ahead), after those the
/// questions not yet asked ahead: the reviewed ones due soonest first, then the new ones in
/// number order past the day's limit.
std::optional<std::size_t> NextQuestion(const Deck& deck, UnixTime now, const ReviewDay& day,
                                        bool ahead = false);

/// What is left of a review at `now`, as its dialogs show it.
struct SessionCounts {
  int fresh = 0;     ///< New questions still to come.
  int learning = 0;  ///< Learning and relearning steps due by the end of the day.
  int due = 0;       ///< Reviews due by the end of the day (with `ahead`, and those not yet
                     ///< asked ahead).
  friend bool operator==(const SessionCounts&, const SessionCounts&) = default;
};
SessionCounts CountsOf(const Deck& deck, UnixTime now, const ReviewDay& day, bool ahead = false);

/// What a deck holds for the day, as the main window shows it.
struct Outlook {
  int dueToday = 0;  ///< Reviewed questions due before the day ends (learning steps included).
  int newToday = 0;  ///< New questions the day still allows.
  std::optional<UnixTime> nextDue;  ///< The earliest due time of a reviewed question.
  int neverReviewed = 0;            ///< Questions that can be asked and were never reviewed.
};
Outlook OutlookOf(const Deck& deck, UnixTime now);
/// The same, read from the file.
Outlook ReviewOutlook(const char* fileName, UnixTime now);

/// The file's MaximumQuestion and PriorityList as they stand once the review's disables are in:
/// read from the file as it is now, with the disables not yet written laid on as SaveDeck
/// lays them; as loaded where the file cannot be read.
struct DeckStatus {
  int maximumQuestion = 0;
  std::string status;
};
DeckStatus DeckStatusNow(const Deck& deck);

/// The scheduler for the deck's desired retention, with the file's Parameters when it has
/// valid ones and the defaults when not.
Scheduler DeckScheduler(const Deck& deck);

/// The review's scheduler for a deck: each question by the model its state belongs to, a new
/// question by the deck's model for new questions. FSRS-7's outcomes come back in the review's
/// terms: times in whole seconds (its due time cut to the second), its fast trace kept.
class ReviewScheduler {
 public:
  explicit ReviewScheduler(const Deck& deck);
  std::array<Outcome, 4> Preview(const MemoryState& card, UnixTime now) const;
  Outcome Next(const MemoryState& card, UnixTime now, Grade grade) const;
  /// The model a question in `card`'s state is scheduled by.
  Model ModelOf(const MemoryState& card) const;

 private:
  Scheduler six_;
  fsrs7::Scheduler seven_;
  Model newModel_;
};

/// Applies what the review changed onto the file as it is now, in one atomic replace per
/// section touched: the changed states (a question changed back to new loses its line), and
/// NewSeen, adding this review's new questions to the day's count the file holds (a count
/// taken back lowers it, never below 0), and the disables onto PriorityList as it stands. Every
/// other line stays as it is, an editor's change or another copy's review included. Returns
/// false when a write failed (win::GetLastProfileWriteError tells why); what was not
/// written stays marked as changed.
bool SaveDeck(Deck& deck, const ReviewDay& day);

}  // namespace recallix::review
