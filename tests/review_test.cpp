// A review driven through its real dialogs: grades by key and by button, a question graded
// Again coming back, the question above its answer and the grades in a row, the counts, undo
// (the file checked after each), review ahead, the deck in view, the day's limit of new
// questions and the 04:00 boundary, a changed question starting new, a file changed by
// another writer meanwhile, and a read-only file.
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "drill/caption.h"
#include "drill/drillmessages.h"
#include "drill_fixture.h"
#include "history/reviewlog.h"
#include "message_records.h"
#include "platform/files/filelock.h"
#include "platform/files/profile.h"
#include "platform/windows/language.h"
#include "questionfile/messages.h"
#include "review/deck.h"
#include "review/deckinview.h"
#include "review/reviewdialogs.h"
#include "review/reviewloop.h"
#include "review/reviewmessages.h"
#include "review/schedule.h"

namespace recallix::review {
namespace {

using win::testing::Modal;

// 2026-03-02 09:30 UTC.
constexpr UnixTime kT = 1772443800;
constexpr UnixTime kMinute = 60;
constexpr UnixTime kDay = 86400;

const std::string kDeck =
    "[RECALLIX]\nNoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\nHighRange=  3\n"
    "Frequency= 50\nLastQuestionAdded=  1\nMaximumQuestion=3\n"
    "  1=What is the capital of France?\n  2=Paris\n  3=Tokyo is the capital of?\n  4=Japan\n"
    "PriorityList=0000\n";

// The review's loop as FSRS-6 drives it, for a deck that keeps FSRS-6 for its new questions;
// FSRS-7, the model of a deck that does not, has tests of its own below.
const std::string kSix = "[RECALLIX REVIEW]\nModel=FSRS-6\n";

// The summary's lines for these counts and due time.
std::string Summary(int reviewed, int again, int fresh, std::optional<UnixTime> due,
                    std::optional<int> retention = std::nullopt) {
  const auto plural = [](int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string text = plural(reviewed, "question reviewed", "questions reviewed") + "\n" +
                     std::to_string(again) + " answered Again\n" +
                     plural(fresh, "new question", "new questions");
  if (retention) text += "\nRetention of today's reviews: " + std::to_string(*retention) + " %";
  if (!due) return text + "\nNothing is due";
  return text + "\nNext question due: " + win::LocalDateTimeText(*due);
}

class ReviewTest : public testing::DrillFixture {
 protected:
  void SetUp() override {
    DrillFixture::SetUp();
    if (const char* zone = std::getenv("TZ")) oldZone_ = zone;
    UseZone("UTC0");
    SetClock([this] { return now_; });
    SetDeckInView({});
  }
  void TearDown() override {
    SetClock({});
    if (oldZone_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", oldZone_.c_str(), 1);
    }
    tzset();
    DrillFixture::TearDown();
  }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

  // The question dialog showing `text`, answered by `act`.
  void ExpectQuestion(std::string text, std::function<void(Modal&)> act) {
    ExpectDialog("DIALOG_REVIEWQUESTION", [text, act](Modal& m) {
      EXPECT_EQ(m.ControlText(kQuestionTextId), text);
      act(m);
    });
  }
  // The answer dialog showing the question `question` above the answer `text` and these
  // intervals on the grade buttons (when given), answered by `act`.
  void ExpectAnswer(std::string question, std::string text, std::vector<std::string> intervals,
                    std::function<void(Modal&)> act) {
    ExpectDialog("DIALOG_REVIEWANSWER", [question, text, intervals, act](Modal& m) {
      EXPECT_EQ(m.ControlText(kAnswerQuestionId), question);
      EXPECT_EQ(m.ControlText(kAnswerTextId), text);
      EXPECT_EQ(m.DefaultButtonId(), kGoodCommand);
      if (!intervals.empty()) {
        const int ids[] = {kAgainCommand, kHardCommand, kGoodCommand, kEasyCommand};
        const char* names[] = {"Again", "Hard", "Good", "Easy"};
        for (std::size_t i = 0; i < 4; ++i) {
          EXPECT_EQ(m.ControlText(ids[i]), std::string(names[i]) + "\n" + std::to_string(i + 1) +
                                               " \xC2\xB7 " + intervals[i]);
        }
      }
      EXPECT_TRUE(m.CutTexts().empty());
      act(m);
    });
  }
  static std::function<void(Modal&)> Key(char key) {
    return [key](Modal& m) { win::testing::PressKey(m.Handle(), static_cast<win::UINT>(key)); };
  }
  static std::function<void(Modal&)> Click(int id) {
    return [id](Modal& m) { m.Click(id); };
  }
  static std::function<void(Modal&)> Enter() {
    return [](Modal& m) { m.PressEnter(); };
  }
  static std::function<void(Modal&)> Space() {
    return [](Modal& m) { win::testing::PressKey(m.Handle(), win::VK_SPACE); };
  }
  static std::function<void(Modal&)> Escape() {
    return [](Modal& m) { m.PressEscape(); };
  }
  // The review's closing summary, closed with Enter unless `act` says otherwise.
  void ExpectSummary(std::string text, std::function<void(Modal&)> act = Enter()) {
    ExpectDialog("DIALOG_REVIEWSUMMARY", [text, act](Modal& m) {
      EXPECT_EQ(m.ControlText(kSummaryTextId), text);
      EXPECT_TRUE(m.CutTexts().empty());
      act(m);
    });
  }
  void ExpectMessage(const win::Message& message) {
    seam_.Expect([message](Modal& m) {
      ASSERT_EQ(m.Kind(), win::testing::ModalKind::MessageBox);
      EXPECT_EQ(m.Text(), message.text);
      EXPECT_EQ(m.Caption(), message.caption);
      m.PressEnter();
    });
  }
  void Review() { RunReviewOfAnotherDeck(main_); }
  // The review section's lines as the scheduler gives them for these grades.
  static std::string Line(const std::string& q, const std::string& a,
                          std::initializer_list<std::pair<UnixTime, Grade>> grades) {
    const Scheduler scheduler;
    MemoryState s;
    for (const auto& [at, g] : grades) s = scheduler.Next(s, at, g).state;
    return FormatStateLine({s, QuestionDigest(q, a)});
  }

  UnixTime now_ = kT;
  std::string oldZone_;
};

TEST_F(ReviewTest, GradesByKeyAndButtonAndAnAgainComesBackInTheSameReview) {
  testing::WriteBytes(file_, kDeck + kSix);
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("What is the capital of France?", "Paris", {"1 min", "5.5 min", "10 min", "8 days"},
               Key('1'));
  // Question 1 is a minute away; the new question 3 comes first.
  ExpectQuestion("Tokyo is the capital of?", Enter());
  ExpectAnswer("Tokyo is the capital of?", "Japan", {}, [this](Modal& m) {
    now_ += 2 * kMinute;
    m.Click(kEasyCommand);
  });
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("What is the capital of France?", "Paris", {"1 min", "5.5 min", "10 min", "1 day"},
               Enter());
  // Good on the first step leads to the second, ten minutes on; nothing else is left, so it
  // is asked early, and Space grades it Good.
  ExpectQuestion("What is the capital of France?", Space());
  ExpectAnswer("What is the capital of France?", "Paris", {}, Space());
  // Each grade takes effect at the moment its answer was shown, as its button said.
  const UnixTime again = kT, easy = kT, good = kT + 2 * kMinute;
  const Scheduler scheduler;
  const MemoryState afterAgain = scheduler.Next({}, again, Grade::kAgain).state;
  const MemoryState afterGood = scheduler.Next(afterAgain, good, Grade::kGood).state;
  const UnixTime nextDue = scheduler.Next(afterGood, good, Grade::kGood).state.due;
  ExpectSummary(Summary(4, 1, 2, nextDue));
  Review();

  // The drill's section is as it was, byte for byte; the review's follows it.
  EXPECT_EQ(testing::ReadBytes(file_),
            kDeck + "[RECALLIX REVIEW]\nModel=FSRS-6\n1=" +
                Line("What is the capital of France?", "Paris",
                     {{again, Grade::kAgain}, {good, Grade::kGood}, {good, Grade::kGood}}) +
                "\nNewSeen=2026-03-02 2\n3=" +
                Line("Tokyo is the capital of?", "Japan", {{easy, Grade::kEasy}}) + "\n");

  // Every grade is in the log beside the file, with the states before and after it.
  const history::LogContents log = history::ReadLog(file_.string() + ".log");
  ASSERT_EQ(log.reviews.size(), 4u);
  EXPECT_TRUE(log.unreadable.empty());
  const struct {
    int question, grade;
    UnixTime at;
  } kLogged[] = {{1, 1, again}, {3, 4, easy}, {1, 3, good}, {1, 3, good}};
  for (std::size_t i = 0; i < 4; ++i) {
    const history::LoggedReview& r = log.reviews[i];
    EXPECT_EQ(r.kind, history::LogKind::kGraded);
    EXPECT_EQ(r.question, kLogged[i].question);
    EXPECT_EQ(r.grade, kLogged[i].grade);
    EXPECT_EQ(r.moment, kLogged[i].at * 1000);
    EXPECT_GE(r.durationMs, 0);
    EXPECT_EQ(r.elapsedDays, 0);
  }
  EXPECT_EQ(log.reviews[0].digest, QuestionDigest("What is the capital of France?", "Paris"));
  EXPECT_EQ(log.reviews[0].before, MemoryState{});
  EXPECT_EQ(log.reviews[0].after, afterAgain);
  EXPECT_EQ(log.reviews[2].before, afterAgain);
  EXPECT_EQ(log.reviews[2].after, scheduler.Next(afterAgain, good, Grade::kGood).state);
}

TEST_F(ReviewTest, ALogThatCannotBeWrittenIsSaidOnceAndTheScheduleIsKept) {
  testing::WriteBytes(file_, kDeck + kSix);
  std::filesystem::create_directory(file_.string() + ".log");
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("What is the capital of France?", "Paris", {}, Key('3'));
  ExpectMessage(kReviewNotLogged);
  ExpectQuestion("Tokyo is the capital of?", Enter());
  ExpectAnswer("Tokyo is the capital of?", "Japan", {}, Key('4'));
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("What is the capital of France?", "Paris", {}, Escape());
  ExpectSummary(Summary(2, 0, 2, kT + 10 * kMinute));
  Review();
  EXPECT_NE(testing::ReadBytes(file_).find("NewSeen=2026-03-02 2"), std::string::npos);
}

TEST_F(ReviewTest, TheDailyLimitOfNewQuestionsEndsAtFourInTheMorning) {
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  testing::WriteBytes(file_,
                      "[RECALLIX]\nMaximumQuestion=5\n  1=Q1\n  2=A1\n  3=Q3\n  4=A3\n"
                      "  5=Q5\n  6=A5\n[RECALLIX REVIEW]\nModel=FSRS-6\nNewPerDay=2\n");
  // 03:30 in Berlin: still the review day of 2026-03-01.
  now_ = kT - 7 * 60 * kMinute;
  ExpectOpen();
  ExpectQuestion("Q1", Enter());
  ExpectAnswer("Q1", "A1", {}, Key('4'));
  ExpectQuestion("Q3", Enter());
  ExpectAnswer("Q3", "A3", {}, Key('4'));
  const UnixTime nextDue = now_ + 8 * kDay;
  ExpectSummary(Summary(2, 0, 2, nextDue));
  Review();
  EXPECT_NE(testing::ReadBytes(file_).find("\nNewSeen=2026-03-01 2\n"), std::string::npos);

  now_ += 29 * kMinute;  // 03:59: the same day, nothing left
  ExpectOpen();
  ExpectSummary(Summary(0, 0, 0, nextDue));
  Review();

  now_ += kMinute;  // 04:00: a new day
  ExpectOpen();
  ExpectQuestion("Q5", Enter());
  ExpectAnswer("Q5", "A5", {}, Key('4'));
  ExpectSummary(Summary(1, 0, 1, nextDue));
  Review();
  EXPECT_NE(testing::ReadBytes(file_).find("\nNewSeen=2026-03-02 1\n"), std::string::npos);
}

TEST_F(ReviewTest, AQuestionChangedSinceItsLastReviewIsNew) {
  // Question 1 was learnt as another question; question 3 is known and due tomorrow.
  const Scheduler scheduler;
  const MemoryState learnt = scheduler.Next({}, kT - 9 * kDay, Grade::kEasy).state;
  const MemoryState known = scheduler.Next({}, kT - 7 * kDay, Grade::kEasy).state;
  const std::string review =
      "[RECALLIX REVIEW]\nModel=FSRS-6\n1=" +
      FormatStateLine({learnt, QuestionDigest("Capital of Spain?", "Paris")}) +
      "\n3=" + FormatStateLine({known, QuestionDigest("Tokyo is the capital of?", "Japan")}) + "\n";
  testing::WriteBytes(file_, kDeck + review);
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  // The intervals of a new question, not those of one reviewed nine days ago.
  ExpectAnswer("What is the capital of France?", "Paris", {"1 min", "5.5 min", "10 min", "8 days"},
               Escape());
  ExpectSummary(Summary(0, 0, 0, known.due));
  Review();
  EXPECT_EQ(testing::ReadBytes(file_), kDeck + review);
}

TEST_F(ReviewTest, AChangeByAnotherWriterDuringTheReviewIsKept) {
  testing::WriteBytes(file_, kDeck + kSix);
  const std::string theirs = Line("Q5", "A5", {{kT - kDay, Grade::kGood}});
  const std::string edited = "; edited while the review ran\n" + kDeck +
                             "  5=Q5\n  6=A5\n[RECALLIX REVIEW]\nModel=FSRS-6\n5=" + theirs + "\n";
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("What is the capital of France?", "Paris", {}, [&](Modal& m) {
    testing::WriteBytes(file_, edited);
    m.PressEnter();
  });
  ExpectQuestion("Tokyo is the capital of?", Escape());
  ExpectSummary(Summary(1, 0, 1, kT + 10 * kMinute));
  Review();
  EXPECT_EQ(testing::ReadBytes(file_),
            edited + "1=" + Line("What is the capital of France?", "Paris", {{kT, Grade::kGood}}) +
                "\nNewSeen=2026-03-02 1\n");
}

// A file that cannot be written, and one another copy of the program holds.
TEST_F(ReviewTest, AReadOnlyOrLockedFileIsReviewedInMemoryAndSaysSoOnce) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "read-only");
    std::filesystem::remove(file_);
    testing::WriteBytes(file_, kDeck + kSix);
    win::FileLock other;
    if (locked) {
      ASSERT_EQ(other.Acquire(file_.c_str()), win::FileLockResult::kHeld);
    } else {
      ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
    }
    ExpectOpen();
    ExpectMessage(locked ? kFileInUse : kReviewReadOnly);
    ExpectQuestion("What is the capital of France?", Enter());
    ExpectAnswer("What is the capital of France?", "Paris", {}, Key('3'));
    ExpectQuestion("Tokyo is the capital of?", Enter());
    ExpectAnswer("Tokyo is the capital of?", "Japan", {}, Key('1'));
    // Both in learning, nothing else left: the one due first, question 3 a minute on, early.
    ExpectQuestion("Tokyo is the capital of?", Enter());
    ExpectAnswer("Tokyo is the capital of?", "Japan", {}, Escape());
    ExpectSummary(Summary(2, 1, 2, kT + kMinute));
    Review();
    EXPECT_EQ(testing::ReadBytes(file_), kDeck + kSix);
    EXPECT_FALSE(std::filesystem::exists(file_.string() + ".log"))
        << "nothing kept, nothing logged";
  }
}

