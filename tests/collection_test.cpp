// The collection: which names of a folder are decks and how they group, the counts and rows the
// list shows, a folder changing under the list, and the order of one review across decks
// checked against a plain reference that looks at every question at every step.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "collection/collection.h"
#include "collection/queue.h"
#include "collection/settings.h"
#include "local_zone.h"
#include "question_file_fixture.h"
#include "questionfile/messages.h"
#include "review/schedule.h"
#include "saved_environment.h"

namespace recallix::collection {
namespace {

namespace fs = std::filesystem;
using review::CardState;
using review::UnixTime;
using testing::ReadBytes;
using testing::TempDirectory;
using testing::WriteBytes;

// 2026-03-02 09:30 UTC, a Monday.
constexpr UnixTime kT = 1772443800;
constexpr UnixTime kDay = 86400;

std::string DeckText(int questions, const std::string& review = "") {
  std::string text = "[RECALLIX]\nMaximumQuestion=" + std::to_string(2 * questions - 1) + "\n";
  for (int q = 1; q < 2 * questions; q += 2) {
    text += std::to_string(q) + "=Question " + std::to_string(q) + "\n";
    text += std::to_string(q + 1) + "=Answer " + std::to_string(q) + "\n";
  }
  if (!review.empty()) text += "[RECALLIX REVIEW]\n" + review;
  return text;
}

// A state line for question `q` of DeckText, due at `due`.
std::string StateLine(int q, const char* state, UnixTime due) {
  review::StoredState stored;
  stored.memory.state = std::string(state) == "review"       ? CardState::kReview
                        : std::string(state) == "relearning" ? CardState::kRelearning
                                                             : CardState::kLearning;
  stored.memory.stability = 3;
  stored.memory.difficulty = 5;
  stored.memory.reviews = 2;
  stored.memory.due = due;
  stored.memory.lastReview = due - 3 * kDay;
  stored.digest = review::QuestionDigest("Question " + std::to_string(q),
                                         "Answer " + std::to_string(q));
  return std::to_string(q) + "=" + review::FormatStateLine(stored) + "\n";
}

TEST(CollectionNames, EachRuleDecidesItsNames) {
  struct Case {
    const char* name;
    bool folder;
    NameRule rule;
  } cases[] = {
      {"spanish.rcq", false, NameRule::kListed},
      {"SPANISH.RCQ", false, NameRule::kListed},
      {".spanish.rcq", false, NameRule::kHidden},
      {".git", true, NameRule::kHidden},
      {"chapters", true, NameRule::kListed},
      {"notes.txt", false, NameRule::kNotAQuestionFile},
      {"spanish.rcq~", false, NameRule::kNotAQuestionFile},
      {".rcq", false, NameRule::kHidden},
      {"spanish.rcq.bak", false, NameRule::kNotAQuestionFile},
      {"spanish.sync-conflict-20260302-101500-ABCDEFG.rcq", false, NameRule::kSyncConflictCopy},
      {"spanish (conflicted copy 2026-03-02 101500).rcq", false, NameRule::kSyncConflictCopy},
      {"spanish (Ana's conflicted copy 2026-03-02).rcq", false, NameRule::kSyncConflictCopy},
      {"my copy of spanish.rcq", false, NameRule::kListed},
  };
  for (const Case& c : cases) EXPECT_EQ(RuleFor(c.name, c.folder), c.rule) << c.name;
}

TEST(CollectionNames, NumbersSortByValueAndLettersWithoutCase) {
  std::vector<std::string> names = {"big-10", "Big-2", "big-1", "apple", "big", "Zoo", "b"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NameBefore(a, b); });
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "b", "big", "big-1", "Big-2", "big-10",
                                             "Zoo"}));
  EXPECT_TRUE(NameBefore("a", "A") != NameBefore("A", "a"));  // a strict order
}

