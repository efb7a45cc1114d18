#include "review/reviewloop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "conflicts/conflictprompt.h"
#include "drill/drillmessages.h"
#include "filedialog/questionfiledialog.h"
#include "history/reviewlog.h"
#include "platform/files/filelock.h"
#include "platform/files/profile.h"
#include "platform/windows/commdlg.h"
#include "platform/windows/language.h"
#include "platform/windows/user.h"
#include "questionfile/format.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "review/deck.h"
#include "review/deckinview.h"
#include "review/reviewdialogs.h"
#include "review/reviewmessages.h"
#include "review/source.h"
#include "util/messagetext.h"

namespace recallix::review {

namespace {

// The moment of a grade given at `now`, to the millisecond of the system clock when `now` is
// its second (a test's clock gives whole seconds).
history::MomentMs MomentOfGrade(UnixTime now) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return ms / 1000 == now ? ms : now * 1000;
}

std::string ReadText(const char* fileName, int n) {
  char buffer[kEntryTextSize];
  // An entry that is not in the file comes back as "!"; Pass tests the text with IsMissingEntry.
  win::GetPrivateProfileString(kSection, EntryKey(static_cast<std::int16_t>(n)).c_str(), "!",
                               buffer, kEntryTextSize, fileName);
  return buffer;
}

void Say(win::TWindow& owner, const win::Message& message) {
  win::MessageBox(owner.HWindow, message);
}

// Whether the file can be reviewed at all; says why not.
bool CanBeReviewed(win::TWindow& owner, const char* name) {
  switch (win::GetProfileFileState(name)) {
    case win::ProfileFileState::kFile:
      break;
    case win::ProfileFileState::kMissing:
      Say(owner, kReviewFileGone);
      return false;
    case win::ProfileFileState::kNotAFile:
      Say(owner, kNotARegularFile);
      return false;
    case win::ProfileFileState::kTooLarge:
      Say(owner, kFileTooLarge);
      return false;
  }
  if (!win::GetProfileVersion(name).exists) {
    Say(owner, kCannotReadFile);
    return false;
  }
  return true;
}

// One grade as it was given, with what it changed, so that it can be taken back.
struct GivenGrade {
  Pick pick;
  MemoryState before;
  std::uint32_t digestBefore = 0;
  bool aheadBefore = false;
  ReviewTally tally;  ///< The tallies before the grade.
  bool firstSeen = false;
  history::MomentMs moment = 0;  ///< As the log has it.
};

class Review {
 public:
  Review(win::TWindow& owner, QuestionSource& source, std::vector<DeckWriting> writing,
         const StandingReport& report)
      : owner_(owner), source_(source), writing_(std::move(writing)), report_(report) {
    writing_.resize(source_.DeckCount());
    for (std::size_t i = 0; i < source_.DeckCount(); ++i) {
      schedulers_.emplace_back(source_.DeckAt(i));
    }
    failureSaid_.assign(source_.DeckCount(), false);
    logFailureSaid_.assign(source_.DeckCount(), false);
  }

  ReviewTally Run() {
    Tell(Standing::Stage::kReviewing);
    for (;;) {
      while (Pass()) {
        Tell(Standing::Stage::kReviewing);
      }
      std::optional<UnixTime> nextDue;
      const UnixTime now = Now();
      for (std::size_t i = 0; i < source_.DeckCount(); ++i) {
        Save(i);
        const auto due = OutlookOf(source_.DeckAt(i), now).nextDue;
        if (due && (!nextDue || *due < *nextDue)) nextDue = due;
      }
      Tell(Standing::Stage::kReviewed);
      const std::string text = SummaryText(tally_, nextDue);
      if (win::GetApplication()->Ending()) {
        // The program ends: the box says it on the standard error, and nothing waits.
        win::MessageBox(owner_.HWindow,
                        {kReviewSummaryCaption, text.c_str(), win::MB_ICONINFORMATION});
        return tally_;
      }
      const bool ahead = source_.CanReviewAhead(now) && !source_.Next(now);
      const std::string deck = SummaryName();
      const int result = ShowReviewSummary(text, !given_.empty(), ahead, deck, &owner_);
      if (result == kUndoCommand) {
        TakeBack();
      } else if (result != kReviewAheadCommand || !source_.ReviewAhead()) {
        return tally_;
      }
    }
  }