// A grade whose save fails says why, by the cause the file service tells: a file that would
// pass the size limit, a link put in the deck's place (which receives nothing), a deck
// deleted. The review goes on with its changes in memory while the deck is there to ask.
TEST_F(ReviewTest, AFailedSaveSaysItsCause) {
  const std::filesystem::path notes = file_.parent_path() / "notes.txt";
  const struct {
    const char* name;
    std::function<void()> spoil;  // what happens to the file while the first answer is up
    const win::Message* told;
    bool goesOn;  // the second question is still there to ask
  } cases[] = {
      {"grown to the size limit",
       [&] {
         std::string bytes = kDeck + "; ";
         bytes.append(win::kMaxProfileFileSize - bytes.size() - 40, 'x');
         testing::WriteBytes(file_, bytes + "\n");
       },
       &kReviewNotSavedTooLarge, true},
      {"a link in its place",
       [&] {
         std::filesystem::rename(file_, file_.parent_path() / "moved.rcq");
         std::filesystem::create_symlink(notes.filename(), file_);
       },
       &kReviewNotSavedReplaced, false},
      {"deleted", [&] { std::filesystem::remove(file_); }, &kReviewNotSavedGone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(file_);
    testing::WriteBytes(file_, kDeck + kSix);
    testing::WriteBytes(notes, "my notes\n");
    ExpectOpen();
    ExpectQuestion("What is the capital of France?", Enter());
    ExpectAnswer("What is the capital of France?", "Paris", {}, [&](Modal& m) {
      c.spoil();
      m.PressEnter();
    });
    ExpectMessage(*c.told);
    if (c.goesOn) ExpectQuestion("Tokyo is the capital of?", Escape());
    ExpectSummary(
        Summary(1, 0, 1, c.goesOn ? std::optional<UnixTime>(kT + 10 * kMinute) : std::nullopt));
    Review();
    EXPECT_EQ(testing::ReadBytes(notes), "my notes\n");
  }
}

// The folder cannot be written from the first grade on: the review says so once, at the
// first failed save, and goes on in memory.
TEST_F(ReviewTest, AFailedSaveIsSaidOnceForTheWholeReview) {
  testing::WriteBytes(file_, kDeck + kSix);
  const auto folderWritable = [this](bool writable) {
    std::filesystem::permissions(
        dir_.Path(), std::filesystem::perms::owner_write,
        writable ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
  };
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", [&](Modal& m) {
    folderWritable(false);
    m.PressEnter();
  });
  ExpectAnswer("What is the capital of France?", "Paris", {}, Key('3'));
  ExpectMessage(kReviewNotSaved);
  ExpectQuestion("Tokyo is the capital of?", Enter());
  ExpectAnswer("Tokyo is the capital of?", "Japan", {}, Key('3'));
  ExpectQuestion("What is the capital of France?", Escape());
  ExpectSummary(Summary(2, 0, 2, kT + 10 * kMinute));
  Review();
  folderWritable(true);
  EXPECT_EQ(seam_.Messages().size(), 1u);
  EXPECT_EQ(testing::ReadBytes(file_), kDeck + kSix);
}

