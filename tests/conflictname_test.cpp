// The names of conflict copies: each tool's spellings, the deck each belongs to, and the
// names that look alike but are no copy; then a folder's copies of one deck.
#include "sync/conflictname.h"

#include <gtest/gtest.h>

#include <fstream>

#include "question_file_fixture.h"

namespace recallix::sync {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of ConflictCopyName; inside the unnamed namespace below it would not be found. With it, a failed
// comparison shows the fields that differ.
void PrintTo(const ConflictCopyName& c, std::ostream* os) {
  *os << "{tool " << static_cast<int>(c.tool) << ", deck \"" << c.deck << "\", stamp \"" << c.stamp
      << "\", source \"" << c.source << "\"}";
}

namespace {

// One row serves both functions under test: `expected` is what the parser must return, and whether
// it holds a value is what the yes-or-no check must return.
struct NameCase {
  const char* name;
  std::optional<ConflictCopyName> expected;
};

// Deck, stamp and source are all plain strings, so two of them swapped still compile and show up
// only as a failing case.
ConflictCopyName Copy(SyncTool tool, const char* deck, const char* stamp, const char* source) {
  return {tool, deck, stamp, source};
}

constexpr auto kSt = SyncTool::kSyncthing;
constexpr auto kNc = SyncTool::kNextcloud;
constexpr auto kDb = SyncTool::kDropbox;

TEST(ConflictCopyName, TellsTheCopyAndItsDeck) {
  // Each tool's stamp comes out in one form: 20270105-031500 and 2027-01-05 031500 both give
  // "2027-01-05 03:15:00", while Dropbox's names carry only a date. The deck is the name with the
  // tool's part cut out and the extension, if there is one, put back; a dot inside the
  // parentheses, as in pc.local, starts no extension. The refused names each break one rule: month
  // 13, day 00, hour 25, a date of seven digits, an empty device or one with a hyphen, no deck
  // before the marker, a time where the tool writes none, or a folder in front.
  const NameCase cases[] = {
      {"deck.sync-conflict-20270105-031500-ABCDEFG.rcq",
       Copy(kSt, "deck.rcq", "2027-01-05 03:15:00", "ABCDEFG")},
      // Old versions wrote no device; a name of several dots keeps all but the last.
      {"my.deck.sync-conflict-20261231-235959.rcq",
       Copy(kSt, "my.deck.rcq", "2026-12-31 23:59:59", "")},
      {"deck.sync-conflict-20270105-031500-ABCDEFG", Copy(kSt, "deck", "2027-01-05 03:15:00", "ABCDEFG")},
      {"Französisch Vokabeln.sync-conflict-20270105-031500-Q2W3E4R.RCQ",
       Copy(kSt, "Französisch Vokabeln.RCQ", "2027-01-05 03:15:00", "Q2W3E4R")},
      // A copy of a copy belongs to the copy, which in turn belongs to the deck.
      {"deck.sync-conflict-20270105-031500-AAAAAAA.sync-conflict-20270106-010000-BBBBBBB.rcq",
       Copy(kSt, "deck.sync-conflict-20270105-031500-AAAAAAA.rcq", "2027-01-06 01:00:00",
            "BBBBBBB")},
      {"deck (conflicted copy 2027-01-05 031500).rcq",
       Copy(kNc, "deck.rcq", "2027-01-05 03:15:00", "")},
      {"deck (conflicted copy Ana María 2027-01-05 031500).rcq",
       Copy(kNc, "deck.rcq", "2027-01-05 03:15:00", "Ana María")},
      {"a (b) (conflicted copy 2027-01-05 031500).rcq",
       Copy(kNc, "a (b).rcq", "2027-01-05 03:15:00", "")},
      {"deck (laptop's conflicted copy 2027-01-05).rcq",
       Copy(kDb, "deck.rcq", "2027-01-05", "laptop")},
      {"deck (pc.local's conflicted copy 2027-01-05 (2)).rcq",
       Copy(kDb, "deck.rcq", "2027-01-05", "pc.local")},
      {"deck (pc.local's conflicted copy 2027-01-05)", Copy(kDb, "deck", "2027-01-05", "pc.local")},

      // Decks, and names that are no copy of any tool.
      {"deck.rcq", std::nullopt},
      {"deck (1).rcq", std::nullopt},
      {"deck (copy).rcq", std::nullopt},
      {".sync-conflict-20270105-031500-ABCDEFG.rcq", std::nullopt},
      {"deck.sync-conflict-2027015-031500-ABCDEFG.rcq", std::nullopt},
      {"deck.sync-conflict-20271305-031500-ABCDEFG.rcq", std::nullopt},
      {"deck.sync-conflict-20270100-031500-ABCDEFG.rcq", std::nullopt},
      {"deck.sync-conflict-20270105-251500-ABCDEFG.rcq", std::nullopt},
      {"deck.sync-conflict-20270105-031500-.rcq", std::nullopt},
      {"deck.sync-conflict-20270105-031500-AB-CD.rcq", std::nullopt},
      {"deck.sync-conflict-20270105-031500ABCDEFG.rcq", std::nullopt},
      {"deck (conflicted copy 2027-01-05).rcq", std::nullopt},
      {"deck (conflicted copy 2027-01-05 03:15:00).rcq", std::nullopt},
      {"deck (conflicted copy 2027-1-05 031500).rcq", std::nullopt},
      {"deck (conflicted copy x2027-01-05 031500).rcq", std::nullopt},
      {"(conflicted copy 2027-01-05 031500).rcq", std::nullopt},
      {"deck (laptop's conflicted copy 2027-01-05 031500).rcq", std::nullopt},
      {"deck (laptop's conflicted copy 2027-01-32).rcq", std::nullopt},
      {"deck ('s conflicted copy 2027-01-05).rcq", std::nullopt},
      {"deck (laptop's conflicted copy 2027-01-05 (x)).rcq", std::nullopt},
      {"(laptop's conflicted copy 2027-01-05).rcq", std::nullopt},
      {"dir/deck (conflicted copy 2027-01-05 031500).rcq", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole optionals are compared, so a refused name must give no value at all, not a result with
    // empty fields.
    EXPECT_EQ(ParseConflictCopyName(c.name), c.expected);
    EXPECT_EQ(IsConflictCopyName(c.name), c.expected.has_value());
  }
}

// The copies come from three tools and are made neither in date order nor in the order of their
// names, so only sorting by the stamps gives the expected list: January 5, 6, 7.
TEST(ConflictCopyName, FindsTheCopiesOfOneDeckOldestFirst) {
  testing::TempDirectory dir;
  // The stream is a temporary, closed at the end of the statement, so each file is complete before
  // the search. One byte makes no deck: copies are found by name, whatever they hold.
  const auto touch = [&](const char* name) { std::ofstream(dir.Path() / name) << "x"; };
  touch("deck.rcq");
  touch("other.rcq");
  touch("deck (laptop's conflicted copy 2027-01-07).rcq");
  touch("deck.sync-conflict-20270106-120000-ABCDEFG.rcq");
  touch("deck (conflicted copy 2027-01-05 031500).rcq");
  // This stamp is the oldest in the folder, so the copy would head the first list if copies of
  // other decks were let in.
  touch("other.sync-conflict-20270101-000000-ABCDEFG.rcq");
  // Its extension makes it a copy of deck.txt, not of deck.rcq, though the stamp and device equal
  // those of a copy that is listed.
  touch("deck.sync-conflict-20270106-120000-ABCDEFG.txt");
  const std::string folder = dir.Path().string();
  // Results carry the folder in front, spelled as in the path given.
  EXPECT_EQ(FindConflictCopies(folder + "/deck.rcq"),
            (std::vector<std::string>{folder + "/deck (conflicted copy 2027-01-05 031500).rcq",
                                      folder + "/deck.sync-conflict-20270106-120000-ABCDEFG.rcq",
                                      folder + "/deck (laptop's conflicted copy 2027-01-07).rcq"}));
  EXPECT_EQ(FindConflictCopies(folder + "/other.rcq"),
            std::vector<std::string>{folder + "/other.sync-conflict-20270101-000000-ABCDEFG.rcq"});
  // A folder that does not exist gives an empty list, not an exception.
  EXPECT_TRUE(FindConflictCopies(folder + "/missing/deck.rcq").empty());
}

}  // namespace
}  // namespace recallix::sync