 private:
  // The file of a review of one deck with what the review has done, for the main window.
  void Tell(Standing::Stage stage) const {
    if (!report_ || source_.DeckCount() != 1) return;
    const Deck& deck = source_.DeckAt(0);
    Standing standing;
    standing.stage = stage;
    standing.fileName = deck.fileName;
    standing.readOnly = !writing_[0].writable;
    const DeckStatus status = DeckStatusNow(deck);
    standing.deck = CountStatus(status.maximumQuestion, status.status);
    const Outlook outlook = OutlookOf(deck, Now());
    standing.deck.review =
        ReviewCounts{outlook.dueToday, outlook.nextDue, outlook.newToday, outlook.neverReviewed};
    standing.reviewed = {tally_.reviewed, tally_.again, tally_.newSeen};
    report_(standing);
  }

  ReviewState StateAt(UnixTime now, const Deck& deck) {
    SessionCounts counts;
    for (std::size_t i = 0; i < source_.DeckCount(); ++i) {
      const SessionCounts c = CountsOf(source_.DeckAt(i), now, ReviewDayOf(now), source_.Ahead());
      counts.fresh += c.fresh;
      counts.learning += c.learning;
      counts.due += c.due;
    }
    if (const std::optional<int> left = source_.NewLeft(now)) {
      counts.fresh = std::min(counts.fresh, *left);
    }
    return {counts, !given_.empty(), deck.fileName};
  }

  // What the summary's caption names: the one deck, or the folder that holds every deck of
  // the session (a collection's); empty when there is none.
  std::string SummaryName() {
    if (source_.DeckCount() == 0) return {};
    std::string common = source_.DeckAt(0).fileName;
    if (source_.DeckCount() == 1) return common;
    for (std::size_t i = 1; i < source_.DeckCount(); ++i) {
      const std::string& name = source_.DeckAt(i).fileName;
      std::size_t same = 0;
      while (same < common.size() && same < name.size() && common[same] == name[same]) ++same;
      common.resize(same);
    }
    const std::size_t slash = common.rfind('/');
    return slash == std::string::npos ? std::string() : common.substr(0, std::max<std::size_t>(slash, 1));
  }

  static bool CanAsk(const ReviewQuestion& q) { return !q.missing && !q.disabled && !q.skipped; }

  // One question: shown, answered, graded (or a grade taken back). False when the review ends.
  bool Pass() {
    UnixTime now = Now();
    std::optional<Pick> pick = std::exchange(askAgain_, std::nullopt);
    if (pick && !CanAsk(source_.DeckAt(pick->deck).questions[pick->question])) pick.reset();
    if (!pick) pick = source_.Next(now);
    if (!pick) return false;
    Deck& deck = source_.DeckAt(pick->deck);
    ReviewQuestion& q = deck.questions[pick->question];
    if (const win::Message* first = std::exchange(writing_[pick->deck].sayFirst, nullptr)) {
      Say(owner_, *first);
    }
    // The dialogs' caption names the file the question comes from.
    OpenFileState& file = OpenFile();
    std::strncpy(file.QuestionFileName, deck.fileName.c_str(), kFileNameSize - 1);
    file.QuestionFileName[kFileNameSize - 1] = '\0';
    const std::string question = ReadText(deck.fileName.c_str(), q.number);
    const std::string answer = ReadText(deck.fileName.c_str(), q.number + 1);
    if (IsMissingEntry(question)) {
      // Changed on disk since the review began.
      q.missing = true;
      source_.Changed(pick->deck);
      return true;
    }
    if (const std::uint32_t digest = QuestionDigest(question, answer); digest != q.digest) {
      // Another question under this number now: it starts new.
      q.digest = digest;
      q.memory = {};
      source_.Changed(pick->deck);
    }
    const int asked = ShowReviewQuestion(question.c_str(), StateAt(now, deck), &owner_);
    if (asked == kUndoCommand) return TakeBack();
    if (asked != win::IDOK) return false;
    if (IsMissingEntry(answer)) {
      Say(owner_, kMissingAnswer);
      q.skipped = true;
      source_.Changed(pick->deck);
      return true;
    }
    // The buttons show the intervals of this moment, and the grade takes effect at it.
    now = Now();
    const std::array<Outcome, 4> outcomes = schedulers_[pick->deck].Preview(q.memory, now);
    std::array<UnixTime, 4> intervals;
    for (std::size_t i = 0; i < 4; ++i) intervals[i] = outcomes[i].state.due - now;
    const auto shown = std::chrono::steady_clock::now();
    const int result =
        ShowReviewAnswer(question.c_str(), answer.c_str(), intervals, StateAt(now, deck), &owner_);
    if (result == kUndoCommand) return TakeBack();
    if (result == kDisableCommand) {
      q.disabled = true;
      q.disableChanged = true;
      source_.Changed(pick->deck);
      Save(pick->deck);
      return true;
    }
    const auto grade = GradeOfCommand(result);
    if (!grade) return false;
    Give(*pick, *grade, outcomes[static_cast<std::size_t>(*grade) - 1], now,
         std::chrono::steady_clock::now() - shown);
    return true;
  }