// A question rewritten in an editor while the review runs is another question: it is asked
// as new, with a new question's intervals, and its old schedule is not carried over.
TEST_F(ReviewTest, AQuestionEditedDuringTheReviewStartsNew) {
  const Scheduler scheduler;
  const MemoryState known = scheduler.Next({}, kT - 8 * kDay, Grade::kEasy).state;
  const std::string review =
      "[RECALLIX REVIEW]\nModel=FSRS-6\n1=" +
      FormatStateLine({known, QuestionDigest("What is the capital of France?", "Paris")}) +
      "\n3=" + FormatStateLine({known, QuestionDigest("Tokyo is the capital of?", "Japan")}) + "\n";
  testing::WriteBytes(file_, kDeck + review);
  std::string edited = kDeck + review;
  edited.replace(edited.find("Tokyo is the capital of?"), 24, "Kyoto was the capital of?");
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("What is the capital of France?", "Paris", {}, [&](Modal& m) {
    testing::WriteBytes(file_, edited);
    m.PressEnter();
  });
  ExpectQuestion("Kyoto was the capital of?", Enter());
  ExpectAnswer("Kyoto was the capital of?", "Japan", {"1 min", "5.5 min", "10 min", "8 days"},
               Key('4'));
  ExpectDialog("DIALOG_REVIEWSUMMARY", [](Modal& m) {
    EXPECT_NE(m.ControlText(kSummaryTextId).find("\n1 new question\n"), std::string::npos)
        << m.ControlText(kSummaryTextId);
    m.PressEnter();
  });
  Review();
  const std::string file = testing::ReadBytes(file_);
  EXPECT_NE(
      file.find("\n3=" + Line("Kyoto was the capital of?", "Japan", {{kT, Grade::kEasy}}) + "\n"),
      std::string::npos)
      << file;
}

