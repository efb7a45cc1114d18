#include "review/reviewloop.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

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

class Review {
 public:
  Review(win::TWindow& owner, QuestionSource& source, std::vector<DeckWriting> writing,
         const StandingReport& report)
      : owner_(owner), source_(source), writing_(std::move(writing)), report_(report) {
    writing_.resize(source_.DeckCount());
    for (std::size_t i = 0; i < source_.DeckCount(); ++i) {
      schedulers_.push_back(DeckScheduler(source_.DeckAt(i)));
    }
    failureSaid_.assign(source_.DeckCount(), false);
    logFailureSaid_.assign(source_.DeckCount(), false);
  }

  ReviewTally Run() {
    Tell(Standing::Stage::kReviewing);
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
    win::MessageBox(owner_.HWindow, {kReviewSummaryCaption, text.c_str(), win::MB_ICONINFORMATION});
    return tally_;
  }

 private:
  // One question: shown, answered, graded. False when the review ends.
  bool Pass() {
    UnixTime now = Now();
    const auto pick = source_.Next(now);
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
    if (ShowReviewQuestion(question.c_str(), &owner_) == win::IDCANCEL) return false;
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
    const int result = ShowReviewAnswer(answer.c_str(), intervals, &owner_);
    if (result == kDisableCommand) {
      q.disabled = true;
      q.disableChanged = true;
      source_.Changed(pick->deck);
      Save(pick->deck);
      return true;
    }
    const auto grade = GradeOfCommand(result);
    if (!grade) return false;
    if (q.memory.state == CardState::kNew) {
      ++tally_.newSeen;
      ++deck.newSeenUnsaved;
    }
    ++tally_.reviewed;
    if (*grade == Grade::kAgain) ++tally_.again;
    const Outcome& outcome = outcomes[static_cast<std::size_t>(*grade) - 1];
    Log(pick->deck, q, *grade, outcome, now, std::chrono::steady_clock::now() - shown);
    q.memory = outcome.state;
    q.changed = true;
    source_.Changed(pick->deck);
    Save(pick->deck);
    return true;
  }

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
    standing.reviewed = tally_;
    report_(standing);
  }

  // The grade's line in the log beside its deck, before the schedule is written: a kill
  // between the two leaves a logged grade the schedule lacks, never a state without its grade.
  void Log(std::size_t index, const ReviewQuestion& q, Grade grade, const Outcome& outcome,
           UnixTime now, std::chrono::steady_clock::duration took) {
    if (!writing_[index].writable) return;
    history::LoggedReview line;
    line.moment = MomentOfGrade(now);
    line.question = q.number;
    line.digest = q.digest;
    line.grade = static_cast<int>(grade);
    line.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    line.elapsedDays = q.memory.state == CardState::kNew ? 0 : outcome.elapsedDays;
    line.before = q.memory;
    line.after = outcome.state;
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
  std::vector<Scheduler> schedulers_;
  std::vector<bool> failureSaid_;
  std::vector<bool> logFailureSaid_;
  const StandingReport& report_;
  ReviewTally tally_;
};

}  // namespace

std::string SummaryText(const ReviewTally& tally, std::optional<UnixTime> nextDue) {
  // Composed with the counts and a time, so translated here, in the windows' language.
  std::string text =
      Formatted(win::DisplayText(N_("Reviewed %s - Again %s - New %s")).c_str(),
                std::to_string(tally.reviewed).c_str(), std::to_string(tally.again).c_str(),
                std::to_string(tally.newSeen).c_str());
  if (!nextDue) return text + win::DisplayText(N_(" - Nothing Is Due"));
  const std::time_t due = static_cast<std::time_t>(*nextDue);
  std::tm local{};
  localtime_r(&due, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  return text + Formatted(win::DisplayText(N_(" - The Next Question Is Due %s")).c_str(), when);
}

void RunReview(win::TWindow& mainWindow, const StandingReport& report) {
  OpenFileState& file = OpenFile();
  file.QuestionFileName[0] = '\0';
  auto* dialog = new QuestionFileDialog(&mainWindow, win::OFN_FILEMUSTEXIST, 0,
                                        file.QuestionFileName, kFileNameSize - 1);
  if (win::GetApplication()->ExecDialog(dialog) != 1) return;
  const char* name = file.QuestionFileName;
  if (!CanBeReviewed(mainWindow, name)) return;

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
