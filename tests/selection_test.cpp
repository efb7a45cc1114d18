#include "drill/selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "platform/files/random.h"
#include "questionfile/openfile.h"

namespace recallix {
namespace {

win::TimeOfDay Reading(long hundredthsOfDay) {
  win::TimeOfDay t;
  t.hundredths = static_cast<int>(hundredthsOfDay % 100);
  t.second = static_cast<int>(hundredthsOfDay / 100 % 60);
  t.minute = static_cast<int>(hundredthsOfDay / 6000 % 60);
  t.hour = static_cast<int>(hundredthsOfDay / 360000 % 24);
  return t;
}

// Stands still while read; each sleep moves it on by one hundredth. A pick that reads one
// reading again and again is spinning, and one that keeps waiting far longer than any
// pick can need is retrying without end: the test ends there.
class SteppedClock : public win::Clock {
 public:
  win::TimeOfDay Now() override {
    ++reads;
    if (now != lastRead) readsOfThisReading = 0;
    lastRead = now;
    if (++readsOfThisReading > 1000) Stop("a pick spins on the clock");
    return Reading(now);
  }
  void Sleep(std::chrono::microseconds) override {
    ++now;
    if (++sleeps > 5'000'000) Stop("a pick keeps waiting for the clock: endless retry");
  }
  long now = 0;
  long reads = 0;
  long sleeps = 0;

 private:
  [[noreturn]] static void Stop(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
  }
  long lastRead = -1;
  long readsOfThisReading = 0;
};

// A status string from the statuses of questions 1, 3, 5, ...; the other positions "0".
std::string Q(const std::string& questions) {
  std::string s;
  for (char q : questions) s += std::string("0") + q;
  return s;
}

class SelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OpenFile() = {};
    win::SetClock(&clock_);
  }
  void TearDown() override {
    win::SetClock(nullptr);
    OpenFile() = {};
  }
  void Load(std::int16_t maximum, const PrioritySettings& settings, const std::string& status) {
    OpenFileState& file = OpenFile();
    file.MaximumQuestion = maximum;
    file.CommittedSettings = settings;
    std::memset(file.StatusString, 0, kStatusPositions);
    std::memcpy(file.StatusString, status.data(), std::min(status.size(), kStatusPositions));
  }
  // Picks `count` times, a new clock reading for each, and counts the questions picked.
  std::map<int, long> Picks(long count) {
    std::map<int, long> picked;
    for (long i = 0; i < count; ++i) {
      ++clock_.now;
      EXPECT_TRUE(PickQuestion());
      ++picked[OpenFile().CurrentEntry];
    }
    return picked;
  }
  SteppedClock clock_;
};

constexpr PrioritySettings Equal{1, 0, 0, 1, 3, 50, 1};
constexpr PrioritySettings List(std::int16_t frequency) { return {0, 1, 0, 1, 3, frequency, 1}; }
constexpr PrioritySettings Range(std::int16_t low, std::int16_t high, std::int16_t frequency) {
  return {0, 0, 1, low, high, frequency, 1};
}

TEST(CandidateTest, DrawsMapToOddQuestions) {
  const int draws[] = {0, 1, 2, 3, 4, 995, 996};
  const int questions[] = {1, 1, 3, 3, 5, 995, 997};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(CandidateFromDraw(draws[i]), questions[i]) << draws[i];
}

TEST_F(SelectionTest, EqualModeWithOneQuestionAlwaysPicksIt) {
  Load(1, Equal, Q("0"));
  const auto picked = Picks(200);
  EXPECT_EQ(picked, (std::map<int, long>{{1, 200}}));
}

// Counts within six standard deviations of np: a sound mapping never leaves them, and the
// wrong shares checked against lie dozens of deviations away.
void ExpectShare(long count, long total, double p) {
  const double sd = std::sqrt(total * p * (1 - p));
  EXPECT_NEAR(static_cast<double>(count), total * p, 6 * sd) << "share " << p;
}

TEST_F(SelectionTest, EqualModeGivesTheHighestQuestionHalfTheShareOfTheOthers) {
  Load(5, Equal, Q("000"));
  clock_.now = 4242;
  win::Randomize();
  const long n = 100000;
  std::map<int, long> picked;
  for (long i = 0; i < n; ++i) {
    ASSERT_TRUE(PickQuestion());
    ++picked[OpenFile().CurrentEntry];
  }
  EXPECT_EQ(picked.size(), 3u);
  ExpectShare(picked[1], n, 0.4);
  ExpectShare(picked[3], n, 0.4);
  ExpectShare(picked[5], n, 0.2);
}

TEST_F(SelectionTest, EqualModeNeverReadsTheClock) {
  for (const PrioritySettings& s :
       {Equal, PrioritySettings{0, 0, 0, 1, 3, 50, 1}, PrioritySettings{2, 2, 2, -1, -1, -1, -1}}) {
    Load(9, s, Q("02030"));
    clock_.reads = 0;
    const auto picked = Picks(500);
    EXPECT_EQ(clock_.reads, 0);
    EXPECT_EQ(picked.count(3) + picked.count(7), 0u);
    EXPECT_EQ(picked.size(), 3u);
  }
}

