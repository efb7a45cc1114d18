// A review driven through its real dialogs: grades by key and by button, a question graded
// Again coming back, the day's limit of new questions and the 04:00 boundary, a changed
// question starting new, a file changed by another writer meanwhile, and a read-only file.
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "app/mainwindow.h"
#include "drill/drillmessages.h"
#include "drill_fixture.h"
#include "history/reviewlog.h"
#include "message_records.h"
#include "platform/files/filelock.h"
#include "platform/files/profile.h"
#include "questionfile/messages.h"
#include "review/deck.h"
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

std::string LocalMinute(UnixTime t) {
  const std::time_t time = static_cast<std::time_t>(t);
  std::tm local{};
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

class ReviewTest : public testing::DrillFixture {
 protected:
  void SetUp() override {
    DrillFixture::SetUp();
    if (const char* zone = std::getenv("TZ")) oldZone_ = zone;
    UseZone("UTC0");
    SetClock([this] { return now_; });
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
      EXPECT_EQ(m.ControlText(20), text);
      act(m);
    });
  }
  // The answer dialog showing `text` and these grade labels (when given), answered by `act`.
  void ExpectAnswer(std::string text, std::vector<std::string> labels,
                    std::function<void(Modal&)> act) {
    ExpectDialog("DIALOG_REVIEWANSWER", [text, labels, act](Modal& m) {
      EXPECT_EQ(m.ControlText(104), text);
      EXPECT_EQ(m.DefaultButtonId(), kGoodCommand);
      if (!labels.empty()) {
        const int ids[] = {kAgainCommand, kHardCommand, kGoodCommand, kEasyCommand};
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(m.ControlText(ids[i]), labels[i]);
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
  static std::function<void(Modal&)> Escape() {
    return [](Modal& m) { m.PressEscape(); };
  }
  // The review's closing summary.
  void ExpectSummary(std::string text) {
    seam_.Expect([text](Modal& m) {
      ASSERT_EQ(m.Kind(), win::testing::ModalKind::MessageBox);
      EXPECT_EQ(m.Caption(), kReviewSummaryCaption);
      EXPECT_EQ(m.Text(), text);
      EXPECT_EQ(m.Style(), win::MB_ICONINFORMATION);
      m.PressEnter();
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
  void Review() { RunReview(main_); }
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
  testing::WriteBytes(file_, kDeck);
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("Paris", {"Again 1 min", "Hard 6 min", "Good 10 min", "Easy 8 days"}, Key('1'));
  // Question 1 is a minute away; the new question 3 comes first.
  ExpectQuestion("Tokyo is the capital of?", Enter());
  ExpectAnswer("Japan", {}, [this](Modal& m) {
    now_ += 2 * kMinute;
    m.Click(kEasyCommand);
  });
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("Paris", {"Again 1 min", "Hard 6 min", "Good 1 day", "Easy 1 day"}, Enter());
  // Each grade takes effect at the moment its answer was shown, as its button said.
  const UnixTime again = kT, easy = kT, good = kT + 2 * kMinute;
  const Scheduler scheduler;
  const MemoryState afterAgain = scheduler.Next({}, again, Grade::kAgain).state;
  const UnixTime nextDue = scheduler.Next(afterAgain, good, Grade::kGood).state.due;
  ExpectSummary("Reviewed 3 - Again 1 - New 2 - The Next Question Is Due " + LocalMinute(nextDue));
  Review();

  // The drill's section is as it was, byte for byte; the review's follows it.
  EXPECT_EQ(testing::ReadBytes(file_),
            kDeck + "[RECALLIX REVIEW]\n1=" +
                Line("What is the capital of France?", "Paris",
                     {{again, Grade::kAgain}, {good, Grade::kGood}}) +
                "\nNewSeen=2026-03-02 2\n3=" +
                Line("Tokyo is the capital of?", "Japan", {{easy, Grade::kEasy}}) + "\n");

  // Every grade is in the log beside the file, with the states before and after it.
  const history::LogContents log = history::ReadLog(file_.string() + ".log");
  ASSERT_EQ(log.reviews.size(), 3u);
  EXPECT_TRUE(log.unreadable.empty());
  const struct {
    int question, grade;
    UnixTime at;
  } kLogged[] = {{1, 1, again}, {3, 4, easy}, {1, 3, good}};
  for (std::size_t i = 0; i < 3; ++i) {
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
  testing::WriteBytes(file_, kDeck);
  std::filesystem::create_directory(file_.string() + ".log");
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("Paris", {}, Key('3'));
  ExpectMessage(kReviewNotLogged);
  ExpectQuestion("Tokyo is the capital of?", Enter());
  ExpectAnswer("Japan", {}, Key('4'));
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("Paris", {}, Escape());
  ExpectSummary("Reviewed 2 - Again 0 - New 2 - The Next Question Is Due " +
                LocalMinute(kT + 10 * kMinute));
  Review();
  EXPECT_NE(testing::ReadBytes(file_).find("NewSeen=2026-03-02 2"), std::string::npos);
}

TEST_F(ReviewTest, TheDailyLimitOfNewQuestionsEndsAtFourInTheMorning) {
  UseZone("CET-1CEST,M3.5.0,M10.5.0/3");
  testing::WriteBytes(file_,
                      "[RECALLIX]\nMaximumQuestion=5\n  1=Q1\n  2=A1\n  3=Q3\n  4=A3\n"
                      "  5=Q5\n  6=A5\n[RECALLIX REVIEW]\nNewPerDay=2\n");
  // 03:30 in Berlin: still the review day of 2026-03-01.
  now_ = kT - 7 * 60 * kMinute;
  ExpectOpen();
  ExpectQuestion("Q1", Enter());
  ExpectAnswer("A1", {}, Key('4'));
  ExpectQuestion("Q3", Enter());
  ExpectAnswer("A3", {}, Key('4'));
  const std::string nextDue = LocalMinute(now_ + 8 * kDay);
  ExpectSummary("Reviewed 2 - Again 0 - New 2 - The Next Question Is Due " + nextDue);
  Review();
  EXPECT_NE(testing::ReadBytes(file_).find("\nNewSeen=2026-03-01 2\n"), std::string::npos);

  now_ += 29 * kMinute;  // 03:59: the same day, nothing left
  ExpectOpen();
  ExpectSummary("Reviewed 0 - Again 0 - New 0 - The Next Question Is Due " + nextDue);
  Review();

  now_ += kMinute;  // 04:00: a new day
  ExpectOpen();
  ExpectQuestion("Q5", Enter());
  ExpectAnswer("A5", {}, Key('4'));
  ExpectSummary("Reviewed 1 - Again 0 - New 1 - The Next Question Is Due " + nextDue);
  Review();
  EXPECT_NE(testing::ReadBytes(file_).find("\nNewSeen=2026-03-02 1\n"), std::string::npos);
}

TEST_F(ReviewTest, AQuestionChangedSinceItsLastReviewIsNew) {
  // Question 1 was learnt as another question; question 3 is known and due tomorrow.
  const Scheduler scheduler;
  const MemoryState learnt = scheduler.Next({}, kT - 9 * kDay, Grade::kEasy).state;
  const MemoryState known = scheduler.Next({}, kT - 7 * kDay, Grade::kEasy).state;
  const std::string review =
      "[RECALLIX REVIEW]\n1=" +
      FormatStateLine({learnt, QuestionDigest("Capital of Spain?", "Paris")}) +
      "\n3=" + FormatStateLine({known, QuestionDigest("Tokyo is the capital of?", "Japan")}) + "\n";
  testing::WriteBytes(file_, kDeck + review);
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  // The intervals of a new question, not those of one reviewed nine days ago.
  ExpectAnswer("Paris", {"Again 1 min", "Hard 6 min", "Good 10 min", "Easy 8 days"}, Escape());
  ExpectSummary("Reviewed 0 - Again 0 - New 0 - The Next Question Is Due " +
                LocalMinute(known.due));
  Review();
  EXPECT_EQ(testing::ReadBytes(file_), kDeck + review);
}

TEST_F(ReviewTest, AChangeByAnotherWriterDuringTheReviewIsKept) {
  testing::WriteBytes(file_, kDeck);
  const std::string theirs = Line("Q5", "A5", {{kT - kDay, Grade::kGood}});
  const std::string edited = "; edited while the review ran\n" + kDeck +
                             "  5=Q5\n  6=A5\n[RECALLIX REVIEW]\n5=" + theirs + "\n";
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("Paris", {}, [&](Modal& m) {
    testing::WriteBytes(file_, edited);
    m.PressEnter();
  });
  ExpectQuestion("Tokyo is the capital of?", Escape());
  ExpectSummary("Reviewed 1 - Again 0 - New 1 - The Next Question Is Due " +
                LocalMinute(kT + 10 * kMinute));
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
    testing::WriteBytes(file_, kDeck);
    win::FileLock other;
    if (locked) {
      ASSERT_EQ(other.Acquire(file_.c_str()), win::FileLockResult::kHeld);
    } else {
      ASSERT_EQ(chmod(file_.c_str(), 0444), 0);
    }
    ExpectOpen();
    ExpectMessage(locked ? kFileInUse : kReviewReadOnly);
    ExpectQuestion("What is the capital of France?", Enter());
    ExpectAnswer("Paris", {}, Key('3'));
    ExpectQuestion("Tokyo is the capital of?", Enter());
    ExpectAnswer("Japan", {}, Key('1'));
    // Both in learning, nothing else left: the one due first, question 3 a minute on, early.
    ExpectQuestion("Tokyo is the capital of?", Enter());
    ExpectAnswer("Japan", {}, Escape());
    ExpectSummary("Reviewed 2 - Again 1 - New 2 - The Next Question Is Due " +
                  LocalMinute(kT + kMinute));
    Review();
    EXPECT_EQ(testing::ReadBytes(file_), kDeck);
    EXPECT_FALSE(std::filesystem::exists(file_.string() + ".log")) << "nothing kept, nothing logged";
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
    testing::WriteBytes(file_, kDeck);
    testing::WriteBytes(notes, "my notes\n");
    ExpectOpen();
    ExpectQuestion("What is the capital of France?", Enter());
    ExpectAnswer("Paris", {}, [&](Modal& m) {
      c.spoil();
      m.PressEnter();
    });
    ExpectMessage(*c.told);
    if (c.goesOn) ExpectQuestion("Tokyo is the capital of?", Escape());
    ExpectSummary("Reviewed 1 - Again 0 - New 1 - " +
                  (c.goesOn ? "The Next Question Is Due " + LocalMinute(kT + 10 * kMinute)
                            : std::string("Nothing Is Due")));
    Review();
    EXPECT_EQ(testing::ReadBytes(notes), "my notes\n");
  }
}

// The folder cannot be written from the first grade on: the review says so once, at the
// first failed save, and goes on in memory.
TEST_F(ReviewTest, AFailedSaveIsSaidOnceForTheWholeReview) {
  testing::WriteBytes(file_, kDeck);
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
  ExpectAnswer("Paris", {}, Key('3'));
  ExpectMessage(kReviewNotSaved);
  ExpectQuestion("Tokyo is the capital of?", Enter());
  ExpectAnswer("Japan", {}, Key('3'));
  ExpectQuestion("What is the capital of France?", Escape());
  ExpectSummary("Reviewed 2 - Again 0 - New 2 - The Next Question Is Due " +
                LocalMinute(kT + 10 * kMinute));
  Review();
  folderWritable(true);
  EXPECT_EQ(seam_.Messages().size(), 2u);  // the failure and the summary
  EXPECT_EQ(testing::ReadBytes(file_), kDeck);
}

// A question rewritten in an editor while the review runs is another question: it is asked
// as new, with a new question's intervals, and its old schedule is not carried over.
TEST_F(ReviewTest, AQuestionEditedDuringTheReviewStartsNew) {
  const Scheduler scheduler;
  const MemoryState known = scheduler.Next({}, kT - 8 * kDay, Grade::kEasy).state;
  const std::string review =
      "[RECALLIX REVIEW]\n1=" +
      FormatStateLine({known, QuestionDigest("What is the capital of France?", "Paris")}) +
      "\n3=" + FormatStateLine({known, QuestionDigest("Tokyo is the capital of?", "Japan")}) + "\n";
  testing::WriteBytes(file_, kDeck + review);
  std::string edited = kDeck + review;
  edited.replace(edited.find("Tokyo is the capital of?"), 24, "Kyoto was the capital of?");
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("Paris", {}, [&](Modal& m) {
    testing::WriteBytes(file_, edited);
    m.PressEnter();
  });
  ExpectQuestion("Kyoto was the capital of?", Enter());
  ExpectAnswer("Japan", {"Again 1 min", "Hard 6 min", "Good 10 min", "Easy 8 days"}, Key('4'));
  ExpectSummary("Reviewed 2 - Again 0 - New 1 - The Next Question Is Due " +
                LocalMinute(kT + 8 * kDay));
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
  testing::WriteBytes(file_, kDeck);
  MainWindow window(nullptr, "Recallix Main Window");
  ASSERT_TRUE(window.Create());
  window.SetReviewCommand(RunReview);
  const auto text = [&window](int id) {
    char text[1024];
    win::GetWindowText(win::GetDlgItem(window.HWindow, id), text, sizeof text);
    return std::string(text);
  };
  const std::string learning =
      "Review: 1 due today, next due " + LocalMinute(kT + 10 * kMinute) + "\n";
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", [&](Modal& m) {
    EXPECT_EQ(text(ID_STANDINGNAME), "Question file: " + file_.filename().string());
    EXPECT_EQ(text(ID_STANDINGCOUNTS),
              "2 questions: 2 enabled, 0 on the priority list, 0 disabled\nReview: no question "
              "reviewed yet\nNew: 2 questions never reviewed, the review takes 2 today\nThis "
              "review: 0 questions reviewed, 0 again, 0 new");
    m.PressEnter();
  });
  ExpectAnswer("Paris", {}, Key('3'));
  ExpectQuestion("Tokyo is the capital of?", [&](Modal& m) {
    EXPECT_EQ(text(ID_STANDINGCOUNTS),
              "2 questions: 2 enabled, 0 on the priority list, 0 disabled\n" + learning +
                  "New: 1 question never reviewed, the review takes 1 today\nThis review: 1 "
                  "question reviewed, 0 again, 1 new");
    m.PressEnter();
  });
  ExpectAnswer("Japan", {}, Click(kDisableCommand));
  ExpectQuestion("What is the capital of France?", Escape());
  const std::string after =
      "2 questions: 1 enabled, 0 on the priority list, 1 disabled\n" + learning +
      "New: 0 questions never reviewed, the review takes 0 today\nLast review: 1 question "
      "reviewed, 0 again, 1 new";
  seam_.Expect([&](Modal& m) {
    EXPECT_EQ(m.Caption(), kReviewSummaryCaption);
    EXPECT_EQ(text(ID_STANDINGCOUNTS), after);
    m.PressEnter();
  });
  window.RunReview();
  EXPECT_EQ(text(ID_STANDINGNAME), "Question file: " + file_.filename().string());
  EXPECT_EQ(text(ID_STANDINGCOUNTS), after);
}

TEST_F(ReviewTest, ADisabledQuestionIsNeverReviewedAgain) {
  testing::WriteBytes(file_, kDeck);
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("Paris", {}, Click(kDisableCommand));
  ExpectQuestion("Tokyo is the capital of?", Escape());
  ExpectSummary("Reviewed 0 - Again 0 - New 0 - Nothing Is Due");
  Review();
  std::string disabled = kDeck;
  disabled.replace(disabled.find("PriorityList=0000"), 17, "PriorityList=0200");
  EXPECT_EQ(testing::ReadBytes(file_), disabled);

  ExpectOpen();
  ExpectQuestion("Tokyo is the capital of?", Escape());
  ExpectSummary("Reviewed 0 - Again 0 - New 0 - Nothing Is Due");
  Review();
}

// The drill's rules: a missing question is never shown, a missing answer is said and its
// question left out of the review; a file whose MaximumQuestion the drill refuses is refused.
TEST_F(ReviewTest, MissingEntriesFollowTheDrillsRules) {
  testing::WriteBytes(file_,
                      "[RECALLIX]\nMaximumQuestion=5\n  1=Q1\n  3=!not yet\n  4=A3\n"
                      "  5=Q5\n  6=A5\n");
  ExpectOpen();
  ExpectQuestion("Q1", Enter());
  ExpectMessage(kMissingAnswer);
  ExpectQuestion("Q5", Enter());
  ExpectAnswer("A5", {}, Key('4'));
  ExpectSummary("Reviewed 1 - Again 0 - New 1 - The Next Question Is Due " +
                LocalMinute(kT + 8 * kDay));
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
  testing::WriteBytes(file_, kDeck);
  ExpectOpen();
  ExpectQuestion("What is the capital of France?", Enter());
  ExpectAnswer("Paris", {}, Key('3'));
  ExpectQuestion("Tokyo is the capital of?", [this](Modal& m) {
    app_.EndProgram(SIGTERM);
    m.PressEnter();
  });
  Review();
  EXPECT_EQ(testing::ReadBytes(file_),
            kDeck + "[RECALLIX REVIEW]\n1=" +
                Line("What is the capital of France?", "Paris", {{kT, Grade::kGood}}) +
                "\nNewSeen=2026-03-02 1\n");
}

TEST(ReviewIntervalTextTest, AsTheGradeButtonsSayIt) {
  const struct {
    UnixTime seconds;
    const char* text;
  } cases[] = {
      {0, " 1 min"},
      {60, " 1 min"},
      {6 * 60, " 6 min"},
      {59 * 60, " 59 min"},
      {3600, " 1 hour"},
      {5400, " 1.5 hours"},
      {kDay, " 1 day"},
      {3 * kDay, " 3 days"},
      {29 * kDay, " 29 days"},
      {30 * kDay, " 1 month"},
      {63 * kDay, " 2.1 months"},
      {364 * kDay, " 12.1 months"},
      {365 * kDay, " 1 year"},
      {36500 * kDay, " 100 years"},
      {548 * kDay, " 1.5 years"},
  };
  for (const auto& c : cases) EXPECT_EQ(IntervalText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace recallix::review
