// The review: choosing the next question among a file's 499 questions (MaximumQuestion 997,
// every one with a state), the scheduler's update for one grade, and loading and saving a
// file of 997 entries that holds a state for every question.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "entry_text.h"
#include "review_state.h"
#include "platform/files/profile_testing.h"
#include "review/deck.h"
#include "review/fsrs.h"
#include "review/schedule.h"

namespace {

using namespace recallix::review;

constexpr UnixTime kNow = 1772443800;  // 2026-03-02 09:30 UTC
constexpr UnixTime kDay = 86400;

// A mix as a deck that has been reviewed for a while holds it: most questions in review, due
// over the coming weeks, some overdue, a few in learning, and new ones at the end.
MemoryState StateOf(int i) {
  if (i >= 450) return {};  // new
  return recallix::bench::ReviewedState(
      i, i % 25 == 0 ? CardState::kLearning : CardState::kReview, kNow);
}

Deck GeneratedDeck() {
  Deck deck;
  deck.maximumQuestion = 997;
  for (int i = 0; i < 499; ++i) {
    ReviewQuestion q;
    q.number = 2 * i + 1;
    q.memory = StateOf(i);
    q.disabled = i % 97 == 5;
    deck.questions.push_back(q);
  }
  return deck;
}

void BM_NextQuestion(benchmark::State& state) {
  setenv("TZ", "UTC0", 1);
  const Deck deck = GeneratedDeck();
  const ReviewDay day = ReviewDayOf(kNow);
  for (auto _ : state) benchmark::DoNotOptimize(NextQuestion(deck, kNow, day));
}
BENCHMARK(BM_NextQuestion);

// What the answer dialog costs the scheduler: the four outcomes for a question in review.
void BM_Grade(benchmark::State& state) {
  const Scheduler scheduler;
  const MemoryState card = StateOf(7);
  for (auto _ : state) benchmark::DoNotOptimize(scheduler.Preview(card, kNow));
}
BENCHMARK(BM_Grade);

// The same under FSRS-7, a new question's model: the curve inverted for each grade.
void BM_GradeFsrs7(benchmark::State& state) {
  const ReviewScheduler scheduler{Deck{}};
  const MemoryState card = scheduler.Next(scheduler.Next({}, kNow - 30 * 86400, Grade::kGood).state,
                                          kNow - 25 * 86400, Grade::kGood).state;
  for (auto _ : state) benchmark::DoNotOptimize(scheduler.Preview(card, kNow));
}
BENCHMARK(BM_GradeFsrs7);

class ReviewFile {
 public:
  ReviewFile() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::filesystem::path(tmp ? tmp : "/tmp") /
            ("recallix-bench-review-" + std::to_string(::getpid()) + ".rcq");
    std::ofstream out(path_, std::ios::binary);
    out << "[RECALLIX]\nMaximumQuestion=997\n";
    for (int n = 1; n <= 998; ++n) {
      out << (n < 10    ? "  "
              : n < 100 ? " "
                        : "")
          << n << '=' << recallix::bench::EntryText(n) << '\n';
    }
    out << "[RECALLIX REVIEW]\n";
    for (int i = 0; i < 499; ++i) {
      const int q = 2 * i + 1;
      MemoryState s = StateOf(i);
      if (s.state == CardState::kNew) s = StateOf(i - 100);
      const std::uint32_t digest =
          QuestionDigest(recallix::bench::EntryText(q), recallix::bench::EntryText(q + 1));
      out << q << '=' << FormatStateLine({s, digest}) << '\n';
    }
  }
  ~ReviewFile() { std::filesystem::remove(path_); }
  const char* Name() const { return path_.c_str(); }

 private:
  std::filesystem::path path_;
};

void BM_LoadDeck(benchmark::State& state) {
  ReviewFile file;
  for (auto _ : state) benchmark::DoNotOptimize(LoadDeck(file.Name()));
}
BENCHMARK(BM_LoadDeck)->Unit(benchmark::kMillisecond);

// One grade's write: one changed state onto the file of 499 states, an atomic replace.
void BM_SaveOneState(benchmark::State& state) {
  setenv("TZ", "UTC0", 1);
  win::profile_detail::SetWriteSettleTimeForTesting(0);
  ReviewFile file;
  Deck deck = LoadDeck(file.Name());
  const Scheduler scheduler;
  const ReviewDay day = ReviewDayOf(kNow);
  UnixTime now = kNow;
  for (auto _ : state) {
    ReviewQuestion& q = deck.questions[static_cast<std::size_t>(now % 499)];
    q.memory = scheduler.Next(q.memory, now, Grade::kGood).state;
    q.changed = true;
    now += 60;
    benchmark::DoNotOptimize(SaveDeck(deck, day));
  }
}
BENCHMARK(BM_SaveOneState)->Unit(benchmark::kMillisecond);

// Every state changed: the save at the end of a review of the whole deck.
void BM_SaveAllStates(benchmark::State& state) {
  setenv("TZ", "UTC0", 1);
  win::profile_detail::SetWriteSettleTimeForTesting(0);
  ReviewFile file;
  Deck deck = LoadDeck(file.Name());
  const ReviewDay day = ReviewDayOf(kNow);
  UnixTime now = kNow;
  for (auto _ : state) {
    for (ReviewQuestion& q : deck.questions) {
      q.memory.due = now;
      q.changed = true;
    }
    now += 60;
    benchmark::DoNotOptimize(SaveDeck(deck, day));
  }
}
BENCHMARK(BM_SaveAllStates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