TEST_F(SelectionTest, ThePriorityBranchIsTakenWithFrequencyPlusOneIn101) {
  // Question 1 is the only one on the list, so the question picked shows the branch taken.
  for (std::int16_t frequency : {1, 99}) {
    SCOPED_TRACE(frequency);
    Load(5, List(frequency), Q("100"));
    const long n = 100000;
    const auto picked = Picks(n);
    ExpectShare(picked.at(1), n, (frequency + 1) / 101.0);
  }
}

TEST_F(SelectionTest, RangeModeBoundsAreInclusive) {
  Load(9, Range(3, 7, 99), Q("00000"));
  const long n = 30000;
  const auto picked = Picks(n);
  // The priority branch (100 in 101) spreads evenly over 3, 5 and 7.
  for (int q : {3, 5, 7}) ExpectShare(picked.at(q), n, 100.0 / 101 / 3);
  // The other branch: 1 from two draw values, 9 from one.
  ExpectShare(picked.at(1), n, 1.0 / 101 * 2 / 3);
  ExpectShare(picked.at(9), n, 1.0 / 101 / 3);
}

TEST_F(SelectionTest, ListModeNeverPicksADisabledQuestion) {
  Load(9, List(50), Q("31203"));
  const auto picked = Picks(3000);
  EXPECT_EQ(picked.size(), 2u);
  EXPECT_GT(picked.count(3), 0u);
  EXPECT_GT(picked.count(7), 0u);
}

