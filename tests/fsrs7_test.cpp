// FSRS-7 against the reference scheduler's default: the same histories of grades and times
// replayed through both, every field of every grade's outcome compared.
#include "review/fsrs7.h"

#include <gtest/gtest.h>

#include <cmath>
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

namespace recallix::review::fsrs7 {
namespace {

// The histories FSRS-6 is compared over, in milliseconds, and some of FSRS-7's own: a new
// question's every first grade followed on, a question still learning days later, one
// forgotten again and again, reviews around 04:00.
struct History {
  // Serves as the map key and as one whitespace-separated word of the table, so it must hold no
  // blanks and be unique: a second history of the same name would replace the first in `replayed`
  // while the table listed both.
  std::string name;
  double retention;
  int maximumInterval;
  std::vector<histories::Step> steps;
  UnixMillis start;
};

// Gathers the shared histories and the ones below while both are still in seconds, then converts
// them together, so a new entry here is written in seconds too. An entry that gives no start takes
// kStart from the shared struct's default.
std::vector<History> Histories() {
  using namespace histories;
  std::vector<histories::History> seconds = histories::Histories();
  const std::vector<histories::History> own = {
      {"new_again_on", 0.9, 36500, {{A, kAfter, 0}, {A, kDue, 0}, {H, kDue, 0}, {G, kDue, 0}}},
      {"new_hard_on", 0.9, 36500, {{H, kAfter, 0}, {H, kDue, 0}, {G, kDue, 0}}},
      {"new_good_on", 0.9, 36500, Join({{G, kAfter, 0}}, Repeat(G, kDue, 0, 5))},
      {"hard_then_days",
       0.9,
       36500,
       {{H, kAfter, 0}, {H, kAfter, 3 * kDay}, {A, kAfter, 2 * kDay}, {G, kAfter, 40 * kDay}}},
      {"forgotten_often",
       0.9,
       36500,
       {{A, kAfter, 0},
        {A, kAfter, kMinute},
        {E, kAfter, kMinute},
        {A, kAfter, 100 * kDay},
        {A, kDue, 0},
        {A, kDue, 0},
        {G, kDue, 0}}},
      // 03:55 UTC: the next steps fall after 04:00, where a day of the review begins.
      {"around_four",
       0.9,
       36500,
       {{G, kAfter, 0}, {A, kAfter, 10 * kMinute}, {G, kDue, 0}, {H, kAfter, 4 * 60 * kMinute}},
       kStart - (5 * 60 + 35) * kMinute},
  };
  seconds.insert(seconds.end(), own.begin(), own.end());
  std::vector<History> out;
  for (const histories::History& h : seconds) {
    if (!h.weights.empty()) continue;  // FSRS-6's weights.
    // The reference refuses a moment of 0 (1970-01-01 00:00 UTC) as no time at all.
    if (h.start == 0) continue;
    History m{h.name, h.retention, h.maximumInterval, h.steps, h.start * 1000};
    for (histories::Step& s : m.steps) {
      // A factor step's offset counts tenths of an interval and has no unit of time: scaling it
      // would turn half an interval into five hundred.
      if (s.when != histories::When::kFactorOfInterval) s.offset *= 1000;
    }
    out.push_back(std::move(m));
  }
  return out;
}

struct Replayed {
  UnixMillis at;
  Grade grade;
  std::array<Outcome, 4> preview;
};

// Feeds each review the state that the grade given before it led to. The card starts as a default
// state with no due time of its own yet, so the first step of a history has to be a kAfter one.
std::vector<Replayed> Replay(const History& h) {
  Parameters p;
  p.desiredRetention = h.retention;
  p.maximumInterval = h.maximumInterval;
  const Scheduler scheduler(p);
  std::vector<Replayed> out;
  MemoryState card;
  UnixMillis last = h.start;
  for (const histories::Step& s : h.steps) {
    UnixMillis at = last + s.offset;
    if (s.when == histories::When::kFromDue) at = card.due + s.offset;
    // Multiplied before it is divided, so tenths are not lost to integer division. After a 10-day
    // interval, an offset of 5 lands 5 days after the last review and 30 lands 30 days after it.
    if (s.when == histories::When::kFactorOfInterval) at = last + (card.due - last) * s.offset / 10;
    const auto preview = scheduler.Preview(card, at);
    out.push_back({at, s.grade, preview});
    // Grades count from 1 and the preview from 0. Only the given grade's state carries on; the
    // other three outcomes stay in `out` for the comparison.
    card = preview[static_cast<std::size_t>(s.grade) - 1].state;
    last = at;
  }
  return out;
}

std::string RunOracle(const std::string& table) {
  return histories::RunReference(RECALLIX_NODE, RECALLIX_FSRS7_ORACLE, RECALLIX_FSRS_MODULE,
                                 std::string(RECALLIX_TEST_SCRATCH) + "/fsrs7_histories.txt",
                                 table);
}

// Labels one compared outcome, so that the test can tell which branches the histories reached.
// `grade` is the index from 0, printed from 1, and the names in kStates must stand in the order of
// CardState's values. A new card has no earlier review, so its label leaves the time out.
std::string PathOf(CardState before, double elapsedDays, std::size_t grade) {
  static const char* const kStates[] = {"new", "learning", "review", "relearning"};
  std::string path = kStates[static_cast<int>(before)];
  if (before != CardState::kNew) path += elapsedDays < 1 ? " within a day" : " later";
  return path + " grade " + std::to_string(grade + 1);
}

// Every grade of every review, not only the one given: both stabilities, the difficulty, the
// due time to the millisecond, the fractional interval, counts and step.
TEST(Fsrs7OracleTest, EveryGradeOfEveryReviewMatchesTheReference) {
  const recallix::testing::CLibraryLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.Loaded()) << "de_DE.UTF-8" << recallix::testing::kNotMade;
  std::map<std::string, std::vector<Replayed>> replayed;
  std::map<std::string, int> caps;
  std::ostringstream table;
  table.imbue(std::locale::classic());
  // Seventeen significant digits bring a double back unchanged, so the reference computes with the
  // very retention used here.
  table.precision(17);
  for (const History& h : Histories()) {
    replayed[h.name] = Replay(h);
    caps[h.name] = h.maximumInterval;
    table << "history " << h.name << ' ' << h.retention << ' ' << h.maximumInterval << '\n';
    for (const Replayed& r : replayed[h.name])
      table << "review " << r.at << ' ' << static_cast<int>(r.grade) << '\n';
  }
  std::istringstream lines(RunOracle(table.str()));
  lines.imbue(std::locale::classic());
  std::size_t compared = 0;
  std::set<std::string> paths;
  bool capped = false;
  // Each line answers one review: name, index and elapsed days, then nine fields for each of the
  // four grades in turn. The reading order below must match what the script prints.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream f(line);
    f.imbue(std::locale::classic());
    std::string name;
    std::size_t index;
    double elapsed;
    f >> name >> index >> elapsed;
    ASSERT_TRUE(f) << line;
    // Also catches a name that was never sent: operator[] then makes an empty entry, whose size of
    // 0 fails any index before it is used.
    ASSERT_LT(index, replayed[name].size()) << line;
    const Replayed& mine = replayed[name][index];
    // The state the card was in when graded is not in the answer, so it is taken from the previous
    // review's outcome for the grade given there.
    const CardState before =
        index == 0 ? CardState::kNew
                   : replayed[name][index - 1]
                         .preview[static_cast<std::size_t>(replayed[name][index - 1].grade) - 1]
                         .state.state;
    SCOPED_TRACE(name + " review " + std::to_string(index));
    for (std::size_t g = 0; g < 4; ++g) {
      int state, reps, lapses, step;
      double stability, fast, difficulty, scheduled;
      long long due;
      f >> state >> stability >> fast >> difficulty >> due >> reps >> lapses >> scheduled >> step;
      ASSERT_TRUE(f) << line;
      SCOPED_TRACE("grade " + std::to_string(g + 1));
      const Outcome& o = mine.preview[g];
      const MemoryState& s = o.state;
      EXPECT_EQ(static_cast<int>(s.state), state);
      EXPECT_DOUBLE_EQ(s.stability, stability);
      EXPECT_DOUBLE_EQ(s.fastStability, fast);
      EXPECT_DOUBLE_EQ(s.difficulty, difficulty);
      EXPECT_EQ(s.due, due);
      EXPECT_EQ(s.reviews, reps);
      EXPECT_EQ(s.lapses, lapses);
      // The interval is the root of the forgetting curve: equal to the last few bits.
      EXPECT_NEAR(o.scheduledDays, scheduled, 1e-12 * std::max(1.0, scheduled));
      // The tolerance is relative above one day and absolute below it: 1e-10 at 100 days, 1e-12 at
      // an hour.
      EXPECT_NEAR(o.elapsedDays, elapsed, 1e-12 * std::max(1.0, elapsed));
      EXPECT_EQ(s.step, step);
      EXPECT_EQ(s.lastReview, mine.at);
      paths.insert(PathOf(before, elapsed, g));
      // Again is left out, so the cap has to be reached by Hard, Good or Easy.
      capped = capped || (g > 0 && scheduled == caps[name]);
    }
    ++compared;
  }
  // Without this count, a script that printed nothing would skip the loop and leave no field
  // compared.
  std::size_t expected = 0;
  for (const auto& [name, reviews] : replayed) expected += reviews.size();
  EXPECT_EQ(compared, expected) << "the reference answered for fewer reviews";
  std::set<std::string> wanted;
  for (std::size_t g = 0; g < 4; ++g) {
    wanted.insert(PathOf(CardState::kNew, 0, g));
    for (CardState state : {CardState::kLearning, CardState::kReview, CardState::kRelearning}) {
      // One value on each side of PathOf's limit of one day, which makes 28 wanted paths: seven
      // for each grade.
      for (double elapsed : {0.0, 1.0}) wanted.insert(PathOf(state, elapsed, g));
    }
  }
  for (const std::string& path : wanted)
    EXPECT_TRUE(paths.count(path)) << "no history reaches " << path;
  EXPECT_TRUE(capped) << "no history reaches the maximum interval";
}

// The figures a student first sees: 1 minute, 14.3 hours, 4.8 days and 53.9 days.
TEST(Fsrs7Test, ANewQuestionsGradesComeBackAsTheModelSays) {
  const Scheduler scheduler;
  const auto preview = scheduler.Preview({}, histories::kStart * 1000);
  const double expected[] = {1.0 / 1440, 14.3 / 24, 4.8, 53.9};
  // In days, like the intervals: half of the last digit given for the three longer figures, and
  // next to nothing for the one minute.
  const double within[] = {1e-9, 0.05 / 24, 0.05, 0.05};
  for (std::size_t g = 0; g < 4; ++g) {
    EXPECT_NEAR(preview[g].scheduledDays, expected[g], within[g]) << "grade " << g + 1;
  }
}

}  // namespace
}  // namespace recallix::review::fsrs7
