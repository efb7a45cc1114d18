// The statistics from decks and their logs: what each figure counts, by review day from 04:00
// local time, and recallix-stats's reports of them, in-process with the clock set and as the
// real program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "../bench/simulated_student.h"
#include "history/reviewlog.h"
#include "local_zone.h"
#include "program_run.h"
#include "question_file_fixture.h"
#include "review/fsrs7.h"
#include "review/schedule.h"
#include "stats/command.h"
#include "stats/fitting.h"
#include "stats/report.h"
#include "stats/statistics.h"

namespace recallix::stats {
namespace {

namespace fs = std::filesystem;
using history::LoggedReview;
using review::CardState;
using review::MemoryState;
using review::UnixTime;
using testing::TempDirectory;
using testing::WriteBytes;

// Half past nine is five and a half hours into the review day in UTC, so offsets from it fall on
// either side of the 04:00 boundary: two hours back is still 03-10, six hours back is 03:30 and
// belongs to 03-09. Moving this value shifts the dates, weeks and months expected below.
constexpr UnixTime kNow = 1773135000;  // 2026-03-10T09:30:00Z
constexpr UnixTime kHour = 3600, kDay = 86400;

// A question stands under its odd key q and its answer under q + 1, yet both texts carry q: key 2
// holds "a1". The digests hash this pair, so the deck text and each QuestionDigest call must use
// the same q.
std::string Q(int n) { return "q" + std::to_string(n); }
std::string A(int n) { return "a" + std::to_string(n); }

// Takes the last review before the due time, while the braces fill MemoryState by position with
// due first. A change in the order of that struct's members has to be followed here.
MemoryState State(CardState state, UnixTime last, UnixTime due, double stability = 5,
                  double difficulty = 5) {
  return {state, stability, difficulty, 3, 0, 0, due, last};
}

// Takes seconds and stores the moment in milliseconds. The state after the grade is the same
// whatever the grade, so the differences the tests expect come from `before`, the grade, the time
// and the duration.
LoggedReview Graded(UnixTime at, int q, int grade, MemoryState before, std::int64_t ms = 6000) {
  LoggedReview r;
  r.moment = at * 1000;
  r.question = q;
  r.digest = review::QuestionDigest(Q(q), A(q));
  r.grade = grade;
  r.durationMs = ms;
  r.before = before;
  r.after = State(CardState::kReview, at, at + 3 * kDay);
  return r;
}

// Questions 1 to 9: 1 learning, 3 young, 5 mature, 7 relearning, 9 new; and their log.
class StatsTest : public ::testing::Test {
 protected:
  // Writes the deck and its log afresh for each test. The clock is fixed first, and the zone is
  // already UTC because zone_ is constructed with the fixture, before SetUp runs.
  void SetUp() override {
    review::SetClock([] { return kNow; });
    deck_ = (dir_.Path() / "d.rcq").string();
    std::string text = "[RECALLIX]\nMaximumQuestion=9\n";
    for (int q = 1; q <= 9; q += 2)
      text += std::to_string(q) + "=" + Q(q) + "\n" + std::to_string(q + 1) + "=" + A(q) + "\n";
    text += "[RECALLIX REVIEW]\n";
    // Question 9 has no entry and therefore counts as new. Question 7 was due five minutes ago and
    // question 1 is due in ten minutes, which gives the two due today; questions 3 and 5 fall 3
    // and 25 days ahead.
    const std::pair<int, MemoryState> states[] = {
        {1, State(CardState::kLearning, kNow - kHour, kNow + 600, 0.5, 6)},
        {3, State(CardState::kReview, kNow - kDay, kNow + 3 * kDay, 4, 3)},
        {5, State(CardState::kReview, kNow - 2 * kHour, kNow + 25 * kDay, 40, 8)},
        {7, State(CardState::kRelearning, kNow - kDay, kNow - 300, 1.5, 9.5)},
    };
    // The digest must be that of the texts written above, since a state whose digest does not
    // match its question is read as new.
    for (const auto& [q, s] : states) {
      text += std::to_string(q) + "=" +
              review::FormatStateLine({s, review::QuestionDigest(Q(q), A(q))}) + "\n";
    }
    WriteBytes(deck_, text);
    // These two states share stability and difficulty and differ only in their dates: 5 days from
    // last review to due against 30. The young and mature counts of the log thus rest on the
    // interval before the grade, not on stability.
    const MemoryState young = State(CardState::kReview, kNow - 6 * kDay, kNow - kDay);
    const MemoryState mature = State(CardState::kReview, kNow - 60 * kDay, kNow - 30 * kDay);
    // A grade at 08:30 today, followed five seconds later by the entry that takes it back. If it
    // were counted, 03-10 would show two reviews instead of one.
    LoggedReview undone = Graded(kNow - kHour, 1, 4, {});
    LoggedReview undo;
    undo.kind = history::LogKind::kUndone;
    undo.moment = undone.moment + 5000;
    undo.question = 1;
    undo.digest = undone.digest;
    // Ties the undo to its grade by the grade's own moment in milliseconds, so it has to equal
    // undone.moment exactly.
    undo.undoes = undone.moment;
    // Eight entries, of which six count once the undone grade and its undo drop out. They are not
    // in order of time: the January grade comes after those of March, yet the review days are
    // expected sorted by date.
    const std::vector<LoggedReview> log = {
        Graded(kNow - kDay, 1, 3, {}, 5000),                           // 03-09 learning
        Graded(kNow - kDay + 60, 3, 1, young),                         // 03-09 young, failed
        Graded(kNow - kDay + 120, 7, 3,                                // 03-09 relearning
               State(CardState::kRelearning, kNow - kDay, kNow - kDay)),
        Graded(kNow - 6 * kHour, 3, 3, young, 354000),                 // 03:30: still 03-09
        Graded(kNow - 40 * kDay, 5, 2, mature),                        // 01-29 mature
        Graded(kNow - 2 * kHour, 5, 3, mature),                        // 03-10 mature
        undone, undo,
    };
    std::string lines;
    for (const LoggedReview& r : log) lines += history::FormatLogLine(r);
    // The tail has no newline and is no log entry, like a write cut short. It must add one to the
    // unreadable lines and leave the entries before it readable.
    WriteBytes(history::LogPathOf(deck_), lines + "torn line");
  }
  // The clock is shared by the whole process, so the fixed time must not outlast the test.
  void TearDown() override { review::SetClock({}); }

