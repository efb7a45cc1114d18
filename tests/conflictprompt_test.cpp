// The student told of conflict copies beside a deck, through the real message boxes: Yes (the
// default button) merges and says what was not merged; No leaves all as it is; her choice to
// merge from now on without asking is asked once and kept in the program's settings.
#include "conflicts/conflictprompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "collection/settings.h"
#include "platform/windows/testseam.h"
#include "question_file_fixture.h"
#include "review/deck.h"
#include "review/schedule.h"
#include "saved_environment.h"
#include "sync/conflictname.h"

namespace recallix::conflicts {
namespace {

namespace fs = std::filesystem;
using recallix::testing::ReadBytes;
using recallix::testing::WriteBytes;
using win::testing::Modal;
using win::testing::ModalKind;

constexpr review::UnixTime kT = 1767600000;

std::string Deck(const char* q3, const std::string& state) {
  return std::string("[RECALLIX]\nMaximumQuestion=3\n1=one\n2=1\n3=") + q3 +
         "\n4=3\n[RECALLIX REVIEW]\n" + state;
}

// The digest is taken from the question and answer, so callers pass the very texts that stand in
// the deck. The two times at the end lie 86400 seconds, one day, apart.
std::string Reviewed(int n, const char* q, const char* a) {
  const review::MemoryState m{review::CardState::kReview, 3.5, 5.5, 1, 0, 0, kT + 86400, kT};
  return std::to_string(n) + "=" + review::FormatStateLine({m, review::QuestionDigest(q, a)}) + "\n";
}

class ConflictPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", (dir_.Path() / "config").c_str(), 1);
    // The deck has no review state, while the copy has a review of question 1 and another text for
    // question 3. One merge thus meets both something to take over and something to leave out.
    WriteBytes(deck_, Deck("three", ""));
    WriteBytes(copy_, Deck("three, edited there", Reviewed(1, "one", "1")));
  }
  // A box queued but never shown fails the test here, as does any failure the seam recorded.
  void TearDown() override {
    EXPECT_TRUE(seam_.Failures().empty());
    EXPECT_EQ(seam_.Pending(), 0u);
  }
  // The box comes up later, inside OfferMerge, so the lambda keeps its own copies of the text and
  // the action. Only the start of the text is compared, which lets a test give just the first
  // words. If another kind of modal comes up, the ASSERT leaves the lambda before `act` runs.
  void ExpectBox(const std::string& textStart, std::function<void(Modal&)> act) {
    seam_.Expect([textStart, act](Modal& m) {
      ASSERT_EQ(m.Kind(), ModalKind::MessageBox);
      EXPECT_EQ(m.Caption(), "Conflict Copies");
      EXPECT_EQ(m.Text().substr(0, textStart.size()), textStart) << m.Text();
      act(m);
    });
  }
  // Loads the deck from disk each time, so it tells what the merge wrote; index 0 is question 1.
  bool Reviewed1() const {
    return review::LoadDeck(deck_.c_str()).questions[0].memory.state != review::CardState::kNew;
  }

  static constexpr const char* kNames[] = {"XDG_CONFIG_HOME"};
  // Declared first of the objects, it saves the variable before SetUp points it into the temporary
  // folder and restores it last, after that folder's object is gone. The paths below are built
  // from `dir_`, which must therefore stay above them.
  testing::SavedEnvironment environment_{kNames};
  testing::TempDirectory dir_;
  const std::string deck_ = (dir_.Path() / "deck.rcq").string();
  const std::string copy_ = (dir_.Path() / "deck.sync-conflict-20260105-080000-ABCDEFG.rcq").string();
  win::testing::Seam seam_;
};

// OfferMerge returns only when its boxes are closed, so all three answers are queued beforehand,
// in the order the boxes appear: the offer, the question about always, the report.
TEST_F(ConflictPromptTest, YesMergesSaysWhatStaysOutAndAsksOnceAboutAlways) {
  ExpectBox("A sync tool left 1 conflict copy beside deck.rcq: what was done on the other "
            "machine is in it, not in the file. Merge it into the file now?\n"
            "deck.sync-conflict-20260105-080000-ABCDEFG.rcq",
            [](Modal& m) {
              EXPECT_EQ(m.DefaultButtonId(), win::IDYES);
              m.PressEnter();
            });
  ExpectBox("Merge conflict copies from now on without asking?", [](Modal& m) { m.Click(win::IDNO); });
  ExpectBox("Merged deck.sync-conflict-20260105-080000-ABCDEFG.rcq; not merged:\n"
            "Question 3 differs in the copy (its line 5): this file's text is kept\n"
            "The copy is kept as deck (merged copy 2026-01-05 08.00.00).rcq, so you can compare "
            "its text",
            [](Modal& m) { m.PressEnter(); });
  EXPECT_TRUE(OfferMerge(nullptr, deck_.c_str()));
  EXPECT_TRUE(Reviewed1());
  // Her No is stored as "ask", which keeps the offer but marks the question about always as
  // already put.
  EXPECT_EQ(collection::ReadSetting(kSyncSection, kMergeKey, ""), "ask");
  // The copy kept for comparing has a name that no longer counts as a conflict copy, so it is not
  // offered again.
  EXPECT_TRUE(sync::FindConflictCopies(deck_).empty());

  // Asked once only: the next copy is asked about, the question of always is not put again.
  WriteBytes(copy_, Deck("three", Reviewed(3, "three", "3")));
  // This copy's texts equal the deck's, so nothing is left out: one box is the whole exchange, and
  // the copy is gone afterwards.
  ExpectBox("A sync tool left 1 conflict copy", [](Modal& m) { m.PressEnter(); });
  EXPECT_TRUE(OfferMerge(nullptr, deck_.c_str()));
  EXPECT_FALSE(fs::exists(copy_));
}

TEST_F(ConflictPromptTest, NoLeavesTheDeckAndTheCopyAsTheyAre) {
  const std::string deck = ReadBytes(deck_), copy = ReadBytes(copy_);
  // Only the offer is queued: after a No, neither the question about always nor a report follows.
  ExpectBox("A sync tool left 1 conflict copy", [](Modal& m) { m.Click(win::IDNO); });
  EXPECT_FALSE(OfferMerge(nullptr, deck_.c_str()));
  EXPECT_EQ(ReadBytes(deck_), deck);
  EXPECT_EQ(ReadBytes(copy_), copy);
  EXPECT_EQ(collection::ReadSetting(kSyncSection, kMergeKey, ""), "");
}

TEST_F(ConflictPromptTest, AlwaysMergesWithoutAskingAndSaysNothingWhenAllIsIn) {
  ASSERT_TRUE(collection::WriteSetting(kSyncSection, kMergeKey, "always"));
  // Replaces the copy from SetUp, whose differing question 3 would bring up a report even under
  // "always".
  WriteBytes(copy_, Deck("three", Reviewed(1, "one", "1")));
  EXPECT_TRUE(OfferMerge(nullptr, deck_.c_str()));
  EXPECT_TRUE(Reviewed1());
  EXPECT_FALSE(fs::exists(copy_));
  EXPECT_TRUE(seam_.Messages().empty());
}

}  // namespace
}  // namespace recallix::conflicts