// File | Review from the main window: the window shows the file reviewed, its counts and what
// the review has done, from the load on, after each grade, and once the review has ended.
TEST_F(ReviewTest, TheMainWindowShowsTheFileReviewedDuringAndAfterTheReview) {
  testing::WriteBytes(file_, kDeck + kSix);
  MainWindow window(nullptr, "Recallix Main Window");
  ASSERT_TRUE(window.Create());
  window.SetReviewCommand(RunReview);
  const auto text = [&window](int id) {
    char text[1024];
    win::GetWindowText(win::GetDlgItem(window.HWindow, id), text, sizeof text);
    return std::string(text);
  };
  const std::time_t due = static_cast<std::time_t>(kT + 10 * kMinute);
  std::tm local{};
  localtime_r(&due, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  const std::string learning = std::string("Review: 1 due today, next due ") + when + "\n";
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", [&](Modal& m) {
    EXPECT_EQ(text(ID_STANDINGNAME), "Question file: " + file_.filename().string());
    EXPECT_EQ(text(ID_STANDINGCOUNTS),
              "2 questions: 2 enabled, 0 on the priority list, 0 disabled\nReview: no question "
              "reviewed yet\nNew: 2 questions never reviewed, the review takes 2 today\nThis "
              "review: 0 questions reviewed, 0 again, 0 new");
    m.PressEnter();
  });
  ExpectAnswer("What is the capital of France?", "Paris", {}, Key('3'));
  ExpectQuestion("Tokyo is the capital of?", [&](Modal& m) {
    EXPECT_EQ(text(ID_STANDINGCOUNTS),
              "2 questions: 2 enabled, 0 on the priority list, 0 disabled\n" + learning +
                  "New: 1 question never reviewed, the review takes 1 today\nThis review: 1 "
                  "question reviewed, 0 again, 1 new");
    m.PressEnter();
  });
  ExpectAnswer("Tokyo is the capital of?", "Japan", {}, Click(kDisableCommand));
  ExpectQuestion("What is the capital of France?", Escape());
  const std::string after =
      "2 questions: 1 enabled, 0 on the priority list, 1 disabled\n" + learning +
      "New: 0 questions never reviewed, the review takes 0 today\nLast review: 1 question "
      "reviewed, 0 again, 1 new";
  ExpectDialog("DIALOG_REVIEWSUMMARY", [&](Modal& m) {
    EXPECT_EQ(text(ID_STANDINGCOUNTS), after);
    m.PressEnter();
  });
  window.RunReview();
  EXPECT_EQ(text(ID_STANDINGNAME), "Question file: " + file_.filename().string());
  EXPECT_EQ(text(ID_STANDINGCOUNTS), after);
}