  // A grade given: logged, the question's new state, the tallies and the day's count of new
  // questions, saved at once. Every grade of the review passes here.
  void Give(Pick pick, Grade grade, const Outcome& outcome, UnixTime now,
            std::chrono::steady_clock::duration took) {
    Deck& deck = source_.DeckAt(pick.deck);
    ReviewQuestion& q = deck.questions[pick.question];
    GivenGrade given{pick,
                     q.memory,
                     q.digest,
                     q.reviewedAhead,
                     tally_,
                     q.memory.state == CardState::kNew,
                     MomentOfGrade(now)};
    if (given.firstSeen) {
      ++tally_.newSeen;
      ++deck.newSeenUnsaved;
    }
    if (q.memory.state == CardState::kReview) {
      ++tally_.learnt;
      if (grade != Grade::kAgain) ++tally_.recalled;
    }
    ++tally_.reviewed;
    if (grade == Grade::kAgain) ++tally_.again;
    Log(pick.deck, q, grade, outcome, given.moment, took);
    q.memory = outcome.state;
    q.reviewedAhead = q.reviewedAhead || source_.Ahead();
    q.changed = true;
    given_.push_back(given);
    source_.Changed(pick.deck);
    Save(pick.deck);
  }

  // The last grade taken back: logged, the question's state, the tallies and the day's count
  // of new questions as they were before it, saved at once (a question new before it loses
  // its line), and the question asked again next. Every undo of the review passes here.
  bool TakeBack() {
    if (given_.empty()) return true;
    const GivenGrade given = given_.back();
    given_.pop_back();
    Deck& deck = source_.DeckAt(given.pick.deck);
    ReviewQuestion& q = deck.questions[given.pick.question];
    LogUndo(given.pick.deck, q, given.moment);
    q.memory = given.before;
    q.digest = given.digestBefore;
    q.reviewedAhead = given.aheadBefore;
    q.changed = true;
    if (given.firstSeen) --deck.newSeenUnsaved;
    tally_ = given.tally;
    askAgain_ = given.pick;
    source_.Changed(given.pick.deck);
    Save(given.pick.deck);
    return true;
  }

  // The grade's line in the log beside its deck, before the schedule is written: a kill
  // between the two leaves a logged grade the schedule lacks, never a state without its grade.
  void Log(std::size_t index, const ReviewQuestion& q, Grade grade, const Outcome& outcome,
           history::MomentMs moment, std::chrono::steady_clock::duration took) {
    history::LoggedReview line;
    line.moment = moment;
    line.question = q.number;
    line.digest = q.digest;
    line.grade = static_cast<int>(grade);
    line.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    line.elapsedDays = q.memory.state == CardState::kNew ? 0 : outcome.elapsedDays;
    line.before = q.memory;
    line.after = outcome.state;
    Append(index, line);
  }

  // The undo's line: it names the moment of the grade it takes back.
  void LogUndo(std::size_t index, const ReviewQuestion& q, history::MomentMs graded) {
    history::LoggedReview line;
    line.kind = history::LogKind::kUndone;
    line.moment = std::max(MomentOfGrade(Now()), graded + 1);
    line.question = q.number;
    line.digest = q.digest;
    line.undoes = graded;
    Append(index, line);
  }

  void Append(std::size_t index, const history::LoggedReview& line) {
    if (!writing_[index].writable) return;
    const std::string& file = source_.DeckAt(index).fileName;
    if (!history::AppendToLog(history::LogPathOf(file), line) && !logFailureSaid_[index]) {
      logFailureSaid_[index] = true;
      Say(owner_, kReviewNotLogged);
    }
  }

