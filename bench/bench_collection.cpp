// The collection: a folder of 200 question files and 50,000 questions, most with a review
// state, listed with its counts (warm: the decks read before, only their files' status looked
// at again; cold: every file read and parsed, its pages dropped from the page cache first);
// the longest single step of the load the window does between two frames; the list drawn
// again in the window; the choice of the next question of a review across all decks; a grade
// saved into a 499-question file and the next question drawn; and the memory per question.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "collection/collection.h"
#include "collection/queue.h"
#include "entry_text.h"
#include "review_state.h"
#include "platform/files/profile_testing.h"
#include "platform/windows/clientlist.h"
#include "platform/windows/owl.h"
#include "platform/windows/testseam.h"
#include "platform/windows/user.h"
#include "review/deck.h"
#include "review/fsrs.h"
#include "review/schedule.h"

namespace {

namespace fs = std::filesystem;
using namespace recallix;
using review::CardState;
using review::UnixTime;

constexpr UnixTime kNow = 1772443800;  // 2026-03-02 09:30 UTC
constexpr UnixTime kDay = 86400;
constexpr int kFiles = 200;
constexpr int kQuestionsPerFile = 250;  // 50,000 in all

// As a deck reviewed for a while holds them: four in five in review (due over the coming
// weeks, some overdue), a few in learning, the rest new.
review::MemoryState StateOf(int i) {
  if (i % 5 == 4) return {};
  return bench::ReviewedState(i, i % 23 == 0 ? CardState::kLearning : CardState::kReview, kNow);
}

std::string Question(int file, int q) {
  return "What is word " + std::to_string(q) + " of list " + std::to_string(file) + "?";
}
std::string Answer(int file, int q) {
  return "Word " + std::to_string(q) + " of list " + std::to_string(file);
}

void WriteDeck(const fs::path& path, int file, int questions, bool longEntries) {
  std::ofstream out(path, std::ios::binary);
  out << "[RECALLIX]\nMaximumQuestion=" << 2 * questions - 1 << '\n';
  std::vector<std::string> texts(static_cast<std::size_t>(2 * questions + 1));
  for (int n = 1; n <= 2 * questions; ++n) {
    texts[static_cast<std::size_t>(n)] =
        longEntries ? bench::EntryText(n) : (n % 2 ? Question(file, n) : Answer(file, n - 1));
    out << n << '=' << texts[static_cast<std::size_t>(n)] << '\n';
  }
  out << "[RECALLIX REVIEW]\n";
  for (int i = 0; i < questions; ++i) {
    const int q = 2 * i + 1;
    const review::MemoryState s = StateOf(i + file);
    if (s.state == CardState::kNew) continue;
    const auto digest = review::QuestionDigest(texts[static_cast<std::size_t>(q)],
                                               texts[static_cast<std::size_t>(q) + 1]);
    out << q << '=' << review::FormatStateLine({s, digest}) << '\n';
  }
}

// 200 decks in 20 folders, each folder two import sets of five and no more.
class CollectionFolder {
 public:
  CollectionFolder() {
    const char* tmp = std::getenv("TMPDIR");
    root_ = fs::path(tmp ? tmp : "/tmp") /
            ("recallix-bench-collection-" + std::to_string(::getpid()));
    for (int f = 0; f < kFiles; ++f) {
      const fs::path folder = root_ / ("subject" + std::to_string(f / 10));
      fs::create_directories(folder);
      const std::string name = (f % 10 < 5 ? "words-" : "verbs-") + std::to_string(f % 5 + 1);
      WriteDeck(folder / (name + ".rcq"), f, kQuestionsPerFile, false);
    }
  }
  ~CollectionFolder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  std::string Path() const { return root_.string(); }

  // Drops the files' pages from the page cache, so that the next read comes from the disk.
  void DropFromCache() const {
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      if (!entry.is_regular_file()) continue;
      const int fd = ::open(entry.path().c_str(), O_RDONLY);
      if (fd < 0) continue;
      ::fdatasync(fd);
      (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      ::close(fd);
    }
  }