TEST_F(ReviewTest, ADisabledQuestionIsNeverReviewedAgain) {
  testing::WriteBytes(file_, kDeck + kSix);
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("What is the capital of France?", "Paris", {}, Click(kDisableCommand));
  ExpectQuestion("Tokyo is the capital of?", Escape());
  ExpectSummary(Summary(0, 0, 0, std::nullopt));
  Review();
  std::string disabled = kDeck + kSix;
  disabled.replace(disabled.find("PriorityList=0000"), 17, "PriorityList=0200");
  EXPECT_EQ(testing::ReadBytes(file_), disabled);

  ExpectOpen();
  ExpectQuestion("Tokyo is the capital of?", Escape());
  ExpectSummary(Summary(0, 0, 0, std::nullopt));
  Review();
}

// The drill's rules: a missing question is never shown, a missing answer is said and its
// question left out of the review; a file whose MaximumQuestion the drill refuses is refused.
TEST_F(ReviewTest, MissingEntriesFollowTheDrillsRules) {
  testing::WriteBytes(file_,
                      "[RECALLIX]\nMaximumQuestion=5\n  1=Q1\n  3=!not yet\n  4=A3\n"
                      "  5=Q5\n  6=A5\n" + kSix);
  ExpectOpen();
  ExpectQuestion("Q1", Enter());
  ExpectMessage(kMissingAnswer);
  ExpectQuestion("Q5", Enter());
  ExpectAnswer("Q5", "A5", {}, Key('4'));
  ExpectSummary(Summary(1, 0, 1, kT + 8 * kDay));
  Review();

  testing::WriteBytes(file_, "[RECALLIX]\nMaximumQuestion=4\n  1=Q1\n  2=A1\n");
  ExpectOpen();
  ExpectMessage(kMaximumQuestionError);
  Review();
  EXPECT_EQ(testing::ReadBytes(file_), "[RECALLIX]\nMaximumQuestion=4\n  1=Q1\n  2=A1\n");
}

// SIGTERM, SIGHUP, SIGINT or the end of the session during a review: the dialogs still to
// come yield at once, the review ends without a box, and every grade given is in the file.
TEST_F(ReviewTest, AnEndOfTheProgramEndsTheReviewWithItsGradesKept) {
  testing::WriteBytes(file_, kDeck + kSix);
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("What is the capital of France?", "Paris", {}, Key('3'));
  ExpectQuestion("Tokyo is the capital of?", [this](Modal& m) {
    app_.EndProgram(SIGTERM);
    m.PressEnter();
  });
  Review();
  EXPECT_EQ(testing::ReadBytes(file_),
            kDeck + "[RECALLIX REVIEW]\nModel=FSRS-6\n1=" +
                Line("What is the capital of France?", "Paris", {{kT, Grade::kGood}}) +
                "\nNewSeen=2026-03-02 1\n");
}