  // Everything since the deck's last write, onto its file as it is now. A failure is said once
  // per deck; the changes stay and go with the next write.
  void Save(std::size_t index) {
    if (!writing_[index].writable) return;
    if (!SaveDeck(source_.DeckAt(index), ReviewDayOf(Now())) && !failureSaid_[index]) {
      failureSaid_[index] = true;
      Say(owner_, ReviewSaveFailureMessage(win::GetLastProfileWriteError()));
    }
  }

  win::TWindow& owner_;
  QuestionSource& source_;
  std::vector<DeckWriting> writing_;
  std::vector<ReviewScheduler> schedulers_;
  std::vector<bool> failureSaid_;
  std::vector<bool> logFailureSaid_;
  const StandingReport& report_;
  ReviewTally tally_;
  std::vector<GivenGrade> given_;
  std::optional<Pick> askAgain_;
};

}  // namespace

std::string SummaryText(const ReviewTally& tally, std::optional<UnixTime> nextDue) {
  // Composed with the counts and a time, so translated here, in the windows' language.
  const auto counted = [](const char* singular, const char* plural, int n) {
    return Formatted(win::DisplayPlural(singular, plural, static_cast<unsigned long>(n)).c_str(),
                     std::to_string(n).c_str());
  };
  std::string text = counted(NP_("%s question reviewed", "%s questions reviewed"), tally.reviewed);
  text += "\n" + counted(NP_("%s answered Again", "%s answered Again"), tally.again);
  text += "\n" + counted(NP_("%s new question", "%s new questions"), tally.newSeen);
  if (tally.learnt > 0) {
    const long percent = std::lround(100.0 * tally.recalled / tally.learnt);
    text += "\n" + Formatted(win::DisplayText(N_("Retention of today's reviews: %s %%")).c_str(),
                             std::to_string(percent).c_str());
  }
  if (!nextDue) return text + "\n" + win::DisplayText(N_("Nothing is due"));
  return text + "\n" +
         Formatted(win::DisplayText(N_("Next question due: %s")).c_str(),
                   win::LocalDateTimeText(*nextDue).c_str());
}

void RunReview(win::TWindow& mainWindow, const StandingReport& report) {
  const std::string inView = DeckInView();
  if (inView.empty()) {
    RunReviewOfAnotherDeck(mainWindow, report);
    return;
  }
  ReviewDeck(mainWindow, inView.c_str(), report);
}

void RunReviewOfAnotherDeck(win::TWindow& mainWindow, const StandingReport& report) {
  OpenFileState& file = OpenFile();
  file.QuestionFileName[0] = '\0';
  auto* dialog = new QuestionFileDialog(&mainWindow, win::OFN_FILEMUSTEXIST, 0,
                                        file.QuestionFileName, kFileNameSize - 1);
  if (win::GetApplication()->ExecDialog(dialog) != 1) return;
  const std::string name = file.QuestionFileName;
  ReviewDeck(mainWindow, name.c_str(), report);
}

void ReviewDeck(win::TWindow& mainWindow, const char* name, const StandingReport& report) {
  if (!CanBeReviewed(mainWindow, name)) return;
  // What a sync tool kept apart comes in first, so the review starts from every grade.
  conflicts::OfferMerge(mainWindow.HWindow, name);
  SetDeckInView(name);

  // Held for the whole review, as a drill holds it: another copy then works read-only.
  win::FileLock lock;
  bool readOnly = false;
  if (lock.Acquire(name) == win::FileLockResult::kHeldElsewhere) {
    readOnly = true;
    Say(mainWindow, kFileInUse);
  } else if (!win::IsProfileFileWritable(name)) {
    readOnly = true;
    Say(mainWindow, kReviewReadOnly);
  }
  Deck deck = LoadDeck(name);
  if (!UsableMaximumQuestion(deck.maximumQuestion)) {
    Say(mainWindow, deck.maximumQuestion > 997 ? kMaximumQuestionTooLarge : kMaximumQuestionError);
    return;
  }
  OneDeckSource source(std::move(deck));
  // What cannot be written has been said already, before the load.
  RunReviewSession(mainWindow, source, {{.writable = !readOnly, .sayFirst = nullptr}}, report);
}

ReviewTally RunReviewSession(win::TWindow& owner, QuestionSource& source,
                             std::vector<DeckWriting> writing, const StandingReport& report) {
  return Review(owner, source, std::move(writing), report).Run();
}

}  // namespace recallix::review