 private:
  fs::path root_;
};

CollectionFolder& Folder() {
  static CollectionFolder folder;
  return folder;
}

void Zone() { setenv("TZ", "UTC0", 1); }

// What the window does when a file of the collection changed: the folder listed again, every
// file's status looked at, and the rows with their counts made again.
void BM_ListWarm(benchmark::State& state) {
  Zone();
  collection::Collection c(Folder().Path());
  c.LoadAll();
  for (auto _ : state) {
    c.Refresh();
    benchmark::DoNotOptimize(c.Rows(kNow, 20));
  }
  state.counters["decks"] = static_cast<double>(c.Decks().size());
}
BENCHMARK(BM_ListWarm)->Unit(benchmark::kMillisecond);

// The first listing after the start: every file read from the disk and parsed.
void BM_ListCold(benchmark::State& state) {
  Zone();
  for (auto _ : state) {
    state.PauseTiming();
    Folder().DropFromCache();
    state.ResumeTiming();
    collection::Collection c(Folder().Path());
    c.LoadAll();
    benchmark::DoNotOptimize(c.Rows(kNow, 20));
  }
}
BENCHMARK(BM_ListCold)->Unit(benchmark::kMillisecond)->Iterations(5);

// The longest step the window takes between two events while the collection loads: one deck
// read, the largest a file can be (499 questions of 1023 characters, about 1 MiB).
void BM_LoadStepLargestDeck(benchmark::State& state) {
  Zone();
  const fs::path path = fs::path(Folder().Path()) / "largest" / "largest.rcq";
  fs::create_directories(path.parent_path());
  WriteDeck(path, 0, 499, true);
  for (auto _ : state) {
    collection::Collection c(path.parent_path().string());
    c.Refresh();
    benchmark::DoNotOptimize(c.LoadNext());
  }
  fs::remove_all(path.parent_path());
}
BENCHMARK(BM_LoadStepLargestDeck)->Unit(benchmark::kMillisecond);

// The list of 200 decks, their groups and the total, drawn again in a window's client area.
void BM_ListShown(benchmark::State& state) {
  Zone();
  collection::Collection c(Folder().Path());
  c.LoadAll();
  const std::vector<collection::Row> rows = c.Rows(kNow, 20);
  std::vector<win::ListRow> shown;
  for (const collection::Row& row : rows) {
    shown.push_back({row.depth, row.key,
                     {row.name, std::to_string(row.counts.newToday),
                      std::to_string(row.counts.learning), std::to_string(row.counts.due)},
                     row.name, row.kind == collection::Row::Kind::kTotal});
  }
  win::TWindow window(nullptr, "Collection");
  window.Create();
  const char* const headers[] = {"Deck", "New Today", "Learning", "Due"};
  win::HWND list = win::CreateClientList(window.HWindow, 1, headers);
  win::ShowWindow(list, win::SW_SHOW);
  window.Show(win::SW_SHOWNORMAL);
  for (auto _ : state) {
    win::SetListRows(list, shown);
    win::testing::ProcessPendingEvents();
  }
  state.counters["rows"] = static_cast<double>(shown.size());
}
BENCHMARK(BM_ListShown)->Unit(benchmark::kMillisecond);

std::vector<review::Deck> LoadedDecks() {
  collection::Collection c(Folder().Path());
  c.LoadAll();
  std::vector<review::Deck> decks;
  for (std::size_t i : c.UsableDecks()) decks.push_back(c.Decks()[i].loadedDeck.deck);
  return decks;
}

// The next question of a review across the 200 decks, after the grade of the one before:
// the graded deck looked through again, every other deck's candidates as they were.
void BM_CollectionNextQuestion(benchmark::State& state) {
  Zone();
  collection::CollectionQueue queue(LoadedDecks(), 1000000);
  UnixTime now = kNow;
  for (auto _ : state) {
    const auto pick = queue.Next(now);
    if (!pick) {
      state.SkipWithError("the review ran out of questions");
      break;
    }
    // Graded, it goes to the end of the overdue ones: the review never runs dry.
    review::ReviewQuestion& q = queue.DeckAt(pick->deck).questions[pick->question];
    q.memory.state = CardState::kReview;
    q.memory.due = now - 1;
    queue.Changed(pick->deck);
    now += 1;
  }
}
BENCHMARK(BM_CollectionNextQuestion)->Unit(benchmark::kMicrosecond);

// The same choice in a one-file review (of 250 questions, a deck of the collection), side by
// side.
void BM_OneFileNextQuestion(benchmark::State& state) {
  Zone();
  review::Deck deck = LoadedDecks().front();
  review::ReviewDay day = review::ReviewDayOf(kNow);
  UnixTime now = kNow;
  for (auto _ : state) {
    if (now >= day.end) day = review::ReviewDayOf(now);
    const auto index = review::NextQuestion(deck, now, day);
    if (!index) {
      state.SkipWithError("the review ran out of questions");
      break;
    }
    deck.questions[*index].memory.state = CardState::kReview;
    deck.questions[*index].memory.due = now - 1;
    now += 1;
  }
}
BENCHMARK(BM_OneFileNextQuestion)->Unit(benchmark::kMicrosecond);

// Between two questions of a collection review: the grade of a question of the largest file
// (499 questions of 1023 characters) saved by an atomic replace, and the next question drawn
// from all 200 decks and that one.
void BM_GradeSavedAndNextDrawn(benchmark::State& state) {
  Zone();
  win::profile_detail::SetWriteSettleTimeForTesting(0);
  const fs::path path = fs::path(Folder().Path()) / "largest-saved" / "largest.rcq";
  fs::create_directories(path.parent_path());
  WriteDeck(path, 0, 499, true);
  std::vector<review::Deck> decks = LoadedDecks();
  decks.insert(decks.begin(), review::LoadDeck(path.c_str()));
  collection::CollectionQueue queue(std::move(decks), 1000000);
  const review::Scheduler scheduler;
  const review::ReviewDay day = review::ReviewDayOf(kNow);
  UnixTime now = kNow;
  for (auto _ : state) {
    review::Deck& deck = queue.DeckAt(0);
    review::ReviewQuestion& q = deck.questions[static_cast<std::size_t>(now % 499)];
    q.memory = scheduler.Next(q.memory, now, review::Grade::kGood).state;
    q.changed = true;
    queue.Changed(0);
    benchmark::DoNotOptimize(review::SaveDeck(deck, day));
    benchmark::DoNotOptimize(queue.Next(now));
    now += 60;
  }
  fs::remove_all(path.parent_path());
}
BENCHMARK(BM_GradeSavedAndNextDrawn)->Unit(benchmark::kMillisecond);

// The heap a loaded collection takes, per question, for 10, 50 and 200 decks (2,500 to 50,000
// questions): linear when the figure stays the same.
void BM_MemoryPerQuestion(benchmark::State& state) {
  Zone();
  const fs::path root = fs::path(Folder().Path());
  const int decks = static_cast<int>(state.range(0));
  const fs::path part = root.parent_path() /
                        ("recallix-bench-part-" + std::to_string(::getpid()) + "-" +
                         std::to_string(decks));
  fs::create_directories(part);
  for (int f = 0; f < decks; ++f) {
    WriteDeck(part / ("deck-" + std::to_string(f) + ".rcq"), f, kQuestionsPerFile, false);
  }
  double perQuestion = 0;
  for (auto _ : state) {
    const std::size_t before = mallinfo2().uordblks;
    auto c = std::make_unique<collection::Collection>(part.string());
    c->LoadAll();
    const std::size_t after = mallinfo2().uordblks;
    perQuestion = static_cast<double>(after - before) / (decks * kQuestionsPerFile);
    benchmark::DoNotOptimize(c);
  }
  state.counters["bytes_per_question"] = perQuestion;
  fs::remove_all(part);
}
BENCHMARK(BM_MemoryPerQuestion)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