// Undo takes back the last grade, by Ctrl+Z or the button, in the question dialog, the
// answer dialog or the summary, several one after another: the state line (gone again for a
// question that was new), NewSeen and the tallies as they were, in the file too, and the
// question is asked again. With nothing to take back, Ctrl+Z does nothing.
TEST_F(ReviewTest, UndoTakesBackTheLastGradesAndAsksAgain) {
  testing::WriteBytes(file_, kDeck + kSix);
  const std::string france = "What is the capital of France?", tokyo = "Tokyo is the capital of?";
  const auto counts = [](int fresh, int learning, int due) {
    return "New: " + std::to_string(fresh) + "   Learning: " + std::to_string(learning) +
           "   Due: " + std::to_string(due);
  };
  const auto ctrlZ = [](Modal& m) { win::testing::PressKey(m.Handle(), 'Z', true); };
  const std::string afterGood =
      "[RECALLIX REVIEW]\nModel=FSRS-6\n1=" + Line(france, "Paris", {{kT, Grade::kGood}}) +
      "\nNewSeen=2026-03-02 1\n";
  ExpectOpen();
  ExpectQuestion(france, [&](Modal& m) {
    EXPECT_EQ(m.ControlText(kQuestionCountsId), counts(2, 0, 0));
    ctrlZ(m);  // nothing to take back: the question stays
    EXPECT_TRUE(m.IsOpen());
    m.PressEnter();
  });
  ExpectAnswer(france, "Paris", {}, [&](Modal& m) {
    EXPECT_EQ(m.ControlText(kAnswerCountsId), counts(2, 0, 0));
    m.PressEnter();
  });
  ExpectQuestion(tokyo, [&](Modal& m) {
    EXPECT_EQ(testing::ReadBytes(file_), kDeck + afterGood);
    EXPECT_EQ(m.ControlText(kQuestionCountsId), counts(1, 1, 0));
    ctrlZ(m);
  });
  // France again, as new as before, and nothing of the grade left in the file.
  ExpectQuestion(france, [&](Modal& m) {
    EXPECT_EQ(testing::ReadBytes(file_), kDeck + "[RECALLIX REVIEW]\nModel=FSRS-6\n");
    EXPECT_EQ(m.ControlText(kQuestionCountsId), counts(2, 0, 0));
    m.PressEnter();
  });
  ExpectAnswer(france, "Paris", {"1 min", "5.5 min", "10 min", "8 days"}, Key('3'));
  ExpectQuestion(tokyo, Enter());
  ExpectAnswer(tokyo, "Japan", {}, Key('4'));
  ExpectQuestion(france, Enter());
  // The button in the answer dialog takes back Tokyo's Easy; Tokyo is asked again.
  ExpectAnswer(france, "Paris", {}, [&](Modal& m) {
    EXPECT_EQ(m.ControlText(kAnswerCountsId), counts(0, 1, 0));
    m.Click(kUndoCommand);
  });
  ExpectQuestion(tokyo, [&](Modal& m) {
    EXPECT_EQ(testing::ReadBytes(file_), kDeck + afterGood);
    m.PressEscape();
  });
  // From the summary: France's Good too, and France asked again.
  ExpectSummary(Summary(1, 0, 1, kT + 10 * kMinute), Click(kUndoCommand));
  ExpectQuestion(france, [&](Modal& m) {
    EXPECT_EQ(testing::ReadBytes(file_), kDeck + "[RECALLIX REVIEW]\nModel=FSRS-6\n");
    m.PressEscape();
  });
  ExpectSummary(Summary(0, 0, 0, std::nullopt));
  Review();
  EXPECT_EQ(testing::ReadBytes(file_), kDeck + "[RECALLIX REVIEW]\nModel=FSRS-6\n");
  // The log has every grade and every undo, each undo naming the grade it took back.
  const history::LogContents log = history::ReadLog(file_.string() + ".log");
  ASSERT_EQ(log.reviews.size(), 6u);
  const history::LogKind kinds[] = {history::LogKind::kGraded, history::LogKind::kUndone,
                                    history::LogKind::kGraded, history::LogKind::kGraded,
                                    history::LogKind::kUndone, history::LogKind::kUndone};
  const std::size_t takesBack[] = {0, 0, 0, 0, 3, 2};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(log.reviews[i].kind, kinds[i]) << i;
    if (kinds[i] == history::LogKind::kUndone) {
      EXPECT_EQ(log.reviews[i].undoes, log.reviews[takesBack[i]].moment) << i;
      EXPECT_EQ(log.reviews[i].question, log.reviews[takesBack[i]].question) << i;
    }
  }
  EXPECT_TRUE(history::EffectiveGrades(log.reviews).empty());
}

// A grade taken back lowers the day's count of new questions the file holds as it is then,
// another copy's included, and leaves the line of a question reviewed before as it was.
TEST_F(ReviewTest, UndoWritesOntoTheFileAsItIsThen) {
  // Learnt eight days ago with Easy: due now.
  const MemoryState known = Scheduler().Next({}, kT - 8 * kDay, Grade::kEasy).state;
  ASSERT_EQ(known.due, kT);
  const std::string known3 =
      "3=" + FormatStateLine({known, QuestionDigest("Tokyo is the capital of?", "Japan")});
  testing::WriteBytes(file_, kDeck + "[RECALLIX REVIEW]\nModel=FSRS-6\n" + known3 + "\nNewSeen=2026-03-02 4\n");
  ExpectOpen();
  ExpectQuestion("Tokyo is the capital of?", Enter());
  ExpectAnswer("Tokyo is the capital of?", "Japan", {}, Key('2'));
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("What is the capital of France?", "Paris", {}, [&](Modal& m) {
    // Another copy counted two more new questions meanwhile.
    std::string there = testing::ReadBytes(file_);
    there.replace(there.find("NewSeen=2026-03-02 4"), 20, "NewSeen=2026-03-02 6");
    testing::WriteBytes(file_, "; theirs\n" + there);
    m.PressEnter();
  });
  ExpectQuestion("What is the capital of France?",
                 [&](Modal& m) { win::testing::PressKey(m.Handle(), 'Z', true); });
  ExpectQuestion("What is the capital of France?", [&](Modal& m) {
    const std::string file = testing::ReadBytes(file_);
    EXPECT_NE(file.find("NewSeen=2026-03-02 6\n"), std::string::npos) << file;
    EXPECT_EQ(file.find("\n1="), std::string::npos) << file;
    win::testing::PressKey(m.Handle(), 'Z', true);
  });
  ExpectQuestion("Tokyo is the capital of?", Escape());
  ExpectSummary(Summary(0, 0, 0, known.due));
  Review();
  EXPECT_EQ(testing::ReadBytes(file_),
            "; theirs\n" + kDeck + "[RECALLIX REVIEW]\nModel=FSRS-6\n" + known3 + "\nNewSeen=2026-03-02 6\n");
}

