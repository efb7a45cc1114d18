// A conflict copy of a deck of 499 questions merged into it: both read and compared, the
// copy's newer states (every other question) written in one replace of the review's section,
// its list marks in one of [RECALLIX], the copy removed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files/profile.h"
#include "review/schedule.h"
#include "sync/merge.h"

namespace {

namespace fs = std::filesystem;
using recallix::review::CardState;

std::string DeckText(bool copy) {
  std::string text = "[RECALLIX]\nMaximumQuestion=997\n";
  std::string review = "[RECALLIX REVIEW]\n";
  std::string status(998, '0');
  for (int q = 0; q < 499; ++q) {
    const std::string question = "What is item " + std::to_string(q) + "?";
    const std::string answer = "Item " + std::to_string(q);
    text += std::to_string(2 * q + 1) + "=" + question + "\n" + std::to_string(2 * q + 2) + "=" +
            answer + "\n";
    // The deck reviewed every question once; the copy reviewed every other one later.
    const recallix::review::UnixTime last = 1767600000 + (copy && q % 2 == 0 ? 3600 : 0);
    const recallix::review::MemoryState m{CardState::kReview, 12.5, 5.25, 4, 1, 0, last + 86400, last};
    review += std::to_string(2 * q + 1) + "=" +
              recallix::review::FormatStateLine({m, recallix::review::QuestionDigest(question, answer)}) +
              "\n";
    if (copy && q % 50 == 0) status[static_cast<std::size_t>(2 * q + 1)] = '2';
  }
  return text + "NoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\nHighRange=  3\n"
                "Frequency= 50\nLastQuestionAdded=  1\nPriorityList=" + status + "\n" + review;
}

void BM_MergeConflictCopyOf499Questions(benchmark::State& state) {
  std::string pattern = (fs::temp_directory_path() / "recallix-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return state.SkipWithError("no scratch folder");
  const fs::path dir = pattern;
  const std::string deck = (dir / "deck.rcq").string();
  const std::string copy = (dir / "deck.sync-conflict-20260105-080000-ABCDEFG.rcq").string();
  const std::string deckText = DeckText(false), copyText = DeckText(true);
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(deck, std::ios::binary) << deckText;
    std::ofstream(copy, std::ios::binary) << copyText;
    // The files were just made here, as a test makes them: no other program's write to wait
    // for (the wait of a real merge is the file service's, measured in bench_profile).
    win::AdoptProfileFile(deck.c_str());
    state.ResumeTiming();
    const auto result = recallix::sync::MergeConflictCopy(deck, copy);
    if (!result.ok || result.statesTaken != 250) state.SkipWithError("the merge failed");
  }
  fs::remove_all(dir);
}

BENCHMARK(BM_MergeConflictCopyOf499Questions)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
