// A conflict copy merged into its deck: states by the later review, texts never merged but
// said with the copy's lines, the drill's settings kept and its status string merged, the logs
// joined, and the copy put away only once all of it is written. The results are whole files.
#include "sync/merge.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "history/reviewlog.h"
#include "platform/files/profile.h"
#include "question_file_fixture.h"
#include "review/schedule.h"
#include "sync/conflictname.h"

namespace recallix::sync {
namespace {

namespace fs = std::filesystem;
using recallix::testing::ReadBytes;
using recallix::testing::WriteBytes;
using review::CardState;
using Kind = MergeNote::Kind;

constexpr review::UnixTime kT = 1767600000;

std::string State(const char* q, const char* a, review::UnixTime last, int reviews) {
  const review::MemoryState m{CardState::kReview, 3.5, 5.5, reviews, 0, 0, last + 4 * 86400, last};
  return review::FormatStateLine({m, review::QuestionDigest(q, a)});
}

std::string Head(const char* q7, const char* useList, const char* list) {
  return std::string("; a deck\n[RECALLIX]\nMaximumQuestion=11\n1=one\n2=1\n3=three\n4=3\n5=five\n6=5\n7=") +
         q7 + "\n8=7\n9=nine\n10=9\n11=eleven\n12=11\nNoPriority=  1\nUseList=  " + useList +
         "\nUseRange=  0\nLowRange=  1\nHighRange=  3\nFrequency= 50\nLastQuestionAdded=  1\n"
         "PriorityList=" + list + "\n";
}

class ConflictMergeTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }
  testing::TempDirectory dir_;
};

TEST_F(ConflictMergeTest, TakesTheLaterStatesAndSaysWhatItDoesNotMerge) {
  const std::string deck = Path("deck.rcq");
  const std::string copy = Path("deck.sync-conflict-20260105-080000-ABCDEFG.rcq");
  // The deck reviewed 1 and 3 here; the copy reviewed 3 later and 5 and 7 there, 7 on a text
  // edited there. The copy disabled 9; the deck disabled 11. The copy's drill uses the list.
  WriteBytes(deck, Head("seven", "0", "000000000002") + "[RECALLIX REVIEW]\nNewPerDay=20\n" +
                       "1=" + State("one", "1", kT - 100, 3) + "\n3=" + State("three", "3", kT - 900, 1) + "\n");
  WriteBytes(copy, Head("seven, edited", "1", "000000000200") + "[RECALLIX REVIEW]\nNewPerDay=20\n" +
                       "1=" + State("one", "1", kT - 5000, 2) + "\n3=" + State("three", "3", kT - 50, 2) +
                       "\n5=" + State("five", "5", kT - 60, 1) + "\n7=" +
                       State("seven, edited", "7", kT - 70, 1) + "\n");
  const MergeResult result = MergeConflictCopy(deck, copy);
  ASSERT_TRUE(result.ok) << result.failedFile;
  EXPECT_EQ(result.statesTaken, 2u);
  EXPECT_EQ(result.statusTaken, 1u);
  EXPECT_EQ(result.notes, (std::vector<MergeNote>{{Kind::kQuestionDiffers, 7, 10},
                                                  {Kind::kSettingsDiffer, 0, 0},
                                                  {Kind::kStateOfOtherText, 7, 0}}));
  // Every other byte as the deck had it: its comment, its settings, its own newer state.
  EXPECT_EQ(ReadBytes(deck), Head("seven", "0", "000000000202") +
                                 "[RECALLIX REVIEW]\nNewPerDay=20\n1=" + State("one", "1", kT - 100, 3) +
                                 "\n3=" + State("three", "3", kT - 50, 2) + "\n5=" +
                                 State("five", "5", kT - 60, 1) + "\n");
  // The copy's text differs: kept at hand under a name no sync tool gives, never offered again.
  EXPECT_EQ(result.copy, CopyAfterMerge::kRenamed);
  EXPECT_EQ(result.renamedTo, Path("deck (merged copy 2026-01-05 08.00.00).rcq"));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(result.renamedTo));
  EXPECT_TRUE(FindConflictCopies(deck).empty());
}

TEST_F(ConflictMergeTest, JoinsTheLogsAndRemovesACopyWhoseTextIsTheDecks) {
  const std::string deck = Path("d.rcq");
  const std::string copy = Path("d (conflicted copy 2026-01-05 080000).rcq");
  const std::string body = Head("seven", "0", "0");
  WriteBytes(deck, body + "[RECALLIX REVIEW]\n1=" + State("one", "1", kT - 100, 1) + "\n");
  WriteBytes(copy, body + "[RECALLIX REVIEW]\n3=" + State("three", "3", kT - 100, 1) + "\n");
  history::LoggedReview here, there;
  here.moment = kT * 1000;
  here.question = 1;
  here.grade = 3;
  here.after = {CardState::kLearning, 2.3065, 2.11121424, 1, 0, 1, kT + 600, kT};
  there = here;
  there.question = 3;
  there.moment += 60000;
  ASSERT_TRUE(history::AppendToLog(history::LogPathOf(deck), here));
  const std::string logCopy = Path("d.rcq.sync-conflict-20260105-080000-ABCDEFG.log");
  WriteBytes(logCopy, history::FormatLogLine(here) + history::FormatLogLine(there));
  const MergeResult result = MergeConflictCopy(deck, copy);
  ASSERT_TRUE(result.ok) << result.failedFile;
  EXPECT_TRUE(result.notes.empty());
  EXPECT_EQ(result.statesTaken, 1u);
  EXPECT_EQ(result.logLinesAdded, 1u);
  EXPECT_EQ(result.copy, CopyAfterMerge::kRemoved);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(logCopy));
  EXPECT_EQ(ReadBytes(history::LogPathOf(deck)),
            history::FormatLogLine(here) + history::FormatLogLine(there));
  // The same copy again (a second device's, or one put back) changes nothing.
  const std::string merged = ReadBytes(deck);
  WriteBytes(copy, body + "[RECALLIX REVIEW]\n3=" + State("three", "3", kT - 100, 1) + "\n");
  const MergeResult again = MergeConflictCopy(deck, copy);
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.statesTaken, 0u);
  EXPECT_EQ(ReadBytes(deck), merged);
}

TEST_F(ConflictMergeTest, AFileTheDrillWouldNotLoadIsNotMergedAndTheCopyStays) {
  const std::string deck = Path("x.rcq");
  const std::string copy = Path("x (pc's conflicted copy 2026-01-05).rcq");
  const std::string good = Head("seven", "0", "0");
  struct Case {
    std::string deck, copy, failed;
  };
  const Case cases[] = {
      {"[RECALLIX]\nMaximumQuestion=12\n", good, deck},
      {good, "not a deck", copy},
  };
  for (const Case& c : cases) {
    WriteBytes(deck, c.deck);
    WriteBytes(copy, c.copy);
    const MergeResult result = MergeConflictCopy(deck, copy);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failedFile, c.failed);
    EXPECT_EQ(ReadBytes(deck), c.deck);
    EXPECT_EQ(ReadBytes(copy), c.copy);
  }
}

}  // namespace
}  // namespace recallix::sync