TEST(CollectionListing, GroupsSetsAndFoldersAndLeavesOutWhatIsNoDeck) {
  TempDirectory dir;
  const fs::path root = dir.Path();
  for (const char* name :
       {"spanish.rcq", "big-1.rcq", "big-2.rcq", "big-10.rcq", "chapter-1.rcq", "notes.txt",
        ".hidden.rcq", "spanish.sync-conflict-20260302-101500-ABCDEFG.rcq",
        "science/physics.rcq", "science/chemistry.rcq", "science/sets/verbs-1.rcq",
        "science/sets/verbs-2.rcq", ".trash/old.rcq", "empty/readme.md"}) {
    fs::create_directories((root / name).parent_path());
    WriteBytes(root / name, DeckText(1));
  }
  fs::create_directory_symlink(root, root / "science" / "loop");
  const CollectionListing listing = ListCollection(root.string());
  ASSERT_FALSE(listing.folderMissing);
  std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> got;
  for (const DeckFile& d : listing.decks) {
    if (d.groups.size() > 1 && d.groups[1] == "loop") continue;  // the link, followed a while
    got.emplace_back(fs::relative(d.path, root).string(), d.name, d.groups);
  }
  using G = std::vector<std::string>;
  const decltype(got) expected = {
      {"big-1.rcq", "big-1", G{"big"}},
      {"big-2.rcq", "big-2", G{"big"}},
      {"big-10.rcq", "big-10", G{"big"}},
      {"chapter-1.rcq", "chapter-1", G{}},
      {"science/chemistry.rcq", "chemistry", G{"science"}},
      {"science/physics.rcq", "physics", G{"science"}},
      {"science/sets/verbs-1.rcq", "verbs-1", G{"science", "sets", "verbs"}},
      {"science/sets/verbs-2.rcq", "verbs-2", G{"science", "sets", "verbs"}},
      {"spanish.rcq", "spanish", G{}},
  };
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(listing.cut);
  EXPECT_TRUE(ListCollection((root / "gone").string()).folderMissing);
}

TEST(CollectionLoad, ABrokenDeckHasItsReasonAndCountsNothing) {
  TempDirectory dir;
  struct Case {
    const char* name;
    std::string bytes;
    const win::Message* problem;
  } cases[] = {
      {"good.rcq", DeckText(2), nullptr},
      {"even.rcq", "[RECALLIX]\nMaximumQuestion=4\n1=a\n2=b\n", &kMaximumQuestionError},
      {"none.rcq", "just some text\n", &kMaximumQuestionError},
      {"huge.rcq", "[RECALLIX]\nMaximumQuestion=999\n", &kMaximumQuestionTooLarge},
      {"wide.rcq", std::string("\xff\xfe[\0R\0", 6), &kUtf16File},
  };
  for (const Case& c : cases) {
    WriteBytes(dir.Path() / c.name, c.bytes);
    const LoadedDeck loaded = LoadForList((dir.Path() / c.name).c_str());
    EXPECT_EQ(loaded.problem, c.problem) << c.name;
  }
  fs::create_directory(dir.Path() / "folder.rcq");
  EXPECT_EQ(LoadForList((dir.Path() / "folder.rcq").c_str()).problem, &kNotARegularFile);
  if (::geteuid() != 0) {
    WriteBytes(dir.Path() / "locked.rcq", DeckText(1));
    ::chmod((dir.Path() / "locked.rcq").c_str(), 0);
    EXPECT_EQ(LoadForList((dir.Path() / "locked.rcq").c_str()).problem, &kCannotReadFile);
  }
}

class CollectionRowsTest : public ::testing::Test {
 protected:
  testing::LocalZone zone_{"UTC0"};
  TempDirectory dir_;
};

TEST_F(CollectionRowsTest, DecksGroupsAndTheTotalWithTheCollectionsNewLimit) {
  // a: 3 new, one review overdue, one learning step due in an hour, one review due tomorrow.
  WriteBytes(dir_.Path() / "a.rcq",
             DeckText(6, StateLine(7, "review", kT - kDay) + StateLine(9, "learning", kT + 3600) +
                             StateLine(11, "review", kT + kDay)));
  // set-1 and set-2: 30 new each, the first has its own limit of 5; 12 seen today in set-2.
  WriteBytes(dir_.Path() / "set-1.rcq", DeckText(30, "NewPerDay=5\n"));
  WriteBytes(dir_.Path() / "set-2.rcq", DeckText(30, "NewSeen=2026-03-02 12\n"));
  WriteBytes(dir_.Path() / "broken.rcq", "[RECALLIX]\nMaximumQuestion=0\n");
  Collection collection(dir_.Path().string());
  collection.Refresh();
  // Listed before loaded: every deck is there, with no counts yet.
  std::vector<Row> rows = collection.Rows(kT, 20);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_FALSE(rows[0].loaded);
  collection.LoadAll();
  rows = collection.Rows(kT, 20);
  struct Expected {
    Row::Kind kind;
    int depth;
    std::string name;
    Counts counts;
    const win::Message* problem;
  } expected[] = {
      {Row::Kind::kDeck, 0, "a", {3, 1, 1}, nullptr},
      {Row::Kind::kDeck, 0, "broken", {0, 0, 0}, &kMaximumQuestionError},
      {Row::Kind::kGroup, 0, "set", {13, 0, 0}, nullptr},
      {Row::Kind::kDeck, 1, "set-1", {5, 0, 0}, nullptr},
      {Row::Kind::kDeck, 1, "set-2", {8, 0, 0}, nullptr},
      // 3 + 13 new in the decks, but the collection has seen 12 of its 20 today.
      {Row::Kind::kTotal, 0, "", {8, 1, 1}, nullptr},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].kind, expected[i].kind);
    EXPECT_EQ(rows[i].depth, expected[i].depth);
    EXPECT_EQ(rows[i].name, expected[i].name);
    EXPECT_EQ(rows[i].counts, expected[i].counts);
    EXPECT_EQ(rows[i].problem, expected[i].problem);
    EXPECT_TRUE(rows[i].loaded);
  }
  EXPECT_EQ(rows[2].key, "group:set");
  EXPECT_EQ(rows[3].key, (dir_.Path() / "set-1.rcq").string());
  // The next day everything seen is forgotten and the review due tomorrow is due.
  rows = collection.Rows(kT + kDay, 20);
  EXPECT_EQ(rows.back().counts, (Counts{20, 1, 2}));
}

