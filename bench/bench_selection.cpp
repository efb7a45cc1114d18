// The cost of one pick in each mode on a file of 997 questions with a realistic status
// string, and the time a user waits for a list-mode pick, in the worst case too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "drill/selection.h"
#include "platform/files/random.h"
#include "questionfile/openfile.h"

namespace {

using recallix::OpenFile;
using recallix::PrioritySettings;

// Never waits: every sleep moves it on one hundredth, so only the work of a pick is timed.
class InstantClock : public win::Clock {
 public:
  win::TimeOfDay Now() override {
    win::TimeOfDay t;
    t.hundredths = static_cast<int>(ticks_ % 100);
    t.second = static_cast<int>(ticks_ / 100 % 60);
    t.minute = static_cast<int>(ticks_ / 6000 % 60);
    t.hour = static_cast<int>(ticks_ / 360000 % 24);
    return t;
  }
  void Sleep(std::chrono::microseconds) override { ++ticks_; }
  void Tick() { ++ticks_; }

 private:
  long ticks_ = 0;
};

// 997 questions: 20 on the priority list, 30 disabled, 3 disabled while on the list.
void LoadFile(const PrioritySettings& settings) {
  OpenFile() = {};
  recallix::OpenFileState& file = OpenFile();
  file.MaximumQuestion = 997;
  file.CommittedSettings = settings;
  std::memset(file.StatusString, '0', recallix::kStatusPositions);
  file.StatusString[1023] = '\0';
  for (int i = 0; i < 20; ++i) file.StatusString[1 + 50 * i] = '1';
  for (int i = 0; i < 30; ++i) file.StatusString[27 + 32 * i] = '2';
  for (int q : {101, 555, 909}) file.StatusString[q] = '3';
}

const PrioritySettings kEqual{1, 0, 0, 1, 3, 50, 1};
const PrioritySettings kList{0, 1, 0, 1, 3, 50, 1};
const PrioritySettings kRange{0, 0, 1, 301, 499, 50, 1};

void Pick(benchmark::State& state, const PrioritySettings& settings) {
  LoadFile(settings);
  InstantClock clock;
  win::SetClock(&clock);
  win::Randomize();
  for (auto _ : state) {
    clock.Tick();
    benchmark::DoNotOptimize(recallix::PickQuestion());
  }
  win::SetClock(nullptr);
}

void BM_PickEqual(benchmark::State& state) { Pick(state, kEqual); }
void BM_PickList(benchmark::State& state) { Pick(state, kList); }
void BM_PickRange(benchmark::State& state) { Pick(state, kRange); }
BENCHMARK(BM_PickEqual);
BENCHMARK(BM_PickList);
BENCHMARK(BM_PickRange);

// The real clock, as the user waits for it: every pick starts at a fresh reading, as picks of
// the drill do. Real time is what the user waits; the slowest pick of the run is reported too.
void PickWithTheRealClock(benchmark::State& state) {
  win::SetClock(nullptr);
  double slowest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    win::AwaitClockChange(win::SystemClock().Now());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(recallix::PickQuestion());
    slowest = std::max(
        slowest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  state.counters["slowest_ms"] = slowest;
}

// 100 of the 499 questions on the list and a frequency of 99: four in five candidates would
// be rejected.
void BM_PickListRealClock(benchmark::State& state) {
  LoadFile({0, 1, 0, 1, 3, 99, 1});
  recallix::OpenFileState& file = OpenFile();
  for (int q = 1; q <= 997; q += 2) file.StatusString[q] = q % 10 == 1 ? '1' : '0';
  PickWithTheRealClock(state);
}
BENCHMARK(BM_PickListRealClock)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

// The worst case: one question on the list among 499 and a frequency of 99, so a draw over
// all questions would find the one candidate once in about 500.
void BM_PickListWorstCase(benchmark::State& state) {
  LoadFile({0, 1, 0, 1, 3, 99, 1});
  recallix::OpenFileState& file = OpenFile();
  for (int q = 1; q <= 997; q += 2) file.StatusString[q] = q == 499 ? '1' : '0';
  PickWithTheRealClock(state);
}
BENCHMARK(BM_PickListWorstCase)->Iterations(40)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
