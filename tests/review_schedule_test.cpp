// The review's schedule in the question file, and the choice of the next question.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "local_zone.h"
#include "platform/files/profile.h"
#include "question_file_fixture.h"
#include "review/deck.h"
#include "review/schedule.h"

namespace recallix::review {
namespace {

// 2026-03-02 09:30 UTC.
constexpr UnixTime kT = 1772443800;
constexpr UnixTime kMinute = 60;
constexpr UnixTime kDay = 86400;

// Central European time, written out so that no time zone database is needed.
using testing::LocalZone;
// In this POSIX zone string CET is one hour ahead of UTC. Summer time begins on the last Sunday of
// March at 02:00, the default hour, and ends on the last Sunday of October at 03:00.
constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(ReviewScheduleTest, StateLinesReadBackAsWritten) {
  // The rows reach for the edges a line must carry: stability 0.001 and 36500, difficulty 1 and
  // 10, as many lapses as reviews, and digests of all zeros and all ones, which must keep their
  // eight hex digits.
  const StoredState states[] = {
      {{CardState::kLearning, 2.3065, 2.11810397, 1, 0, 1, kT + 10 * kMinute, kT}, 0x5f3a09c1},
      {{CardState::kReview, 13.8358397, 7.38997579, 12, 3, 0, kT + 14 * kDay, kT}, 0},
      {{CardState::kRelearning, 0.001, 10, 4, 4, 0, kT + 10 * kMinute, kT}, 0xffffffff},
      {{CardState::kReview, 36500, 1, 30, 0, 0, kT + 36500 * kDay, kT}, 0x00000001},
  };
  for (const StoredState& s : states) {
    const std::string line = FormatStateLine(s);
    SCOPED_TRACE(line);
    EXPECT_EQ(StateLineProblem(line), "");
    EXPECT_EQ(ParseStateLine(line), s);
  }
  // The round trip above would also pass if writer and reader changed together, so the exact text
  // is pinned here; lines already stored in question files depend on it.
  EXPECT_EQ(FormatStateLine(states[0]),
            "learning, due 2026-03-02T09:40:00Z, stability 2.3065, difficulty 2.11810397, "
            "reviews 1, lapses 0, step 1, last 2026-03-02T09:30:00Z, digest 5f3a09c1");
}

TEST(ReviewScheduleTest, MalformedLinesAreRefusedWithTheirReason) {
  const std::string good =
      "review, due 2026-03-16T09:30:00Z, stability 13.8, difficulty 2.1, reviews 3, lapses 0, "
      "step 0, last 2026-03-02T09:30:00Z, digest 0000abcd";
  // Each case below spoils one part of this line, so it has to be accepted first; otherwise a
  // refusal could come from something other than the part replaced.
  ASSERT_EQ(StateLineProblem(good), "");
  // Replaces the first occurrence of `from`. The text must occur in `good`, since
  // std::string::replace throws for the position npos.
  const auto with = [&good](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const struct {
    std::string line;
    const char* problem;
  } cases[] = {
      {"", "does not begin with learning, review or relearning"},
      {with("review,", "new,"), "does not begin with learning, review or relearning"},
      {with("due 2026-03-16T09:30:00Z", "due 2026-02-30T09:30:00Z"),
       "has a bad due \"2026-02-30T09:30:00Z\""},
      {with("due 2026-03-16T09:30:00Z", "due tomorrow"), "has a bad due \"tomorrow\""},
      {with("stability 13.8", "stability 0"), "has a bad stability \"0\""},
      {with("stability 13.8", "stability 1e9"), "has a bad stability \"1e9\""},
      {with("difficulty 2.1", "difficulty 11"), "has a bad difficulty \"11\""},
      {with("reviews 3", "reviews three"), "has a bad reviews \"three\""},
      {with("lapses 0", "lapses 4"), "has more lapses than reviews"},
      {with("digest 0000abcd", "digest abcd"), "has a bad digest \"abcd\""},
      {with(", step 0", ""), "has no step"},
      {with("step 0", "step 0, step 1"), "names step twice"},
      {with("step 0", "mood 3"), "has an unknown field \"mood\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(StateLineProblem(c.line), c.problem);
    // The reason and the parser have to agree: a line with a problem must never yield a state as
    // well.
    EXPECT_FALSE(ParseStateLine(c.line).has_value());
  }
}

TEST(ReviewScheduleTest, TimesAreUtcInIso8601) {
  EXPECT_EQ(FormatTime(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(FormatTime(kT), "2026-03-02T09:30:00Z");
  // 2000 is divisible by 400 and so a leap year, unlike other century years; day 11016 since 1970
  // is its 29 February.
  EXPECT_EQ(FormatTime(951782400), "2000-02-29T00:00:00Z");
  EXPECT_EQ(ParseTime("2000-02-29T00:00:00Z"), 951782400);
  // Four digits of year and no time before 1970: beyond, the nearest time written.
  EXPECT_EQ(FormatTime(253402300800), "9999-12-31T23:59:59Z");
  EXPECT_EQ(FormatTime(-1), "1970-01-01T00:00:00Z");
  // One fault each: a 29 February in a common year, a space for the T, no Z, hour 24, month 13, a
  // sign where a digit belongs, and a time before 1970.
  for (const char* bad : {"2001-02-29T00:00:00Z", "2026-03-02 09:30:00Z", "2026-03-02T09:30:00",
                          "2026-03-02T24:00:00Z", "2026-13-02T09:30:00Z", "+026-03-02T09:30:00Z",
                          "1969-12-31T23:59:59Z"}) {
    EXPECT_FALSE(ParseTime(bad).has_value()) << bad;
  }
}

TEST(ReviewScheduleTest, TheReviewDayBeginsAtFourInTheMorningLocalTime) {
  LocalZone zone(kBerlin);
  // 2026-03-02 03:59 and 04:00 in Berlin (UTC+1).
  const UnixTime beforeFour = kT - 6 * 60 * kMinute - 31 * kMinute;
  // kT is 10:30 in Berlin, and 6 h 31 min earlier is 03:59. That minute still belongs to the day
  // named after the previous date, whose end is exclusive: 04:00 is both this day's end and the
  // next day's start.
  const ReviewDay late = ReviewDayOf(beforeFour);
  EXPECT_EQ(late.name, "2026-03-01");
  EXPECT_EQ(late.end, beforeFour + kMinute);
  const ReviewDay morning = ReviewDayOf(beforeFour + kMinute);
  EXPECT_EQ(morning.name, "2026-03-02");
  EXPECT_EQ(morning.start, beforeFour + kMinute);
  EXPECT_EQ(morning.end - morning.start, kDay);
  // The day whose night brings summer time (02:00 on 2026-03-29) is an hour short.
  const ReviewDay spring = ReviewDayOf(morning.start + 26 * kDay + kMinute);
  EXPECT_EQ(spring.name, "2026-03-28");
  // 04:00 on the 28th is 03:00 UTC, but 04:00 on the 29th is already 02:00 UTC, which leaves 23
  // hours or 82800 seconds. The end therefore can't be computed as start + kDay.
  EXPECT_EQ(spring.end - spring.start, kDay - 60 * kMinute);
}

// Numbers the questions 1, 3, 5 and so on, as in a question file, where the even line after a
// question holds its answer. The state at index i thus belongs to question 2i + 1, which is how to
// read the expected numbers in the tests below.
Deck DeckOf(std::initializer_list<MemoryState> states, int newPerDay = 20) {
  Deck deck;
  deck.newPerDay = newPerDay;
  int n = 1;
  for (const MemoryState& s : states) {
    ReviewQuestion q;
    q.number = n;
    q.memory = s;
    deck.questions.push_back(q);
    n += 2;
  }
  return deck;
}

// A state reviewed once, a day before it falls due. Stability and difficulty lie inside the ranges
// the state line accepts, so the file tests can also write it with FormatStateLine and load it
// again.
MemoryState Due(CardState state, UnixTime due) {
  MemoryState s;
  s.state = state;
  s.due = due;
  s.stability = 1;
  s.difficulty = 5;
  s.reviews = 1;
  s.lastReview = due - kDay;
  return s;
}

// Together the cases fix this order: learning and relearning steps due now, then reviews due
// before the day ends with the earliest first, then new questions by number while the day's limit
// allows, and last a step due within 20 minutes. With the limit at 0 and a step 30 minutes away,
// nothing is left to show.
TEST(ReviewScheduleTest, NextQuestionOrder) {
  LocalZone zone("UTC0");
  const ReviewDay day = ReviewDayOf(kT);  // 04:00 to 04:00 UTC
  // A default state is that of a question never reviewed, so it counts as new.
  const MemoryState fresh;
  const struct {
    const char* name;
    Deck deck;
    std::optional<int> expected;  // question number
  } cases[] = {
      {"learning step due now comes first",
       DeckOf({Due(CardState::kReview, kT - 5 * kDay), Due(CardState::kLearning, kT), fresh}), 3},
      {"most overdue review first",
       DeckOf({Due(CardState::kReview, kT - kDay), Due(CardState::kReview, kT - 9 * kDay),
               Due(CardState::kReview, kT + kMinute)}),
       3},
      {"a review due later today counts as due",
       DeckOf({fresh, Due(CardState::kReview, day.end - 1)}), 3},
      {"a review due tomorrow does not", DeckOf({fresh, Due(CardState::kReview, day.end)}), 1},
      {"new questions in number order", DeckOf({Due(CardState::kReview, day.end), fresh, fresh}),
       3},
      {"no new question beyond the day's limit",
       DeckOf({fresh, Due(CardState::kLearning, kT + 30 * kMinute)}, 0), std::nullopt},
      {"a learning step within 20 minutes is shown early when nothing else is left",
       DeckOf({Due(CardState::kRelearning, kT + 15 * kMinute),
               Due(CardState::kLearning, kT + 5 * kMinute)},
              0),
       3},
      {"relearning due now comes before new", DeckOf({fresh, Due(CardState::kRelearning, kT)}), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The result is an index into the deck's questions, not a question number; the check below
    // translates it.
    const auto index = NextQuestion(c.deck, kT, day);
    if (!c.expected) {
      EXPECT_FALSE(index.has_value());
    } else {
      ASSERT_TRUE(index.has_value());
      EXPECT_EQ(c.deck.questions[*index].number, *c.expected);
    }
  }
}

TEST(ReviewScheduleTest, DisabledMissingAndSkippedQuestionsAreNeverChosen) {
  LocalZone zone("UTC0");
  Deck deck = DeckOf({MemoryState{}, MemoryState{}, MemoryState{}, MemoryState{}});
  // All four questions are new and would come in number order, so a flag that was ignored would
  // show up as question 1, 3 or 5 instead of 7.
  deck.questions[0].disabled = true;
  deck.questions[1].missing = true;
  deck.questions[2].skipped = true;
  const auto index = NextQuestion(deck, kT, ReviewDayOf(kT));
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(deck.questions[*index].number, 7);
  deck.questions[3].disabled = true;
  EXPECT_FALSE(NextQuestion(deck, kT, ReviewDayOf(kT)).has_value());
}

// What the main window shows of a deck: reviewed questions due before the day ends, the new
// ones the day still allows, and the earliest due time; disabled and missing ones left out.
TEST(ReviewScheduleTest, TheOutlookOfADeck) {
  LocalZone zone("UTC0");
  const ReviewDay day = ReviewDayOf(kT);
  Deck deck = DeckOf({Due(CardState::kReview, kT + 3 * kDay), Due(CardState::kLearning, kT),
                      Due(CardState::kReview, day.end - 1), MemoryState{}, MemoryState{},
                      MemoryState{}, Due(CardState::kReview, kT - kDay)},
                     2);
  // This is question 13, a day overdue. If it were counted, dueToday would be 3 and nextDue would
  // be kT - kDay.
  deck.questions[6].disabled = true;
  // One of the two new questions allowed today has been seen, so one remains although three are
  // new. The count applies because its name is that of the current day.
  deck.newSeen = NewSeen{day.name, 1};
  const Outlook outlook = OutlookOf(deck, kT);
  EXPECT_EQ(outlook.dueToday, 2);
  EXPECT_EQ(outlook.newToday, 1);
  EXPECT_EQ(outlook.nextDue, kT);
  // With question 3 gone, the earliest due time passes to question 5, in the last second of the
  // day.
  deck.questions[1].missing = true;
  EXPECT_EQ(OutlookOf(deck, kT).nextDue, day.end - 1);
  EXPECT_EQ(OutlookOf(DeckOf({MemoryState{}}), kT).nextDue, std::nullopt);
}

class ReviewFileTest : public testing::QuestionFileTest {};

// A file's review section read back: a state whose digest matches, one whose question has
// changed, a malformed line, and the keys of the section.
TEST_F(ReviewFileTest, LoadTakesOnlyStatesOfTheQuestionsAsTheyAreNow) {
  const StoredState earned{Due(CardState::kReview, kT + kDay), QuestionDigest("Q1", "A1")};
  const StoredState stale{Due(CardState::kReview, kT), QuestionDigest("Old", "A3")};
  testing::WriteBytes(file_,
                      "[RECALLIX]\nMaximumQuestion=7\n  1=Q1\n  2=A1\n  3=Q3\n  4=A3\n"
                      "  5=!gone\n  6=A5\n  7=Q7\nPriorityList=00000002\n"
                      "[RECALLIX REVIEW]\nDesiredRetention=85\nNewPerDay=5\n"
                      "NewSeen=2026-03-02 4\n1=" +
                          FormatStateLine(earned) + "\n3=" + FormatStateLine(stale) +
                          "\n7=review, due soon\n");
  const Deck deck = LoadDeck(file_.c_str());
  EXPECT_EQ(deck.retentionPercent, 85);
  EXPECT_EQ(deck.newPerDay, 5);
  ASSERT_TRUE(deck.newSeen.has_value());
  EXPECT_EQ(deck.newSeen->count, 4);
  // MaximumQuestion=7 gives questions 1, 3, 5 and 7. The missing one keeps its entry, so the
  // indexes below still follow the numbers.
  ASSERT_EQ(deck.questions.size(), 4u);
  EXPECT_EQ(deck.questions[0].memory, earned.memory);
  EXPECT_EQ(deck.questions[1].memory, MemoryState{});  // another question now
  EXPECT_TRUE(deck.questions[2].missing);
  EXPECT_TRUE(deck.questions[3].answerMissing);
  // PriorityList has one digit per number, counted from 0, and a 2 disables: in 00000002 it stands
  // at index 7.
  EXPECT_TRUE(deck.questions[3].disabled);
  EXPECT_EQ(deck.questions[3].memory, MemoryState{});  // malformed: new
}

TEST_F(ReviewFileTest, RetentionOutsideSeventyToNinetyNineReadsAsNinety) {
  // 69 and 100 lie just outside the range and are not moved to its nearest end: both give 90, as
  // does text that is no number.
  for (const char* value : {"69", "100", "abc", "0"}) {
    testing::WriteBytes(file_, std::string("[RECALLIX]\nMaximumQuestion=1\n[RECALLIX REVIEW]\n"
                                           "DesiredRetention=") +
                                   value + "\n");
    EXPECT_EQ(LoadDeck(file_.c_str()).retentionPercent, 90) << value;
  }
}

// A fitted set in the file is the deck's scheduler's; a set that is not 21 numbers, or has a
// weight outside its range, leaves the defaults.
TEST_F(ReviewFileTest, TheSchedulerTakesValidParametersFromTheFile) {
  // Starts from the default weights. The first becomes a short 0.4 that the edits below can find
  // at the front of the text, the last a value of 16 decimals that shows whether digits are lost.
  WeightSet fitted = Parameters{}.w;
  fitted[0] = 0.4;
  fitted[20] = 0.2718281828459045;
  const std::string written = FormatParameters(fitted);
  EXPECT_EQ(ReadParameters(written), fitted);  // every digit back
  EXPECT_EQ(ParseParameters(" 1, 2,3 , 8.2956, 6.4133, 0.8334, 3.0194, 0.001, 1.8722, 0.1666, "
                            "0.796, 1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, "
                            "0.0912, 0.0658, 0.1542 ")
                .value_or(WeightSet{})[2],
            3);
  std::string decimalComma = written;
  // The comma splits one weight into two, 0 and 4, so the set has 22 numbers and is refused for
  // its count.
  decimalComma.replace(decimalComma.find("0.4"), 3, "0,4");
  std::string outOfRange = written;
  outOfRange.replace(outOfRange.find("0.2718281828459045"), 18, "0.9");
  struct Case {
    std::string value;
    bool read;  // ReadParameters takes it, though ParseParameters refuses it
  };
  // ReadParameters asks for exactly 21 numbers, and ParseParameters also checks the ranges. A set
  // one too long, one too short or with a trailing comma fails both; nan, 1e3 and 0.9 are numbers
  // and fail only the second.
  for (const Case& c : {Case{"", false}, Case{written + ", 1", false},
                        Case{written.substr(0, written.rfind(',')), false},
                        Case{decimalComma, false}, Case{written + ",", false},
                        Case{"nan" + written.substr(written.find(',')), true},
                        Case{"1e3" + written.substr(written.find(',')), true},
                        Case{outOfRange, true}}) {
    EXPECT_EQ(ReadParameters(c.value).has_value(), c.read) << c.value;
    EXPECT_EQ(ParseParameters(c.value), std::nullopt) << c.value;
  }

  for (const auto& [value, expected] :
       {std::pair{written, fitted}, std::pair{outOfRange, Parameters{}.w},
        std::pair{std::string("0.5"), Parameters{}.w}}) {
    testing::WriteBytes(file_, "[RECALLIX]\nMaximumQuestion=1\n[RECALLIX REVIEW]\nParameters=" +
                                   value + "\n");
    EXPECT_EQ(DeckScheduler(LoadDeck(file_.c_str())).Params().w, expected) << value;
  }
}

// What the review changed lands on the file as it is now: another writer's lines, and the
// lines this review did not touch, stay as they are.
TEST_F(ReviewFileTest, SaveAppliesOnlyTheChangedStatesOntoTheFileAsItIsNow) {
  LocalZone zone("UTC0");
  const std::string start =
      "; my deck\r\n[RECALLIX]\r\nMaximumQuestion=5\r\n  1=Q1\r\n  2=A1\r\n  3=Q3\r\n  4=A3\r\n"
      "  5=Q5\r\n  6=A5\r\nPriorityList=0000000\r\n";
  testing::WriteBytes(file_, start);
  // Loaded before the other writers' edit, so the deck holds the old text of question 5 and knows
  // nothing of the review section.
  Deck deck = LoadDeck(file_.c_str());
  // Meanwhile an editor changes question 5 and another copy reviews question 3.
  const std::string theirs = FormatStateLine({Due(CardState::kReview, kT + kDay), 42});
  const std::string edited =
      "; my deck\r\n[RECALLIX]\r\nMaximumQuestion=5\r\n  1=Q1\r\n"
      "  2=A1\r\n  3=Q3\r\n  4=A3\r\n  5=Q5 edited\r\n  6=A5\r\n"
      "PriorityList=0000000\r\n[RECALLIX REVIEW]\r\n3=" +
      theirs + "\r\nNewSeen=2026-03-02 2\r\n";
  testing::WriteBytes(file_, edited);

  deck.questions[0].memory = Due(CardState::kLearning, kT + 10 * kMinute);
  deck.questions[0].changed = true;
  // The unsaved count is added to what the file holds at the time of the save: 2 from the other
  // copy and 1 from here make 3.
  deck.newSeenUnsaved = 1;
  // Index 2 is question 5, so the digit at index 5 of PriorityList changes and 0000000 becomes
  // 0000020.
  deck.questions[2].disabled = deck.questions[2].disableChanged = true;
  ASSERT_TRUE(SaveDeck(deck, ReviewDayOf(kT)));
  const std::string mine = FormatStateLine({deck.questions[0].memory, deck.questions[0].digest});
  // NewSeen is rewritten where it stands, and the new key 1 goes to the section's end. CRLF
  // endings, indentation and the opening comment line must come through unchanged.
  EXPECT_EQ(testing::ReadBytes(file_),
            "; my deck\r\n[RECALLIX]\r\nMaximumQuestion=5\r\n  1=Q1\r\n  2=A1\r\n  3=Q3\r\n"
            "  4=A3\r\n  5=Q5 edited\r\n  6=A5\r\nPriorityList=0000020\r\n[RECALLIX REVIEW]\r\n"
            "3=" +
                theirs + "\r\nNewSeen=2026-03-02 3\r\n1=" + mine + "\r\n");
  // Nothing left to write: the file stays as it is.
  const std::string after = testing::ReadBytes(file_);
  // A successful save has to clear the deck's marks and its unsaved count; otherwise this call
  // would raise NewSeen from 3 to 4.
  ASSERT_TRUE(SaveDeck(deck, ReviewDayOf(kT)));
  EXPECT_EQ(testing::ReadBytes(file_), after);
}

// A link put in the deck's place after it was loaded (by anyone who can write its folder)
// leads the review's next write nowhere: neither the file the link names nor the deck moved
// away receives it, and the cause says the deck is elsewhere.
TEST_F(ReviewFileTest, AWriteGoesOnlyIntoTheFileTheReviewLoaded) {
  LocalZone zone("UTC0");
  const std::string deckBytes = "[RECALLIX]\nMaximumQuestion=3\n1=Q1\n2=A1\n3=Q3\n4=A3\n";
  testing::WriteBytes(file_, deckBytes);
  const std::filesystem::path notes = file_.parent_path() / "notes.txt";
  const std::filesystem::path moved = file_.parent_path() / "moved.rcq";
  testing::WriteBytes(notes, "my notes\n");
  Deck deck = LoadDeck(file_.c_str());
  // The rename comes first because create_symlink fails while the name is taken. The link's target
  // is a bare file name, which resolves in the link's own folder.
  std::filesystem::rename(file_, moved);
  std::filesystem::create_symlink(notes.filename(), file_);

  deck.questions[0].memory = Due(CardState::kLearning, kT + 10 * kMinute);
  deck.questions[0].changed = true;
  EXPECT_FALSE(SaveDeck(deck, ReviewDayOf(kT)));
  EXPECT_EQ(win::GetLastProfileWriteError(), win::ProfileWriteError::kElsewhere);
  EXPECT_EQ(testing::ReadBytes(notes), "my notes\n");
  EXPECT_EQ(testing::ReadBytes(moved), deckBytes);
  // The link must still be there: a save that put a new file in its place would leave notes and
  // moved deck untouched and yet have written to the wrong place.
  EXPECT_TRUE(std::filesystem::is_symlink(file_));
}

}  // namespace
}  // namespace recallix::review