TEST_F(CollectionRowsTest, RefreshSeesEditsNewFilesRenamesAndRemovals) {
  WriteBytes(dir_.Path() / "a.rcq", DeckText(2));
  WriteBytes(dir_.Path() / "b.rcq", DeckText(3));
  Collection collection(dir_.Path().string());
  collection.LoadAll();
  EXPECT_FALSE(collection.Refresh());  // nothing changed
  // Another program rewrites a (one question more), adds c, renames b and removes nothing.
  WriteBytes(dir_.Path() / "a.rcq.new", DeckText(4));
  fs::rename(dir_.Path() / "a.rcq.new", dir_.Path() / "a.rcq");
  WriteBytes(dir_.Path() / "c.rcq", DeckText(1));
  fs::rename(dir_.Path() / "b.rcq", dir_.Path() / "d.rcq");
  EXPECT_TRUE(collection.Refresh());
  EXPECT_FALSE(collection.FullyLoaded());
  while (collection.LoadNext()) {
  }
  const std::vector<Row> rows = collection.Rows(kT, 100);
  std::vector<std::pair<std::string, int>> got;
  for (const Row& row : rows) got.emplace_back(row.name, row.counts.newToday);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, int>>{
                     {"a", 4}, {"c", 1}, {"d", 3}, {"", 8}}));
  fs::remove(dir_.Path() / "c.rcq");
  EXPECT_TRUE(collection.Refresh());
  EXPECT_EQ(collection.Decks().size(), 2u);
  EXPECT_TRUE(collection.FullyLoaded());
}

// The order the collection's review must follow, written from its description: every question
// of every deck looked at, at every step.
std::optional<review::Pick> ReferenceNext(const std::vector<review::Deck>& decks, UnixTime now,
                                          int newPerDay) {
  const review::ReviewDay day = review::ReviewDayOf(now);
  int seen = 0;
  for (const review::Deck& deck : decks) seen += NewSeenOn(deck, day);
  struct Candidate {
    int stage;  // 0 due, 1 learning now, 2 new, 3 learning soon
    UnixTime at;
    std::size_t deck, question;
  };
  std::vector<Candidate> all;
  for (std::size_t d = 0; d < decks.size(); ++d) {
    const bool deckAllowsNew = review::NewLeftToday(decks[d], day) > 0;
    for (std::size_t i = 0; i < decks[d].questions.size(); ++i) {
      const review::ReviewQuestion& q = decks[d].questions[i];
      if (q.missing || q.disabled || q.skipped) continue;
      const UnixTime due = q.memory.due;
      if (q.memory.state == CardState::kNew) {
        if (deckAllowsNew && seen < newPerDay) all.push_back({2, 0, d, i});
      } else if (q.memory.state == CardState::kReview) {
        if (due < day.end) all.push_back({0, due, d, i});
      } else if (due <= now) {
        all.push_back({1, due, d, i});
      } else if (due <= now + 20 * 60 && due < day.end) {
        all.push_back({3, due, d, i});
      }
    }
  }
  if (all.empty()) return std::nullopt;
  const Candidate best = *std::min_element(all.begin(), all.end(), [](auto& a, auto& b) {
    return std::tie(a.stage, a.at, a.deck, a.question) <
           std::tie(b.stage, b.at, b.deck, b.question);
  });
  return review::Pick{best.deck, best.question};
}