TEST_F(SelectionTest, ListAndRangeModesPickByTheClockReadingAlone) {
  struct Case {
    const char* name;
    PrioritySettings settings;
  };
  const Case cases[] = {{"list", List(1)}, {"range", Range(301, 699, 50)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(997, c.settings, Q("1" + std::string(498, '0')));
    // Within one reading a pick repeats the one before, whatever was drawn in between.
    for (long reading : {123456L, 98765L}) {
      std::set<int> picked;
      for (int i = 0; i < 20; ++i) {
        clock_.now = reading;
        ASSERT_TRUE(PickQuestion());
        picked.insert(OpenFile().CurrentEntry);
        win::Random(1000);
      }
      EXPECT_EQ(picked.size(), 1u) << reading;
    }
    // One reading per pick, before its percentage draw, and no waiting.
    clock_.reads = clock_.sleeps = 0;
    Picks(50);
    EXPECT_EQ(clock_.reads, 50);
    EXPECT_EQ(clock_.sleeps, 0);
  }
}

// The upper quantile of the chi-square distribution with `df` degrees of freedom that a sound
// pick exceeds once in a million runs (Wilson-Hilferty), so the test does not flicker.
double ChiSquareLimit(int df) {
  const double z = 4.75;
  const double v = 2.0 / (9.0 * df);
  return df * std::pow(1 - v + z * std::sqrt(v), 3);
}

// Every pick is the draw-until-accepted loop's: the branch (Frequency + 1) in 101, within it
// each accepted candidate by its draw values (one for the highest question, two for the
// others), and the other branch when the drawn one has no candidate. The worst case, one
// candidate among 499, is among the cases and never waits for the clock.
TEST_F(SelectionTest, PicksHaveTheSharesOfTheDrawUntilAcceptedLoop) {
  struct Case {
    const char* name;
    std::int16_t maximum;
    PrioritySettings settings;
    std::string status;
    long picks;
  };
  const Case cases[] = {
      {"equal mode, the highest question enabled", 11, Equal, Q("020130"), 60000},
      {"list mode, the highest question on the list", 11, List(60), Q("100231"), 60000},
      {"list mode, the highest question off the list", 11, List(30), Q("011010"), 60000},
      {"range mode, the highest question inside", 11, Range(5, 11, 70), Q("002130"), 60000},
      {"range mode, the highest question outside", 11, Range(3, 7, 40), Q("100200"), 60000},
      {"list mode, nothing off the list", 9, List(20), Q("11213"), 30000},
      {"list and range both set: the list mode", 11, {0, 1, 1, 3, 7, 60, 1}, Q("100231"), 60000},
      {"worst case: one on the list among 499", 997, List(99),
       Q(std::string(249, '0') + "1" + std::string(249, '0')), 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& status = c.status;
    Load(c.maximum, c.settings, status);
    // The shares, from the branch test of every question and its draw values.
    std::map<int, double> expected;
    const int mode = c.settings.NoPriority == 1 ? 0 : c.settings.UseList == 1 ? 1 : 2;
    auto accepts = [&](bool priority, int q) {
      const char st = status[q];
      const bool enabled = st == '0' || st == '1';
      if (mode == 0) return enabled;
      if (mode == 1) return st == (priority ? '1' : '0');
      const bool inside = c.settings.LowRange <= q && q <= c.settings.HighRange;
      return enabled && inside == priority;
    };
    for (bool priority : {true, false}) {
      double share =
          mode == 0 ? (priority ? 1.0 : 0.0)
                    : (priority ? c.settings.Frequency + 1 : 100 - c.settings.Frequency) / 101.0;
      double values = 0, otherValues = 0;
      for (int q = 1; q <= c.maximum; q += 2) {
        values += accepts(priority, q) ? (q == c.maximum ? 1 : 2) : 0;
        otherValues += accepts(!priority, q) ? (q == c.maximum ? 1 : 2) : 0;
      }
      if (share == 0) continue;
      ASSERT_GT(values + otherValues, 0);
      const bool own = values > 0;
      for (int q = 1; q <= c.maximum; q += 2) {
        if (!accepts(own ? priority : !priority, q)) continue;
        expected[q] += share * (q == c.maximum ? 1 : 2) / (own ? values : otherValues);
      }
    }
    clock_.sleeps = 0;
    const auto picked = Picks(c.picks);
    EXPECT_EQ(clock_.sleeps, 0);
    double chi = 0;
    for (const auto& [q, count] : picked) {
      ASSERT_TRUE(expected.count(q)) << "question " << q << " cannot be picked";
    }
    for (const auto& [q, p] : expected) {
      const double e = p * c.picks;
      const auto it = picked.find(q);
      const double o = it == picked.end() ? 0 : static_cast<double>(it->second);
      chi += (o - e) * (o - e) / e;
    }
    const int df = static_cast<int>(expected.size()) - 1;
    if (df > 0) {
      EXPECT_LT(chi, ChiSquareLimit(df)) << df << " degrees of freedom";
    }
  }
}

TEST_F(SelectionTest, ABranchWithoutCandidatesGivesWayToTheOther) {
  struct Case {
    const char* name;
    std::int16_t maximum;
    PrioritySettings settings;
    std::string status;
    std::set<int> possible;  // empty: no question can be asked
  };
  const Case cases[] = {
      {"list mode, nothing on the list", 9, List(99), Q("00203"), {1, 3, 7}},
      {"list mode, nothing off the list", 9, List(1), Q("11213"), {1, 3, 7}},
      {"list mode, a single question", 1, List(50), Q("1"), {1}},
      {"list mode, a single question off the list", 1, List(50), Q("0"), {1}},
      {"list mode, every question disabled", 5, List(50), Q("232"), {}},
      {"list mode, no status characters at all", 5, List(50), "", {}},
      {"range mode, nothing enabled inside", 9, Range(3, 7, 99), Q("02320"), {1, 9}},
      {"range mode, nothing enabled outside", 9, Range(3, 7, 1), Q("31013"), {3, 5, 7}},
      {"range mode, every question disabled", 9, Range(3, 7, 50), Q("23232"), {}},
      {"equal mode, every question disabled", 5, Equal, Q("232"), {}},
      {"no question in the file", 0, Equal, Q("000"), {}},
      {"questions past the status string are never drawn",
       5001,
       Equal,
       Q(std::string(600, '0')),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.maximum, c.settings, c.status);
    OpenFile().CurrentEntry = -7;
    std::set<int> picked;
    for (int i = 0; i < 300; ++i) {
      ++clock_.now;
      if (!PickQuestion()) break;
      picked.insert(OpenFile().CurrentEntry);
    }
    if (c.maximum > kLastStatusPosition) {
      ASSERT_FALSE(picked.empty());
      EXPECT_LE(*picked.rbegin(), kLastStatusPosition);
      EXPECT_GT(*picked.rbegin(), 900);
    } else if (c.possible.empty()) {
      EXPECT_TRUE(picked.empty());
      EXPECT_EQ(OpenFile().CurrentEntry, -7);
    } else {
      EXPECT_EQ(picked, c.possible);
    }
  }
}

TEST_F(SelectionTest, CanBePickedFollowsTheModeInForce) {
  struct Case {
    const char* name;
    PrioritySettings settings;
    const char* pickable;  // for the statuses "0", "1", "2", "3", "A", NUL of questions 1..11
  };
  const Case cases[] = {
      {"equal", Equal, "110011"},
      {"no mode word", {0, 0, 0, 1, 3, 50, 1}, "110011"},
      {"list", List(50), "110000"},
      {"range", Range(3, 5, 50), "110011"},
      // The mode words are tested in their order: the first that is 1 wins.
      {"equal and list both set: equal", {1, 1, 0, 3, 5, 50, 1}, "110011"},
      {"list and range both set: list", {0, 1, 1, 3, 5, 50, 1}, "110000"},
  };
  const std::string status = std::string("0") + "0" + "0" + "1" + "0" + "2" + "0" + "3" + "0" +
                             "A" + "0" + std::string(1, '\0');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(11, c.settings, status);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(CanBePicked(2 * i + 1), c.pickable[i] == '1') << i;
    EXPECT_FALSE(CanBePicked(2));
    EXPECT_FALSE(CanBePicked(13));
    EXPECT_FALSE(CanBePicked(-1));
  }
}

}  // namespace
}  // namespace recallix
