// The scheduler against the reference implementation: the same histories of grades and
// times replayed through both, every field of every state compared.
#include "review/fsrs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <locale>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fsrs_histories.h"
#include "test_locales.h"

namespace recallix::review {
namespace {

using namespace histories;

// One review of a history: its time and grade, and the outcome this scheduler gives.
struct Replayed {
  UnixTime at;
  Grade grade;
  Outcome outcome;
  std::array<Outcome, 4> preview;
};

std::vector<Replayed> Replay(const History& h) {
  Parameters p;
  p.desiredRetention = h.retention;
  p.maximumInterval = h.maximumInterval;
  if (!h.weights.empty()) std::copy(h.weights.begin(), h.weights.end(), p.w.begin());
  const Scheduler scheduler(p);
  std::vector<Replayed> out;
  MemoryState card;
  UnixTime last = h.start;
  for (const Step& s : h.steps) {
    UnixTime at = last + s.offset;
    if (s.when == When::kFromDue) at = card.due + s.offset;
    if (s.when == When::kFactorOfInterval) at = last + (card.due - last) * s.offset / 10;
    const auto preview = scheduler.Preview(card, at);
    const Outcome o = preview[static_cast<std::size_t>(s.grade) - 1];
    out.push_back({at, s.grade, o, preview});
    card = o.state;
    last = at;
  }
  return out;
}

std::string RunOracle(const std::string& table) {
  return histories::RunReference(RECALLIX_NODE, RECALLIX_FSRS_ORACLE, RECALLIX_FSRS_MODULE,
                                 std::string(RECALLIX_TEST_SCRATCH) + "/fsrs_histories.txt", table);
}

// What one comparison reached: the state a grade was given in, whether on the day of the last
// review (the short-term formulas) or later (recall and forgetting), and the grade.
std::string PathOf(const MemoryState& before, int elapsedDays, std::size_t grade) {
  static const char* const kStates[] = {"new", "learning", "review", "relearning"};
  std::string path = kStates[static_cast<int>(before.state)];
  if (before.state != CardState::kNew) path += elapsedDays == 0 ? " same day" : " later";
  return path + " grade " + std::to_string(grade + 1);
}

// Every grade of every review of every history, not only the one given: each field of the
// state it leads to, its due time and its interval. The histories reach every state on the
// day of the last review and on a later day with every grade, both ends of the difficulty
// and the maximum interval for Hard, Good and Easy, so a fault in any formula of the model
// (stabilities after success, failure and on the same day, difficulty and its mean
// reversion, the intervals and the cap, the learning steps) changes a compared value.
TEST(FsrsOracleTest, EveryGradeOfEveryReviewMatchesTheReference) {
  // The scheduler's rounding must not depend on the decimal sign of the user's locale.
  const recallix::testing::CLibraryLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.Loaded()) << "de_DE.UTF-8" << recallix::testing::kNotMade;
  const std::vector<History> histories = Histories();
  std::map<std::string, std::vector<Replayed>> replayed;
  std::map<std::string, int> caps;
  std::ostringstream table;
  table.imbue(std::locale::classic());
  table.precision(17);
  for (const History& h : histories) {
    replayed[h.name] = Replay(h);
    caps[h.name] = h.maximumInterval;
    table << "history " << h.name << ' ' << h.retention << ' ' << h.maximumInterval;
    for (double w : h.weights) table << ' ' << w;
    table << '\n';
    for (const Replayed& r : replayed[h.name]) {
      table << "review " << r.at << ' ' << static_cast<int>(r.grade) << '\n';
    }
  }
  std::istringstream lines(RunOracle(table.str()));
  lines.imbue(std::locale::classic());
  std::size_t compared = 0;
  std::set<std::string> paths;
  bool cappedAt[4] = {};
  bool easiest = false;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    f.imbue(std::locale::classic());
    std::string name;
    std::size_t index;
    int elapsed;
    f >> name >> index >> elapsed;
    ASSERT_TRUE(f) << line;
    ASSERT_LT(index, replayed[name].size()) << line;
    const Replayed& mine = replayed[name][index];
    const MemoryState before = index == 0 ? MemoryState{} : replayed[name][index - 1].outcome.state;
    SCOPED_TRACE(name + " review " + std::to_string(index));
    for (std::size_t g = 0; g < 4; ++g) {
      int state, reps, lapses, scheduled, step;
      double stability, difficulty, due;
      f >> state >> stability >> difficulty >> due >> reps >> lapses >> scheduled >> step;
      ASSERT_TRUE(f) << line;
      SCOPED_TRACE("grade " + std::to_string(g + 1));
      const Outcome& o = mine.preview[g];
      const MemoryState& s = o.state;
      EXPECT_EQ(static_cast<int>(s.state), state);
      EXPECT_DOUBLE_EQ(s.stability, stability);
      EXPECT_DOUBLE_EQ(s.difficulty, difficulty);
      EXPECT_EQ(s.due, static_cast<UnixTime>(due));
      EXPECT_EQ(s.reviews, reps);
      EXPECT_EQ(s.lapses, lapses);
      EXPECT_EQ(o.scheduledDays, scheduled);
      EXPECT_EQ(o.elapsedDays, elapsed);
      EXPECT_EQ(s.step, step);
      EXPECT_EQ(s.lastReview, mine.at);
      paths.insert(PathOf(before, elapsed, g));
      if (g > 0 && before.state == CardState::kReview && scheduled == caps[name]) {
        cappedAt[g] = true;
      }
      easiest = easiest || difficulty == 1;
    }
    ++compared;
  }
  std::size_t expected = 0;
  for (const auto& [name, reviews] : replayed) expected += reviews.size();
  EXPECT_EQ(compared, expected) << "the reference answered for fewer reviews";