// With nothing due, the summary offers to review ahead: the reviewed questions due soonest
// first, each once, their states written as for any grade; then nothing more is offered.
TEST_F(ReviewTest, ReviewAheadAsksTheQuestionsDueSoonest) {
  const Scheduler scheduler;
  const MemoryState one = scheduler.Next({}, kT - kDay, Grade::kEasy).state;
  const MemoryState three = scheduler.Next({}, kT - 2 * kDay, Grade::kEasy).state;
  const auto line = [](int n, const MemoryState& m, const char* q, const char* a) {
    return std::to_string(n) + "=" + FormatStateLine({m, QuestionDigest(q, a)}) + "\n";
  };
  const char* france = "What is the capital of France?";
  const char* tokyo = "Tokyo is the capital of?";
  testing::WriteBytes(file_, kDeck + "[RECALLIX REVIEW]\nModel=FSRS-6\n" + line(1, one, france, "Paris") +
                                 line(3, three, tokyo, "Japan"));
  ExpectOpen();
  ExpectSummary(Summary(0, 0, 0, three.due), Click(kReviewAheadCommand));
  // Question 3 is due a day sooner than question 1.
  ExpectQuestion(tokyo, [](Modal& m) {
    EXPECT_EQ(m.ControlText(kQuestionCountsId), "New: 0   Learning: 0   Due: 2");
    m.PressEnter();
  });
  ExpectAnswer(tokyo, "Japan", {}, Key('3'));
  ExpectQuestion(france, Enter());
  ExpectAnswer(france, "Paris", {}, Key('1'));
  // France, lapsed, comes back in its relearning step; Escape leaves.
  const MemoryState threeAfter = scheduler.Next(three, kT, Grade::kGood).state;
  const MemoryState oneAfter = scheduler.Next(one, kT, Grade::kAgain).state;
  ExpectQuestion(france, Escape());
  ExpectSummary(Summary(2, 1, 0, oneAfter.due, 50), [](Modal& m) {
    // Both asked ahead already: nothing more to offer, so the button does nothing.
    m.Click(kReviewAheadCommand);
    EXPECT_TRUE(m.IsOpen());
    m.PressEnter();
  });
  Review();
  EXPECT_EQ(testing::ReadBytes(file_), kDeck + "[RECALLIX REVIEW]\nModel=FSRS-6\n" +
                                           line(1, oneAfter, france, "Paris") +
                                           line(3, threeAfter, tokyo, "Japan"));
}

// File | Review reviews the deck in view without asking, its name in the caption; the command
// for another deck asks, and the deck reviewed is in view afterwards.
TEST_F(ReviewTest, TheDeckInViewIsReviewedWithoutAsking) {
  testing::WriteBytes(file_, kDeck + kSix);
  SetDeckInView(file_);
  ExpectQuestion("What is the capital of France?", [&](Modal& m) {
    EXPECT_EQ(m.Caption(), DrillCaption(file_.c_str()));
    m.PressEscape();
  });
  ExpectSummary(Summary(0, 0, 0, std::nullopt));
  RunReview(main_);
  SetDeckInView({});
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Escape());
  ExpectSummary(Summary(0, 0, 0, std::nullopt));
  RunReview(main_);
  EXPECT_EQ(DeckInView(), file_);
}

// The answer dialog: the question above a rule above the answer, the grades in one row in
// their order (mirrored right to left), Disable and Leave on a row below, every grade's name
// and interval in its accessible name, and the access keys grading.
TEST_F(ReviewTest, TheAnswerDialogShowsTheQuestionAboveAndTheGradesInARow) {
  testing::WriteBytes(file_, kDeck + kSix);
  for (const bool rightToLeft : {false, true}) {
    SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
    win::testing::UseRightToLeftLayout(rightToLeft);
    SetDeckInView(file_);
    ExpectQuestion("What is the capital of France?", Enter());
    ExpectAnswer("What is the capital of France?", "Paris", {}, [rightToLeft](Modal& m) {
      const win::RECT question = m.ControlRect(kAnswerQuestionId);
      const win::RECT rule = m.ControlRect(kAnswerRuleId);
      const win::RECT answer = m.ControlRect(kAnswerTextId);
      EXPECT_LE(question.bottom, rule.top);
      EXPECT_LE(rule.bottom, answer.top);
      const int grades[] = {kAgainCommand, kHardCommand, kGoodCommand, kEasyCommand};
      for (std::size_t i = 0; i < 4; ++i) {
        const win::RECT r = m.ControlRect(grades[i]);
        EXPECT_EQ(r.top, m.ControlRect(kGoodCommand).top);
        EXPECT_GE(r.top, answer.bottom);
        if (i > 0) {
          const win::RECT before = m.ControlRect(grades[i - 1]);
          EXPECT_TRUE(rightToLeft ? r.right <= before.left : before.right <= r.left) << i;
        }
      }
      for (int id : {kDisableCommand, win::IDCANCEL}) {
        EXPECT_GE(m.ControlRect(id).top, m.ControlRect(kGoodCommand).bottom) << id;
      }
      const std::vector<std::string> names = m.AccessibleNames();
      EXPECT_NE(std::find(names.begin(), names.end(), "Good\n3 \xC2\xB7 10 min"), names.end());
      EXPECT_EQ(m.MarkedLabel(kGoodCommand).substr(0, 5), "&Good");
      m.PressAccessKey('g');
    });
    ExpectQuestion("Tokyo is the capital of?", Escape());
    ExpectSummary(Summary(1, 0, 1, kT + 10 * kMinute), [](Modal& m) { m.Click(kUndoCommand); });
    ExpectQuestion("What is the capital of France?", Escape());
    ExpectSummary(Summary(0, 0, 0, std::nullopt));
    RunReview(main_);
  }
  win::testing::UseRightToLeftLayout(false);
  EXPECT_EQ(testing::ReadBytes(file_), kDeck + "[RECALLIX REVIEW]\nModel=FSRS-6\n");
}

