// The review log and the statistics: a deck moved to FSRS-7 by replay of a year of its log, one grade's line appended to a log of a year, a log of 100,000 reviews read, and the statistics of decks holding 100,000 logged
// reviews, as recallix-stats --json computes and writes them and as the statistics window
// opens and draws its first page (offscreen).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "history/reviewlog.h"
#include "migrate/move.h"
#include "review/deck.h"
#include "platform/files/appendfile.h"
#include "platform/windows/statswindow/statswindow.h"
#include "platform/windows/testseam.h"
#include "simulated_student.h"
#include "stats/command.h"

namespace {

namespace fs = std::filesystem;
using namespace recallix;

constexpr review::UnixTime kNow = 1772443800;  // 2026-03-02 09:30 UTC

// A folder of decks whose logs hold at least 100,000 reviews of the last year, made once.
struct Collection {
  fs::path folder;
  std::vector<std::string> decks;
  int reviews = 0;
  Collection() {
    folder = fs::temp_directory_path() / (std::string("recallix-bench-history-") += std::to_string(getpid()));
    fs::create_directories(folder);
    for (std::uint32_t seed = 1; reviews < 100000; ++seed) {
      const testing::SimulatedDeck deck = testing::SimulateStudent(499, 365, kNow - 365 * 86400, seed, 30);
      const fs::path path = folder / ((std::string("deck") += std::to_string(seed)) += ".rcq");
      std::ofstream(path) << deck.text;
      std::ofstream(path.string() + ".log") << deck.log;
      decks.push_back(path.string());
      reviews += deck.reviews;
    }
  }
  ~Collection() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

const Collection& Decks() {
  static const Collection collection;
  return collection;
}

// A grade's line as the review appends it (its writeback started), and with a wait for the
// disk (as a merge of logs writes).
void BM_AppendGradeLine(benchmark::State& state) {
  const bool synced = state.range(0) == 1;
  const fs::path path = fs::temp_directory_path() / (std::string("recallix-bench-log-") += std::to_string(getpid()));
  // A year of reviews already there: the append costs the same at any length.
  std::ofstream(path) << testing::SimulateStudent(300, 365, kNow - 365 * 86400, 1).log;
  history::LoggedReview r;
  r.question = 7;
  r.grade = 3;
  r.after = {review::CardState::kReview, 9.4112, 2.0981, 3, 0, 0, kNow + 86400, kNow};
  for (auto _ : state) {
    r.moment += 1000;
    const bool written =
        synced ? win::AppendLines(path.c_str(), history::FormatLogLine(r))
               : history::AppendToLog(path.string(), r);
    if (!written) state.SkipWithError("append failed");
  }
  fs::remove(path);
}
BENCHMARK(BM_AppendGradeLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// recallix-stats --fsrs7's work on one deck of 499 questions and a year of its log (read
// beforehand): every question's history found and replayed with FSRS-7.
void BM_MoveDeckToFsrs7(benchmark::State& state) {
  const std::string& path = Decks().decks.front();
  const review::Deck deck = review::LoadDeck(path.c_str());
  const history::LogContents log = history::ReadLog(path + ".log");
  std::size_t moved = 0;
  for (auto _ : state) {
    review::Deck copy = deck;
    moved = migrate::MoveToFsrs7(copy, log).moved;
    benchmark::DoNotOptimize(moved);
  }
  state.counters["moved"] = static_cast<double>(moved);
  state.counters["reviews"] = static_cast<double>(log.reviews.size());
}
BENCHMARK(BM_MoveDeckToFsrs7)->Unit(benchmark::kMillisecond);

void BM_ReadLog(benchmark::State& state) {
  const Collection& c = Decks();
  std::size_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (const std::string& deck : c.decks) n += history::ReadLog(history::LogPathOf(deck)).reviews.size();
    benchmark::DoNotOptimize(n);
  }
  state.counters["reviews"] = static_cast<double>(n);
}
BENCHMARK(BM_ReadLog)->Unit(benchmark::kMillisecond);

void BM_StatsCommandJson(benchmark::State& state) {
  const Collection& c = Decks();
  review::SetClock([] { return kNow; });
  std::string folder = c.folder.string();
  char program[] = "recallix-stats", json[] = "--json";
  char* argv[] = {program, json, folder.data()};
  std::FILE* out = std::fopen("/dev/null", "w");
  for (auto _ : state) {
    if (stats::RunStatsCommand(3, argv, out, out) != 0) state.SkipWithError("recallix-stats failed");
  }
  std::fclose(out);
  review::SetClock({});
  state.counters["reviews"] = c.reviews;
}
BENCHMARK(BM_StatsCommandJson)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StatisticsWindow(benchmark::State& state) {
  const Collection& c = Decks();
  for (auto _ : state) {
    if (win::DrawStatisticsOnce(c.decks, kNow) <= 0) state.SkipWithError("nothing drawn");
  }
  state.counters["reviews"] = c.reviews;
}
BENCHMARK(BM_StatisticsWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