  // What the histories must reach for the comparison to guard every formula.
  std::set<std::string> wanted;
  for (std::size_t g = 0; g < 4; ++g) {
    wanted.insert(PathOf({}, 0, g));
    for (CardState state : {CardState::kLearning, CardState::kReview, CardState::kRelearning}) {
      for (int elapsed : {0, 1}) wanted.insert(PathOf({.state = state}, elapsed, g));
    }
  }
  for (const std::string& path : wanted)
    EXPECT_TRUE(paths.count(path)) << "no history reaches " << path;
  for (std::size_t g = 1; g < 4; ++g) {
    EXPECT_TRUE(cappedAt[g]) << "no history reaches the maximum interval with grade " << g + 1;
  }
  // (The difficulty's upper bound, 10, lies beyond what the default parameters reach.)
  EXPECT_TRUE(easiest) << "no history brings the difficulty down to 1";
}

// A last review after the moment of the grade (a clock set back, a line edited by hand) counts
// as one just now, never as a negative time, which the forgetting curve has no value for.
TEST(FsrsTest, ALastReviewInTheFutureCountsAsJustNow) {
  const Scheduler scheduler;
  MemoryState card{CardState::kReview, 12.5, 6, 4, 1, 0, kStart + 3 * kDay, kStart};
  // The baseline: last review and grading at the same moment, so no time has passed.
  const auto now = scheduler.Preview(card, kStart);
  card.lastReview = kStart + 40 * kDay;
  const auto future = scheduler.Preview(card, kStart);
  // The whole states must be equal for each grade, so the future time may not leak into any field,
  // lastReview included.
  for (std::size_t g = 0; g < 4; ++g) {
    EXPECT_EQ(future[g].state, now[g].state) << "grade " << g + 1;
    EXPECT_EQ(future[g].elapsedDays, 0);
  }
}

// A value at a tie of the eighth decimal is rounded as the reference rounds it (the product
// by 10^8 to the nearest integer, a tie going up), the same whatever the decimal sign of the
// locale. Again's first difficulty is the rounded w[4]: the doubles nearest 6.123456785 and
// 3.500000005 lie above and below the tie, and both products come out at the tie itself.
TEST(FsrsTest, ATieIsRoundedAsTheReferenceRoundsItInEveryLocale) {
  const struct {
    double w4;
    double rounded;
  } cases[] = {{6.123456785, 6.12345679}, {3.500000005, 3.50000001}};
  for (const char* locale : {"C", "de_DE.UTF-8", "ru_RU.UTF-8"}) {
    const recallix::testing::CLibraryLocale set(locale);
    ASSERT_TRUE(set.Loaded()) << locale << recallix::testing::kNotMade;
    for (const auto& c : cases) {
      Parameters p;
      p.w[4] = c.w4;
      const Outcome again = Scheduler(p).Next({}, kStart, Grade::kAgain);
      EXPECT_EQ(again.state.difficulty, c.rounded) << locale << " " << c.w4;
    }
  }
}

}  // namespace
}  // namespace recallix::review