// A deck without a Model: its new questions are scheduled by FSRS-7, the buttons show its
// intervals, and the lines name the model and carry the fast trace; a question with an FSRS-6
// state stays on FSRS-6, its line written as FSRS-6 lines always were.
TEST_F(ReviewTest, NewQuestionsTakeFsrs7AndAnFsrs6StateKeepsItsModel) {
  const std::string tokyo = "Tokyo is the capital of?";
  const Scheduler six;
  const MemoryState known = six.Next({}, kT - 8 * kDay, Grade::kEasy).state;
  testing::WriteBytes(file_, kDeck + "[RECALLIX REVIEW]\n3=" +
                                 FormatStateLine({known, QuestionDigest(tokyo, "Japan")}) + "\n");
  ExpectOpen();
  ExpectQuestion(tokyo, Enter());
  ExpectAnswer(tokyo, "Japan", {}, Key('3'));
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("What is the capital of France?", "Paris",
               {"1 min", "14.3 hours", "4.8 days", "1.8 months"}, Key('3'));
  // The reference's figures: 4.8 days for Good, its due time cut to the second.
  const fsrs7::Scheduler seven;
  const fsrs7::Outcome good = seven.Next({}, kT * 1000, Grade::kGood);
  const MemoryState afterGood = ReviewScheduler(Deck{}).Next({}, kT, Grade::kGood).state;
  EXPECT_EQ(afterGood.model, Model::kFsrs7);
  EXPECT_EQ(afterGood.due, good.state.due / 1000);
  EXPECT_EQ(afterGood.stability, good.state.stability);
  EXPECT_EQ(afterGood.fastStability, good.state.fastStability);
  EXPECT_EQ(afterGood.difficulty, good.state.difficulty);
  const MemoryState tokyoAfter = six.Next(known, kT, Grade::kGood).state;
  ExpectSummary(Summary(2, 0, 1, afterGood.due, 100));
  Review();
  const std::string france = FormatStateLine({afterGood, QuestionDigest("What is the capital of France?", "Paris")});
  EXPECT_NE(france.find("review, model FSRS-7, due "), std::string::npos) << france;
  EXPECT_NE(france.find(", fast 3.13768, "), std::string::npos) << france;
  EXPECT_EQ(testing::ReadBytes(file_),
            kDeck + "[RECALLIX REVIEW]\n3=" + FormatStateLine({tokyoAfter, QuestionDigest(tokyo, "Japan")}) +
                "\n1=" + france + "\nNewSeen=2026-03-02 1\n");
  // The log holds both: the FSRS-6 grade as before, the FSRS-7 one with its model and fast trace.
  const history::LogContents log = history::ReadLog(file_.string() + ".log");
  ASSERT_EQ(log.reviews.size(), 2u);
  EXPECT_EQ(log.reviews[0].after, tokyoAfter);
  EXPECT_EQ(log.reviews[1].after, afterGood);
  EXPECT_EQ(log.reviews[1].before, MemoryState{});
}

// A learning step due just past 04:00 is shown early as any other within 20 minutes: one new
// question at 03:55:00, Good at 03:55:05, and it is asked again at once.
TEST_F(ReviewTest, ALearningStepPastFourInTheMorningIsShownEarly) {
  testing::WriteBytes(file_, "[RECALLIX]\nMaximumQuestion=1\n  1=Q1\n  2=A1\n" + kSix);
  const UnixTime before = kT - 5 * 60 * kMinute - 35 * kMinute;  // 03:55:00 UTC
  now_ = before;
  ExpectOpen();
  ExpectQuestion("Q1", [this](Modal& m) {
    now_ += 5;
    m.PressEnter();
  });
  ExpectAnswer("Q1", "A1", {}, Key('3'));
  ExpectQuestion("Q1", Escape());
  ExpectSummary(Summary(1, 0, 1, before + 5 + 10 * kMinute));
  Review();
}

// The summary's due time is one piece: no line breaks between its date and its time.
TEST(ReviewSummaryTextTest, TheDueTimeNeverBreaks) {
  const std::string when = win::LocalDateTimeText(kT);
  EXPECT_FALSE(when.empty());
  EXPECT_EQ(when.find(' '), std::string::npos) << when;
  const std::string text = SummaryText({3, 1, 2, 1, 1}, kT);
  EXPECT_EQ(text.substr(text.rfind('\n') + 1), "Next question due: " + when);
}

TEST(ReviewIntervalTextTest, AsTheGradeButtonsSayIt) {
  const struct {
    UnixTime seconds;
    const char* text;
  } cases[] = {
      {0, "1 min"},
      {60, "1 min"},
      {330, "5.5 min"},
      {6 * 60, "6 min"},
      {59 * 60 + 50, "60 min"},
      {3600, "1 hour"},
      {5400, "1.5 hours"},
      {kDay, "1 day"},
      {3 * kDay, "3 days"},
      // FSRS-7's fractions of a day and of an hour.
      {51620, "14.3 hours"},
      {412795, "4.8 days"},
      {9 * kDay + 23 * 3600, "10 days"},
      {29 * kDay, "29 days"},
      {30 * kDay, "1 month"},
      {63 * kDay, "2.1 months"},
      {364 * kDay, "12.1 months"},
      {365 * kDay, "1 year"},
      {36500 * kDay, "100 years"},
      {548 * kDay, "1.5 years"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntervalText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace recallix::review