  testing::LocalZone zone_{"UTC0"};
  TempDirectory dir_;
  std::string deck_;
};

TEST_F(StatsTest, EachFigureCountsWhatItSays) {
  // Compute gets the time as an argument, the same kNow the deck and log were built around, so
  // days, weeks and months are counted back from 2026-03-10.
  const Statistics s = Compute({ReadDeckHistory(deck_)}, kNow);
  EXPECT_EQ(s.reviews, 6) << "the undone grade is left out";
  EXPECT_EQ(s.unreadableLines, 1);
  // Only days with at least one review are listed here, unlike `year` below, which has an entry
  // for each day.
  ASSERT_EQ(s.reviewDays.size(), 3u);
  EXPECT_EQ(s.reviewDays[0].date, "2026-01-29");
  // The order is learning, young, mature, relearning. A grade on a new question counts as
  // learning, which is why question 1 gives the single learning review of 03-09.
  EXPECT_EQ(s.reviewDays[0].byKind, (std::array<int, 4>{0, 0, 1, 0}));
  EXPECT_EQ(s.reviewDays[1].date, "2026-03-09");
  EXPECT_EQ(s.reviewDays[1].byKind, (std::array<int, 4>{1, 2, 0, 1}));
  EXPECT_EQ(s.reviewDays[1].milliseconds, 5000 + 6000 + 6000 + 354000);
  EXPECT_EQ(s.reviewDays[2].date, "2026-03-10");
  EXPECT_EQ(s.reviewDays[2].Count(), 1);
  // The year ends today and keeps its empty days.
  ASSERT_EQ(s.year.size(), 365u);
  EXPECT_EQ(s.year.back().date, "2026-03-10");
  // The index is 364 less the number of days ago, so 363 is yesterday with its four reviews and
  // 364 - 40 is 01-29.
  EXPECT_EQ(s.year[363].Count(), 4);
  EXPECT_EQ(s.year[364 - 40].Count(), 1);
  EXPECT_EQ(s.year[364 - 2].Count(), 0);
  EXPECT_EQ(s.year.front().date, "2025-03-11");
  // Review-state grades only: young 1 of 2, mature 2 of 2.
  EXPECT_EQ(s.retention.passed, 3);
  // The four are both grades of question 3 and both of question 5; learning and relearning grades
  // stay out. Only grade 1 fails: the grade 2 of 01-29 counts as passed, giving 3 of 4.
  EXPECT_EQ(s.retention.total, 4);
  EXPECT_DOUBLE_EQ(s.youngRetention.Rate(), 0.5);
  EXPECT_DOUBLE_EQ(s.matureRetention.Rate(), 1.0);
  ASSERT_EQ(s.weeks.size(), 52u);
  // Weeks are seven-day spans ending today, not calendar weeks: the last runs from 03-04 to 03-10.
  // Entry 46 lies five weeks earlier and starts on 01-28, so it holds 01-29.
  EXPECT_EQ(s.weeks.back().start, "2026-03-04");
  EXPECT_EQ(s.weeks.back().young.total, 2);
  EXPECT_EQ(s.weeks.back().mature.total, 1);
  EXPECT_EQ(s.weeks[46].mature.total, 1) << "the week of 01-29";
  ASSERT_EQ(s.months.size(), 12u);
  EXPECT_EQ(s.months.back().start, "2026-03");
  // Months are calendar months with the current one at index 11, so January is two places before
  // it at 9 and the first is April of the year before.
  EXPECT_EQ(s.months[9].start, "2026-01");
  EXPECT_EQ(s.months[9].mature.passed, 1);
  EXPECT_EQ(s.months.front().start, "2025-04");
  // The deck as it is now.
  EXPECT_EQ(s.questions, 5);
  // The order is new, learning, review, relearning. The young and mature counts below split the
  // two in review.
  EXPECT_EQ(s.states, (std::array<int, 4>{1, 1, 2, 1}));
  EXPECT_EQ(s.young, 1);
  EXPECT_EQ(s.mature, 1);
  ASSERT_EQ(s.dueForecast.size(), 30u);
  // Questions 1 and 7. The new question has no due time to count and appears nowhere in the
  // forecast.
  EXPECT_EQ(s.dueForecast[0], std::pair(std::string("2026-03-10"), 2)) << "overdue counts today";
  EXPECT_EQ(s.dueForecast[3].second, 1);
  EXPECT_EQ(s.dueForecast[25].second, 1);
  // Only the four questions with a memory are counted. Stabilities 0.5, 1.5, 4 and 40 fall in bins
  // 0, 1, 3 and 6.
  EXPECT_EQ(s.stability.counts, (std::vector<int>{1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0}));
  // Difficulties 3, 6, 8 and 9.5 fall in bins 2, 5, 7 and 8, the whole part less one.
  EXPECT_EQ(s.difficulty.counts, (std::vector<int>{0, 0, 1, 0, 0, 1, 0, 1, 1}));
}

TEST_F(StatsTest, ReviewDaysStartAtFourInTheMorningLocalTime) {
  // 03:30 UTC is 04:30 in Central Europe: the grade at 03:30 UTC then counts for 03-10.
  testing::LocalZone zone("CET-1");
  // Same files and same kNow as before, only the zone differs. In a POSIX zone string "CET-1"
  // means one hour ahead of UTC. One young grade moves across the boundary, so 03-09 drops from 4
  // to 3 and 03-10 rises from 1 to 2.
  const Statistics s = Compute({ReadDeckHistory(deck_)}, kNow);
  ASSERT_EQ(s.reviewDays.size(), 3u);
  EXPECT_EQ(s.reviewDays[1].Count(), 3);
  EXPECT_EQ(s.reviewDays[2].Count(), 2);
}

// The statistics read a deck in one read of the file, for speed: what they read is what the
// review's own load reads, keys in any case, missing and disabled questions, a changed text.
TEST_F(StatsTest, ADeckReadsAsTheReviewLoadsIt) {
  const std::string path = (dir_.Path() / "e.rcq").string();
  // Each question tries one case. Key 1 appears twice and the first must win, or the digest of q1
  // and a1 would not match. The answer of 5 differs from the one its state was saved with.
  // Question 9 is longer than the review reads, so its digest is taken from the first 1023
  // characters.
  WriteBytes(path,
             "[recallix]\nmaximumquestion=9\n1=q1\n2=a1\n3=!gone\n4=x\n5=q5\n6=a5 changed\n"
             "7=q7\n8=a7\n" + std::string("9=") + std::string(1500, 'y') + "\n10=a9\n" +
             "PriorityList=00000002\n1=again\n[Recallix Review]\n1=" +
             review::FormatStateLine({State(CardState::kReview, kNow, kNow + kDay),
                                      review::QuestionDigest(Q(1), A(1))}) +
             "\n5=" +
             review::FormatStateLine({State(CardState::kReview, kNow, kNow + kDay),
                                      review::QuestionDigest(Q(5), A(5))}) +
             "\n9=" +
             review::FormatStateLine({State(CardState::kLearning, kNow, kNow + 60),
                                      review::QuestionDigest(std::string(1023, 'y'), "a9")}) +
             "\n");
  // The review's own loader is the reference; both readers get the same file and are compared
  // field by field.
  const review::Deck loaded = review::LoadDeck(path.c_str());
  const review::Deck read = ReadDeckHistory(path).deck;
  EXPECT_EQ(read.maximumQuestion, loaded.maximumQuestion);
  ASSERT_EQ(read.questions.size(), loaded.questions.size());
  ASSERT_EQ(read.questions.size(), 5u);
  for (std::size_t i = 0; i < read.questions.size(); ++i) {
    const review::ReviewQuestion &a = read.questions[i], &b = loaded.questions[i];
    // Adds the question's number to a failure message, since the index alone does not tell which
    // question differs: index 2 is question 5.
    SCOPED_TRACE(a.number);
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.missing, b.missing);
    EXPECT_EQ(a.answerMissing, b.answerMissing);
    EXPECT_EQ(a.disabled, b.disabled);
    EXPECT_EQ(a.digest, b.digest);
    EXPECT_EQ(a.memory, b.memory);
  }
  // Fixed expectations besides the comparison, because two readers wrong in the same way would
  // still agree with each other.
  EXPECT_EQ(read.questions[0].memory.state, CardState::kReview);
  EXPECT_TRUE(read.questions[1].missing);
  EXPECT_EQ(read.questions[2].memory.state, CardState::kNew) << "its answer changed";
  EXPECT_TRUE(read.questions[3].disabled);
  EXPECT_EQ(read.questions[4].memory.state, CardState::kLearning) << "read as cut at 1023 bytes";
}

// Runs the command in this process, so the clock and zone set by the test apply, and returns its
// exit status with what it printed. `args` is a copy because argv must point at writable
// characters that live through the call.
std::pair<int, std::string> RunStats(std::vector<std::string> args, std::string* err = nullptr) {
  args.insert(args.begin(), "recallix-stats");
  // Filled only after the program name is inserted, as the insertion can move the strings and
  // leave earlier pointers dangling.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  std::FILE* out = std::tmpfile();
  std::FILE* errFile = std::tmpfile();
  const int status = RunStatsCommand(static_cast<int>(argv.size()), argv.data(), out, errFile);
  // Rewinds first, because the command left the position at the end and a stream needs
  // repositioning between writing and reading. `c` is an int so that a byte 0xFF is not taken for
  // EOF. Closing also deletes the temporary file.
  const auto slurp = [](std::FILE* f) {
    std::string text;
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
    return text;
  };
  const std::string printed = slurp(out);
  const std::string said = slurp(errFile);
  if (err) *err = said;
  return {status, printed};
}

TEST_F(StatsTest, TheCommandLineWritesJsonCsvAndText) {
  std::string err;
  // Given the folder rather than the deck, so this also covers finding the deck and its log. The
  // minutes of 03-09 are 5000 + 6000 + 6000 + 354000 = 371000 ms, or 6.18.
  const auto [status, json] = RunStats({"--json", dir_.Path().string()}, &err);
  EXPECT_EQ(status, 0) << err;
  for (const char* part : {
           "\"reviews\": 6,\n", "\"retention\": 0.75,\n", "\"young_retention\": 0.5,\n",
           "{\"date\": \"2026-03-09\", \"count\": 4, \"learning\": 1, \"young\": 2, \"mature\": 0, "
           "\"relearning\": 1, \"minutes\": 6.18}",
           "\"due_forecast\": [\n    {\"date\": \"2026-03-10\", \"count\": 2},",
           "\"states\": {\"new\": 1, \"learning\": 1, \"review\": 2, \"relearning\": 1}",
           "\"unreadable_lines\": 1,", "\"orphan_logs\": []"}) {
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
  }
  EXPECT_NE(err.find("1 line of the review log skipped"), std::string::npos) << err;

  const auto [csvStatus, csv] = RunStats({"--csv", deck_});
  EXPECT_EQ(csvStatus, 0);
  // The tables follow one another with a blank line and their own header between them. The 6000 ms
  // of 01-29 print as 0.1 minutes.
  EXPECT_TRUE(csv.starts_with("reviews,questions,retention,young_retention,mature_retention\n"
                              "6,5,0.75,0.5,1\n\ndate,count,learning,young,mature,relearning,minutes\n"
                              "2026-01-29,1,0,0,1,0,0.1\n"))
      << csv;
  EXPECT_NE(csv.find("\nstate,count\nnew,1\nlearning,1\nreview,2\nrelearning,1\nyoung,1\nmature,1\n"),
            std::string::npos);
  EXPECT_NE(csv.find("\n2026-03,0.5,2,1,1\n"), std::string::npos) << "March: young 1 of 2, mature 1 of 1";

  const auto [textStatus, text] = RunStats({deck_});
  EXPECT_EQ(textStatus, 0);
  // The five recent reviews leave out 01-29. Their 377000 ms are 6.28 minutes, spread over all 30
  // days and not just those with reviews, hence 0.2. The due figures are cumulative: the 4 within
  // 30 days include the 2 of today.
  EXPECT_EQ(text,
            "Reviews: 6, in the last 30 days 5 (0.2 minutes a day)\n"
            "True retention: 75% (young 50%, mature 100%)\n"
            "Questions: 1 new, 1 learning, 2 in review (1 young, 1 mature), 1 relearning\n"
            "Due: 2 today, 3 within 7 days, 4 within 30 days\n");
}

TEST_F(StatsTest, TheCommandLineNamesWhatItCannotUse) {
  // A log left behind by a deck moved away.
  fs::rename(deck_, dir_.Path() / "moved.rcq");
  std::string err;
  auto [status, json] = RunStats({"--json", dir_.Path().string()}, &err);
  // An orphaned log is only a warning; the report is still written and the status stays 0.
  EXPECT_EQ(status, 0);
  EXPECT_NE(err.find("d.rcq.log: warning: no question file"), std::string::npos) << err;
  EXPECT_NE(json.find("\"orphan_logs\": [\"" + (dir_.Path() / "d.rcq.log").string() + "\"]"),
            std::string::npos);
  EXPECT_NE(json.find("\"reviews\": 0,"), std::string::npos) << "the moved deck has no log";

  const struct {
    std::vector<std::string> args;
    const char* said;
  } kCases[] = {
      {{"--json", "--csv", "x"}, "give --json or --csv, not both"},
      {{"--fast", "x"}, "unknown option --fast"},
      {{}, "no question file or folder given"},
      {{(dir_.Path() / "none.rcq").string()}, "No such file or directory"},
  };
  for (const auto& c : kCases) {
    // Assigns to the bindings of the first run, which is why they are not const. `err` is replaced
    // by each run, so a message cannot carry over from the case before.
    std::tie(status, json) = RunStats(c.args, &err);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  }
}

// A folder is a collection: its subfolders' decks count, hidden folders and a sync tool's
// conflict copies do not, as the collection's window lists them.
TEST_F(StatsTest, AFolderCountsAsTheCollectionListsIt) {
  // Copies the log along with the deck, so each copy that is counted adds six reviews and one
  // counted by mistake shows in the total. The directories come first because copy_file does not
  // create them.
  const auto copy = [&](const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(deck_, to);
    fs::copy_file(history::LogPathOf(deck_), history::LogPathOf(to.string()));
  };
  copy(dir_.Path() / "sub" / "more.rcq");
  copy(dir_.Path() / ".hidden" / "secret.rcq");
  copy(dir_.Path() / "d.sync-conflict-20270105-031500-ABCDEFG.rcq");
  Collection collection;
  std::string error;
  ASSERT_TRUE(AddPath(collection, dir_.Path().string(), error)) << error;
  ASSERT_EQ(collection.decks.size(), 2u);
  // Six from the deck itself and six from the one in the subfolder; counting all four decks would
  // give 24.
  EXPECT_EQ(Compute(collection.decks, kNow).reviews, 12);
  // The logs beside the skipped decks must not be reported as orphans either.
  EXPECT_TRUE(collection.orphanLogs.empty());
}

// A simulated deck and its log, as d.rcq in `dir`.
fs::path WriteSimulatedDeck(const TempDirectory& dir, const testing::SimulatedDeck& deck) {
  const fs::path path = dir.Path() / "d.rcq";
  WriteBytes(path, deck.text);
  WriteBytes(history::LogPathOf(path.string()), deck.log);
  return path;
}

// A simulated student's `days` up to now.
testing::SimulatedDeck SimulatedUntilNow(int questions, int days, std::uint32_t seed) {
  // Uses the real time, not the test clock: a program started as a separate process does not see
  // what SetClock set here. The seed fixes the student's choices, while the dates move with the
  // day of the run.
  const UnixTime now = static_cast<UnixTime>(std::time(nullptr));
  return testing::SimulateStudent(questions, days, now - days * kDay, seed);
}

// The real program on a simulated year: JSON a JSON reader takes, whose figures add up.
// --fsrs7: a question whose every grade since new is in the log moves to FSRS-7, its memory
// replayed and everything else kept; one whose first grade the log lacks, or whose last
// review the log does not hold, stays on FSRS-6, its line as it was; a grade taken back counts
// for nothing. A second run has nothing left to move.
TEST(StatsMoveTest, QuestionsWithTheirWholeHistoryMoveToFsrs7) {
  testing::LocalZone zone{"UTC0"};
  review::SetClock([] { return kNow; });
  TempDirectory dir;
  const std::string deck = (dir.Path() / "m.rcq").string();
  // The FSRS-6 scheduler makes the states and log entries as reviews would have; the FSRS-7 one
  // gives the memory the move is expected to reach.
  const review::Scheduler six;
  const review::fsrs7::Scheduler seven;
  const review::Grade grades[] = {review::Grade::kGood, review::Grade::kGood,
                                  review::Grade::kGood, review::Grade::kHard};
  std::string lines, section;
  std::vector<MemoryState> finals;
  review::fsrs7::MemoryState replayed;
  // Questions 5 and 11 are in the deck but get neither state nor log. Being new, they count
  // neither as moved nor as kept, so the totals cover four questions.
  for (int q : {1, 3, 7, 9}) {
    MemoryState m;
    UnixTime at = kNow - 60 * kDay;
    for (std::size_t i = 0; i < 4; ++i) {
      const MemoryState before = m;
      m = six.Next(m, at, grades[i]).state;
      LoggedReview r;
      // Log moments carry a fraction of a second that the deck's times do not. The offset is the
      // same for each grade kept, so the intervals equal those of the replay below, which uses
      // whole seconds.
      r.moment = at * 1000 + 250;
      r.question = q;
      r.digest = review::QuestionDigest(Q(q), A(q));
      r.grade = static_cast<int>(grades[i]);
      r.before = before;
      r.after = m;
      // In order of time the entries are the Easy at 150 ms, its undo at 200 ms and the grade kept
      // at 250 ms. Replaying the Easy as well would give the question a fifth grade.
      if (q == 7 && i == 2) {
        // Easy given and taken back, then the grade kept.
        LoggedReview taken = r;
        taken.grade = 4;
        taken.moment -= 100;
        LoggedReview undo;
        undo.kind = history::LogKind::kUndone;
        undo.moment = taken.moment + 50;
        undo.question = q;
        undo.digest = r.digest;
        undo.undoes = taken.moment;
        lines += history::FormatLogLine(taken) + history::FormatLogLine(undo);
      }
      // Question 3 loses its first entry, so its log starts with a question already under way and
      // cannot be replayed from new.
      if (!(q == 3 && i == 0)) lines += history::FormatLogLine(r);
      // The expected memory is built for question 1 only, from the same grades at the same times;
      // question 7 is checked just for its model.
      if (q == 1) replayed = seven.Next(replayed, at * 1000, grades[i]).state;
      // The next review falls on the due time, but at least a minute after the last, so the
      // moments rise strictly.
      at = std::max(m.due, at + 60);
    }
    // Question 9 was graded since where this log does not tell (another copy's log).
    if (q == 9) m.lastReview += 3600;
    // Indexed in the order 1, 3, 7, 9, while the deck read back also holds 5 and 11. Question 9 is
    // thus finals[3] but questions[4].
    finals.push_back(m);
    section += std::to_string(q) + "=" + review::FormatStateLine({m, review::QuestionDigest(Q(q), A(q))}) + "\n";
  }
  std::string text = "[RECALLIX]\nMaximumQuestion=11\n";
  for (int q = 1; q <= 11; q += 2)
    text += std::to_string(q) + "=" + Q(q) + "\n" + std::to_string(q + 1) + "=" + A(q) + "\n";
  WriteBytes(deck, text + "[RECALLIX REVIEW]\n" + section);
  WriteBytes(history::LogPathOf(deck), lines);

  const auto [status, printed] = RunStats({"--fsrs7", deck});
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed, deck + ": 2 moved to FSRS-7, 2 kept on FSRS-6 (their history is not whole "
                            "in the log)\n");
  const review::Deck read = review::LoadDeck(deck.c_str());
  const MemoryState& one = read.questions[0].memory;
  EXPECT_EQ(one.model, review::Model::kFsrs7);
  EXPECT_EQ(one.stability, replayed.stability);
  EXPECT_EQ(one.fastStability, replayed.fastStability);
  EXPECT_EQ(one.difficulty, replayed.difficulty);
  // Due time, state, step and counts as FSRS-6 left them.
  MemoryState kept = finals[0];
  // Takes over just the four fields the move may change. The comparison of the whole state then
  // fails if any other field was touched.
  kept.model = review::Model::kFsrs7;
  kept.stability = one.stability;
  kept.fastStability = one.fastStability;
  kept.difficulty = one.difficulty;
  EXPECT_EQ(one, kept);
  EXPECT_EQ(read.questions[3].memory.model, review::Model::kFsrs7) << "question 7";
  EXPECT_EQ(read.questions[1].memory, finals[1]) << "question 3 stays";
  EXPECT_EQ(read.questions[4].memory, finals[3]) << "question 9 stays";
  const std::string now = testing::ReadBytes(deck);
  EXPECT_NE(now.find("\n3=" + review::FormatStateLine({finals[1], review::QuestionDigest(Q(3), A(3))}) + "\n"),
            std::string::npos) << now;