TEST(CollectionQueue, FollowsTheReferenceOrderThroughReviewsAcrossTheDayStart) {
  const testing::LocalZone zone("UTC0");
  std::mt19937 random(23);
  std::vector<review::Deck> decks(7);
  // Due times are distinct, spread from a day ago over a week.
  std::vector<UnixTime> dues;
  for (int i = 0; i < 2000; ++i) dues.push_back(kT - kDay + i * 300);
  std::shuffle(dues.begin(), dues.end(), random);
  std::size_t nextDue = 0;
  for (std::size_t d = 0; d < decks.size(); ++d) {
    review::Deck& deck = decks[d];
    deck.fileName = "deck" + std::to_string(d);
    deck.newPerDay = d == 2 ? 3 : 20;
    if (d == 4) deck.newSeen = review::NewSeen{"2026-03-02", 2};
    for (int n = 0; n < 60; ++n) {
      review::ReviewQuestion q;
      q.number = 2 * n + 1;
      const unsigned kind = random() % 10;
      if (kind < 4) {
        q.memory.state = CardState::kReview;
      } else if (kind < 6) {
        q.memory.state = kind == 4 ? CardState::kLearning : CardState::kRelearning;
      }
      if (q.memory.state != CardState::kNew) q.memory.due = dues[nextDue++];
      q.disabled = random() % 17 == 0;
      q.missing = random() % 23 == 0;
      deck.questions.push_back(q);
    }
  }
  const int newPerDay = 25;
  CollectionQueue queue(decks, newPerDay);
  // Reviews of a minute a question from 21:30, past the day's start at 04:00, to the next
  // evening; when nothing is left the student comes back ten minutes later. A learning step
  // graded goes into review; a new or reviewed question goes into learning for a few minutes
  // when its number is a multiple of 3, else comes back in three days.
  UnixTime now = kT + 12 * 3600;
  int asked = 0;
  int newSeen = 0;
  while (now < kT + kDay + 12 * 3600) {
    const auto expected = ReferenceNext(decks, now, newPerDay);
    const auto got = queue.Next(now);
    ASSERT_EQ(got, expected) << "at " << review::FormatTime(now);
    if (!got) {
      now += 600;
      continue;
    }
    ++asked;
    for (std::vector<review::Deck>* side : {&decks, static_cast<std::vector<review::Deck>*>(nullptr)}) {
      review::Deck& deck = side ? (*side)[got->deck] : queue.DeckAt(got->deck);
      review::ReviewQuestion& q = deck.questions[got->question];
      const UnixTime step = 60 * (1 + static_cast<UnixTime>(q.number % 7));
      const CardState was = q.memory.state;
      if (was == CardState::kNew) {
        // Saved at once, as the review saves it: into the day's NewSeen.
        const std::string today = review::ReviewDayOf(now).name;
        if (deck.newSeen && deck.newSeen->day == today) {
          ++deck.newSeen->count;
        } else {
          deck.newSeen = review::NewSeen{today, 1};
        }
        if (side) ++newSeen;
      }
      const bool learn = was != CardState::kLearning && was != CardState::kRelearning &&
                         q.number % 3 == 0;
      q.memory.state = learn ? CardState::kLearning : CardState::kReview;
      q.memory.due = now + (learn ? step : 3 * kDay + step);
    }
    queue.Changed(got->deck);
    now += 60;
  }
  // Both days' new questions were taken, each day up to the collection's limit.
  EXPECT_EQ(newSeen, 2 * newPerDay - 2);
  EXPECT_GT(asked, 150);
}

TEST(CollectionSettings, KeptInTheUsersConfigFolder) {
  const char* const names[] = {"XDG_CONFIG_HOME", "HOME"};
  const testing::SavedEnvironment saved(names);
  TempDirectory dir;
  ::setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
  EXPECT_EQ(SettingsFile(), (dir.Path() / "config" / "recallix" / "recallix.conf").string());
  EXPECT_EQ(RememberedFolder(), "");
  EXPECT_EQ(CollectionNewPerDay(), 20);
  ASSERT_TRUE(RememberFolder((dir.Path() / "decks" / ".." / "decks").string()));
  EXPECT_EQ(RememberedFolder(), (dir.Path() / "decks").string());
  EXPECT_EQ(ReadBytes(SettingsFile()),
            "[Collection]\nFolder=" + (dir.Path() / "decks").string() + "\n");
  for (const auto& [value, perDay] :
       std::vector<std::pair<std::string, int>>{{"35", 35}, {"0", 0}, {"-3", 20}, {"x", 20}}) {
    ASSERT_TRUE(WriteSetting(kCollectionSection, kCollectionNewPerDayKey, value));
    EXPECT_EQ(CollectionNewPerDay(), perDay) << value;
  }
  // A relative XDG_CONFIG_HOME is no folder of the user's: HOME's .config is.
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", dir.Path().c_str(), 1);
  EXPECT_EQ(SettingsFile(), (dir.Path() / ".config" / "recallix" / "recallix.conf").string());
}

}  // namespace
}  // namespace recallix::collection
