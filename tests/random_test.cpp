#include "platform/files/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace win {
namespace {

TimeOfDay Reading(long hundredthsOfDay) {
  TimeOfDay t;
  t.hundredths = static_cast<int>(hundredthsOfDay % 100);
  t.second = static_cast<int>(hundredthsOfDay / 100 % 60);
  t.minute = static_cast<int>(hundredthsOfDay / 6000 % 60);
  t.hour = static_cast<int>(hundredthsOfDay / 360000 % 24);
  return t;
}

// Reads what it is told to; every `sleepsPerTick` sleeps move it on to the next hundredth.
class TestClock : public Clock {
 public:
  TimeOfDay Now() override {
    ++reads;
    return Reading(now);
  }
  void Sleep(std::chrono::microseconds) override {
    ++sleeps;
    if (sleeps % sleepsPerTick == 0) ++now;
  }
  long now = 0;
  int sleepsPerTick = 1;
  int reads = 0;
  int sleeps = 0;
};

class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override { SetClock(nullptr); }
  // Seeds at the given reading and makes one draw below n.
  int DrawAt(long reading, int n) {
    clock_.now = reading;
    Randomize();
    return Random(n);
  }
  TestClock clock_;
};

TEST_F(RandomTest, EqualReadingsGiveEqualDraws) {
  const int bounds[] = {2, 5, 101, 997, 1 << 30, INT_MAX};
  for (long reading : {0L, 1L, 4321987L, 8639999L}) {
    clock_.now = reading;
    std::vector<int> first;
    EXPECT_EQ(Randomize(), Reading(reading));
    for (int n : bounds) first.push_back(Random(n));
    Randomize();
    std::vector<int> second;
    for (int n : bounds) second.push_back(Random(n));
    EXPECT_EQ(first, second) << reading;
  }
}

TEST_F(RandomTest, DifferentReadingsGiveDifferentDraws) {
  std::set<std::array<int, 3>> seen;
  long readings = 0;
  // Every hundredth of four minutes of the day: its first, one in the morning, one an hour
  // later and its last.
  for (long base : {0L, 1000000L, 1360000L, 8634000L}) {
    for (long r = base; r < base + 6000; ++r, ++readings) {
      clock_.now = r;
      Randomize();
      seen.insert({Random(1 << 30), Random(1 << 30), Random(1 << 30)});
    }
  }
  EXPECT_EQ(static_cast<long>(seen.size()), readings);
}

TEST_F(RandomTest, DrawsStayBelowTheirBound) {
  clock_.now = 123456;
  Randomize();
  for (int n : {1, 2, 3, 5, 7, 100, 101, 997, 1000000, INT_MAX}) {
    for (int i = 0; i < 2000; ++i) {
      const int r = Random(n);
      ASSERT_GE(r, 0) << n;
      ASSERT_LT(r, n) << n;
    }
  }
}

TEST_F(RandomTest, BoundsOfOneAndBelowGiveZero) {
  Randomize();
  for (int n : {1, 0, -1, -101, INT_MIN}) {
    for (int i = 0; i < 100; ++i) ASSERT_EQ(Random(n), 0) << n;
  }
}

// Chi-square of counts against equal probability. With k - 1 degrees of freedom the
// statistic has mean k - 1 and a spread of about sqrt(2 (k - 1)); the bounds below lie more
// than seven spreads above the mean, far beyond what a sound generator reaches, and far below
// what a biased one makes.
double ChiSquare(const std::vector<long>& counts, double expected) {
  double sum = 0;
  for (long c : counts) sum += (c - expected) * (c - expected) / expected;
  return sum;
}

TEST_F(RandomTest, OneSeedDrawsEveryValueEquallyOften) {
  clock_.now = 777;
  Randomize();
  for (int n : {2, 5, 101, 997}) {
    SCOPED_TRACE(n);
    const long perValue = 1000;
    std::vector<long> counts(n);
    for (long i = 0; i < perValue * n; ++i) ++counts[Random(n)];
    EXPECT_LT(ChiSquare(counts, perValue), n - 1 + 8 * std::sqrt(2.0 * (n - 1)) + 10);
  }
}

TEST_F(RandomTest, SuccessiveReadingsSeedIndependentDraws) {
  // The selection seeds before every draw, so the first draws after consecutive readings
  // must be as uniform, and as unrelated to each other, as draws of one seed.
  const int n = 101;
  const long total = 101L * 2000;
  std::vector<long> counts(n), steps(n);
  int previous = DrawAt(0, n);
  for (long r = 1; r <= total; ++r) {
    const int f = DrawAt(r, n);
    ++counts[f];
    ++steps[(f - previous + n) % n];
    previous = f;
  }
  const double bound = n - 1 + 8 * std::sqrt(2.0 * (n - 1));
  EXPECT_LT(ChiSquare(counts, 2000), bound);
  EXPECT_LT(ChiSquare(steps, 2000), bound);
}

TEST_F(RandomTest, AwaitClockChangeSleepsUntilTheReadingChanges) {
  struct Case {
    long readingGiven;
    long clockAt;
    int sleepsPerTick;
    int sleeps;
  };
  const Case cases[] = {
      {100, 100, 1, 1},  // the next hundredth ends the wait
      {100, 100, 3, 3},  // a clock that ticks only after three sleeps
      {100, 250, 1, 0},  // already changed
      {100, 99, 1, 0},   // any other reading, an earlier one too
  };
  for (const Case& c : cases) {
    clock_.now = c.clockAt;
    clock_.sleepsPerTick = c.sleepsPerTick;
    clock_.sleeps = clock_.reads = 0;
    AwaitClockChange(Reading(c.readingGiven));
    EXPECT_EQ(clock_.sleeps, c.sleeps);
    // One reading before each sleep and one that ends the wait: no spinning.
    EXPECT_EQ(clock_.reads, c.sleeps + 1);
    EXPECT_NE(Reading(clock_.now), Reading(c.readingGiven));
  }
}

TEST(SystemClockTest, ReadsTheTimeOfDayAndWaitsForItsChange) {
  SetClock(nullptr);
  EXPECT_EQ(&CurrentClock(), &SystemClock());
  const TimeOfDay t = SystemClock().Now();
  EXPECT_GE(t.hour, 0);
  EXPECT_LE(t.hour, 23);
  EXPECT_GE(t.minute, 0);
  EXPECT_LE(t.minute, 59);
  EXPECT_GE(t.second, 0);
  EXPECT_LE(t.second, 59);
  EXPECT_GE(t.hundredths, 0);
  EXPECT_LE(t.hundredths, 99);
  const TimeOfDay seeded = Randomize();
  AwaitClockChange(seeded);
  EXPECT_NE(SystemClock().Now(), seeded);
}

}  // namespace
}  // namespace win