  // The moved questions are on FSRS-7 now and appear in neither count, while the two kept ones are
  // looked at and kept again. The file must stay the same byte for byte.
  const auto [again, said] = RunStats({"--fsrs7", deck});
  EXPECT_EQ(again, 0);
  EXPECT_EQ(said, deck + ": 0 moved to FSRS-7, 2 kept on FSRS-6 (their history is not whole in "
                         "the log)\n");
  EXPECT_EQ(testing::ReadBytes(deck), now);
  // This test has no fixture to reset the clock. The checks above are all EXPECT, which do not
  // return early, so a failed one still gets here.
  review::SetClock({});
}

TEST(StatsProgramTest, WritesJsonThatAddsUp) {
  TempDirectory dir;
  const testing::SimulatedDeck deck = SimulatedUntilNow(60, 90, 7);
  const fs::path path = WriteSimulatedDeck(dir, deck);
  const testing::ProgramRun run =
      testing::RunProgram(RECALLIX_STATS, {"--json", path.string()}, {}, dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  WriteBytes(dir.Path() / "out.json", run.out);
  // Node puts its own path and the script's in argv[0] and argv[1], so the report is argv[2]. An
  // inconsistent report exits with 1; otherwise the review count is printed and compared below
  // with the simulator's own count.
  const std::string script =
      "const d = JSON.parse(require('fs').readFileSync(process.argv[2], 'utf8'));"
      "const sum = d.reviews_per_day.reduce((a, x) => a + x.count, 0);"
      "const states = d.states.new + d.states.learning + d.states.review + d.states.relearning;"
      "if (sum !== d.reviews || d.due_forecast.length !== 30 || states !== d.questions ||"
      "    !(d.retention > 0.5 && d.retention < 1) || !/^\\d{4}-\\d\\d-\\d\\d$/.test("
      "    d.due_forecast[0].date)) process.exit(1);"
      "console.log(d.reviews);";
  WriteBytes(dir.Path() / "check.js", script);
  const testing::ProgramRun check = testing::RunProgram(
      "/usr/bin/node", {(dir.Path() / "check.js").string(), (dir.Path() / "out.json").string()}, {},
      dir.Path());
  EXPECT_EQ(check.status, 0) << check.err << run.out.substr(0, 2000);
  EXPECT_EQ(check.out, std::to_string(deck.reviews) + "\n");
}


// --fit: the three lines, the same as the fit in-process; nothing written without --save;
// with it, the fitted set in the file (and nothing else changed), which the next fit starts
// from and the review schedules with.
TEST(StatsFitTest, FitsShowsAndKeepsOnlyWithSave) {
  TempDirectory dir;
  const testing::SimulatedDeck deck = SimulatedUntilNow(150, 120, 3);
  const fs::path path = WriteSimulatedDeck(dir, deck);
  // The same deck fitted in this process. The separate program must print an identical report, so
  // the fit has to give the same result each time for the same log.
  const ParameterFit expected = FitParameters({ReadDeckHistory(path.string())});
  ASSERT_TRUE(expected.result.has_value()) << expected.items << " items";
  EXPECT_EQ(expected.start, review::Parameters{}.w);

  const testing::ProgramRun shown = testing::RunProgram(RECALLIX_STATS, {"--fit", path.string()}, {}, dir.Path());
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, FitReport(*expected.result));
  const std::string line = shown.out.substr(0, shown.out.find('\n'));
  ASSERT_TRUE(line.starts_with("parameters: ")) << shown.out;
  // 12 is the length of "parameters: ". The comparison is exact, so the printed digits must read
  // back to the very weights of the fit.
  EXPECT_EQ(review::ParseParameters(line.substr(12)), expected.result->weights);
  EXPECT_NE(shown.out.find("\nlog loss: 0."), std::string::npos);
  EXPECT_NE(shown.out.find(" -> 0."), std::string::npos);
  EXPECT_NE(shown.out.find("\nRMSE: 0."), std::string::npos);
  EXPECT_EQ(testing::ReadBytes(path), deck.text) << "nothing written without --save";

  std::string err;
  const auto [saved, again] = RunStats({"--fit", "--save", path.string()}, &err);
  EXPECT_EQ(saved, 0) << err;
  EXPECT_EQ(again, shown.out);
  std::string text = testing::ReadBytes(path);
  // The deck gets the same digits as the report. Cutting this one line out again must restore the
  // original text, which shows that nothing else was rewritten.
  const std::string kept = "Parameters=" + line.substr(12) + "\n";
  ASSERT_NE(text.find(kept), std::string::npos) << text;
  text.erase(text.find(kept), kept.size());
  EXPECT_EQ(text, deck.text) << "only the Parameters line added";
  const DeckHistory read = ReadDeckHistory(path.string());
  EXPECT_EQ(read.deck.parameters, expected.result->weights);
  EXPECT_EQ(review::DeckScheduler(read.deck).Params().w, expected.result->weights);
  const ParameterFit next = FitParameters({read});
  EXPECT_EQ(next.start, expected.result->weights);
  ASSERT_TRUE(next.result.has_value());
  // The second fit starts where the first ended, on the same log, so its loss before fitting is
  // the first one's loss after.
  EXPECT_DOUBLE_EQ(next.result->before.logLoss, expected.result->after.logLoss);
}

TEST(StatsFitTest, TooFewReviewsOrAWrongCommandLineFitNothing) {
  TempDirectory dir;
  const testing::SimulatedDeck deck = SimulatedUntilNow(20, 30, 5);
  const fs::path path = WriteSimulatedDeck(dir, deck);
  std::string err;
  auto [status, out] = RunStats({"--fit", "--save", path.string()}, &err);
  // Too little data gives status 1, distinct from the 2 for a wrong command line. The deck is
  // unchanged even though --save was given.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("it needs 400: nothing was fitted"), std::string::npos) << err;
  EXPECT_EQ(testing::ReadBytes(path), deck.text);

  const struct {
    std::vector<std::string> args;
    const char* said;
  } kCases[] = {
      {{"--fit", "--json", path.string()}, "give it without --json or --csv"},
      {{"--save", path.string()}, "give it with --fit"},
  };
  // Both are refused because of how the options are combined, whatever the deck holds: --fit
  // excludes the other report formats, and --save means nothing without --fit.
  for (const auto& c : kCases) {
    std::tie(status, out) = RunStats(c.args, &err);
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace recallix::stats
