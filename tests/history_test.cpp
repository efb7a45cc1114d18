// The review log: its lines read back as written, a line cut short anywhere is never taken for
// a whole one, a killed writer leaves whole lines, and two copies merge by their union.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "history/reviewlog.h"
#include "platform/files/appendfile.h"
#include "question_file_fixture.h"

namespace recallix::history {
namespace {

namespace fs = std::filesystem;
using recallix::testing::ReadBytes;
using recallix::testing::TempDirectory;
using recallix::testing::WriteBytes;
using review::CardState;

// 2027-01-05T03:40:12.345Z
constexpr MomentMs kMoment = 1799120412345;

// The card states before and after are the same whatever arguments are passed, so two such lines
// differ only in moment, question and grade. The digest is shared as well, which puts all grades
// of one question into one history unless a test changes it.
LoggedReview Grade(MomentMs moment, int question = 7, int grade = 3) {
  LoggedReview r;
  r.moment = moment;
  r.question = question;
  r.digest = 0x5f3a09c1;
  r.grade = grade;
  r.durationMs = 4210;
  r.elapsedDays = 3;
  // The values run state, stability, difficulty, reviews, lapses, step, due, last review. The two
  // times are in seconds while `moment` is in milliseconds: 1799984412 is ten days after
  // 1799120412, the second that holds kMoment.
  r.before = {CardState::kReview, 2.3065, 2.11121424, 2, 0, 0, 1798797600, 1798538400};
  r.after = {CardState::kReview, 9.411234567890123, 2.0981, 3, 0, 0, 1799984412, 1799120412};
  return r;
}

// An undo points at its grade by that grade's own moment, `of`, together with the question; both
// must match for it to take effect. The grade, duration and card states keep their defaults, since
// an undone line does not print them.
LoggedReview Undo(MomentMs moment, MomentMs of, int question = 7) {
  LoggedReview r;
  r.kind = LogKind::kUndone;
  r.moment = moment;
  r.question = question;
  r.digest = 0x5f3a09c1;
  r.undoes = of;
  return r;
}

// FormatLogLine ends each line with its newline, so plain joining gives the exact bytes of a log
// file.
std::string Lines(const std::vector<LoggedReview>& reviews) {
  std::string text;
  for (const LoggedReview& r : reviews) text += FormatLogLine(r);
  return text;
}

TEST(ReviewLog, LinesReadBackAsWritten) {
  LoggedReview first;  // a new question's first grade
  first.moment = 0;
  first.question = 1;
  first.grade = 1;
  first.after = {CardState::kLearning, 0.212, 6.4133, 1, 0, 1, 60, 0};
  // Values at the edges: 999 ms on top of .345 carries into the next second (12.345 becomes
  // 13.344), and the digest has all its 32 bits set.
  LoggedReview lapse = Grade(kMoment + 999, 997, 1);
  lapse.after.state = CardState::kRelearning;
  lapse.after.lapses = 1;
  lapse.digest = 0xffffffff;
  for (const LoggedReview& r : {Grade(kMoment), first, lapse, Undo(kMoment + 8000, kMoment)}) {
    const std::string line = FormatLogLine(r);
    SCOPED_TRACE(line);
    ASSERT_TRUE(line.ends_with(" end\n"));
    LoggedReview back;
    // ParseLogLine takes a line without its newline, so the last character is dropped here.
    ASSERT_TRUE(ParseLogLine(std::string_view(line).substr(0, line.size() - 1), back));
    EXPECT_EQ(back, r);
  }
  // The exact text is pinned because logs already on disk must stay readable. A round trip alone
  // would still pass if writer and reader changed together.
  EXPECT_EQ(FormatLogLine(Grade(kMoment)),
            "2027-01-05T03:40:12.345Z graded q=7 digest=5f3a09c1 grade=3 took=4210ms elapsed=3d "
            "state=review>review stability=2.3065>9.411234567890123 difficulty=2.11121424>2.0981 "
            "due=2027-01-01T10:00:00Z>2027-01-15T03:40:12Z "
            "last=2026-12-29T10:00:00Z>2027-01-05T03:40:12Z reviews=2>3 lapses=0>0 step=0>0 end\n");
  EXPECT_EQ(FormatLogLine(Undo(kMoment + 8000, kMoment)),
            "2027-01-05T03:40:20.345Z undone q=7 digest=5f3a09c1 of=2027-01-05T03:40:12.345Z end\n");
}

TEST(ReviewLog, NoPrefixOfALineIsTakenForAWholeOne) {
  for (const LoggedReview& r : {Grade(kMoment), Undo(kMoment + 1, kMoment)}) {
    const std::string line = FormatLogLine(r);
    // The loop stops at size - 2 characters: one more is the whole line without its newline, which
    // does read. The closing " end" is what tells a cut line apart; without it an undone line cut
    // right after its last time would look complete.
    for (std::size_t n = 0; n + 1 < line.size(); ++n) {
      LoggedReview back;
      EXPECT_FALSE(ParseLogLine(std::string_view(line).substr(0, n), back)) << line.substr(0, n);
    }
  }
}

TEST(ReviewLog, LinesOutOfRangeAreUnreadable) {
  const std::string good = FormatLogLine(Grade(kMoment));
  // Each pair makes one change to a line that otherwise reads, so the refusal can only come from
  // that change. Besides values out of range they cover a missing unit, a digest one digit short,
  // a decimal comma, a month 13, a field given twice, one left out, and text after the end mark.
  const struct {
    const char* from;
    const char* to;
  } kCases[] = {
      {"grade=3", "grade=0"},          {"grade=3", "grade=5"},
      {"q=7 ", "q=8 "},                {"q=7 ", "q=999 "},
      {"digest=5f3a09c1", "digest=5f3a09c"}, {"graded", "gradeX"},
      {"took=4210ms", "took=-1ms"},    {"took=4210ms", "took=4210"},
      {"state=review>review", "state=review>new"}, {"state=review>review", "state=old>review"},
      {"difficulty=2.11121424>2.0981", "difficulty=2.11121424>11"},
      {"stability=2.3065>", "stability=2,3065>"},
      {"due=2027-01-01T10:00:00Z>", "due=2027-13-01T10:00:00Z>"},
      {".345Z graded", ".34Z graded"},  {" end", " end extra"},
      {" step=0>0", " step=0>0 step=0>0"}, {" lapses=0>0", ""},
  };
  for (const auto& c : kCases) {
    std::string line = good.substr(0, good.size() - 1);
    const std::size_t at = line.find(c.from);
    // A `from` that no longer occurs in the format must stop the test here, because replace()
    // throws when given npos as its position.
    ASSERT_NE(at, std::string::npos) << c.from;
    line.replace(at, std::strlen(c.from), c.to);
    LoggedReview back;
    EXPECT_FALSE(ParseLogLine(line, back)) << line;
  }
}

TEST(ReviewLog, ATornLastLineIsSkippedAndCounted) {
  const std::string whole = Lines({Grade(kMoment), Grade(kMoment + 1000, 9)});
  const std::string third = FormatLogLine(Grade(kMoment + 2000, 11));
  // Cuts start at 1, as a cut of 0 would leave no third line at all. The longest cut lacks only
  // the newline and counts as a review, so three are expected there and two everywhere else.
  for (std::size_t cut = 1; cut < third.size(); ++cut) {
    const LogContents log = ParseLog(whole + third.substr(0, cut));
    ASSERT_EQ(log.reviews.size(), cut == third.size() - 1 ? 3u : 2u) << cut;
    if (cut == third.size() - 1) {
      EXPECT_TRUE(log.unreadable.empty()) << "whole but for its newline";
      continue;
    }
    ASSERT_EQ(log.unreadable.size(), 1u);
    EXPECT_EQ(log.unreadable[0].line, 3u);
    EXPECT_TRUE(log.unreadable[0].torn);
  }
  // A line that no longer reads in the middle is unreadable, not torn.
  const LogContents log = ParseLog("garbage\n" + whole);
  ASSERT_EQ(log.unreadable.size(), 1u);
  EXPECT_FALSE(log.unreadable[0].torn);
  EXPECT_EQ(log.reviews.size(), 2u);
}

TEST(ReviewLog, AnAppendAfterATornLineStartsALineOfItsOwn) {
  TempDirectory dir;
  const std::string path = (dir.Path() / "d.rcq.log").string();
  const std::string first = FormatLogLine(Grade(kMoment));
  WriteBytes(path, first + first.substr(0, 40));
  ASSERT_TRUE(AppendToLog(path, Grade(kMoment + 1000, 9)));
  const LogContents log = ReadLog(path);
  ASSERT_EQ(log.reviews.size(), 2u);
  EXPECT_EQ(log.reviews[1].question, 9);
  ASSERT_EQ(log.unreadable.size(), 1u);
  EXPECT_EQ(log.unreadable[0].line, 2u);
  EXPECT_EQ(ReadBytes(path), first + first.substr(0, 40) + "\n" +
                                 FormatLogLine(Grade(kMoment + 1000, 9)));
}

TEST(ReviewLog, AppendCreatesTheLogAndSaysWhyItCannot) {
  TempDirectory dir;
  const std::string path = (dir.Path() / "d.rcq.log").string();
  EXPECT_FALSE(ReadLog(path).exists);
  ASSERT_TRUE(AppendToLog(path, Grade(kMoment)));
  EXPECT_EQ(ReadLog(path).reviews.size(), 1u);
  int error = 0;
  // The log file is created when absent, but not the folder it belongs in, hence ENOENT.
  EXPECT_FALSE(AppendToLog((dir.Path() / "gone" / "d.rcq.log").string(), Grade(kMoment), &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(AppendToLog(dir.Path().string(), Grade(kMoment), &error)) << "a directory";
  EXPECT_EQ(LogPathOf("/a/capitals.rcq"), "/a/capitals.rcq.log");
  EXPECT_EQ(DeckPathOf("/a/capitals.rcq.log"), "/a/capitals.rcq");
  EXPECT_EQ(DeckPathOf("/a/capitals.rcq"), "");
}

// A full disk cuts the one write short: what was whole before stays, the cut line is torn,
// and the next append (once there is room) is whole.
TEST(ReviewLog, AFullDiskLeavesOneTornLine) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system takes root";
  TempDirectory dir;
  const fs::path mount = dir.Path() / "small";
  fs::create_directory(mount);
  ASSERT_EQ(::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=8k"), 0) << std::strerror(errno);
  const std::string path = (mount / "d.rcq.log").string();
  // `written` counts successful appends only and also spaces the moments 1 ms apart. A line is 296
  // bytes, so 8192 bytes take 27 of them (7992) and 200 bytes of the next; the bound of 1000 only
  // ends the loop if the disk never fills.
  int written = 0, error = 0;
  while (AppendToLog(path, Grade(kMoment + written), &error) && written < 1000) ++written;
  EXPECT_EQ(error, ENOSPC);
  const std::string bytes = ReadBytes(path);
  LogContents log = ParseLog(bytes);
  EXPECT_EQ(log.reviews.size(), static_cast<std::size_t>(written));
  EXPECT_LE(log.unreadable.size(), 1u);
  // Room again: the torn line stays alone and the new line is whole.
  ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(bytes.size() - 700)), 0);
  // Taking 700 bytes off again leaves a cut line at the end. From a full 8192 bytes, 7492 remain:
  // 25 whole lines (7400) and 92 bytes of another, after which the new line must start on its own.
  ASSERT_TRUE(AppendToLog(path, Grade(kMoment + 5000, 9)));
  log = ReadLog(path);
  EXPECT_EQ(log.reviews.back().question, 9);
  EXPECT_EQ(log.unreadable.size(), 1u);
  ::umount(mount.c_str());
}

// A writer killed at random moments while it appends: every line it finished is there, in
// order, and at most the last one is torn.
TEST(ReviewLog, AKilledWriterLeavesEveryWholeLine) {
  TempDirectory dir;
  const std::string path = (dir.Path() / "d.rcq.log").string();
  int total = 0;
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child has no way out of this loop but the kill, so it never returns into the test
      // framework.
      for (int i = 0;; ++i) AppendToLog(path, Grade(kMoment + round * 1000000 + i));
    }
    // The wait grows from 2 ms to 11.5 ms over the rounds, so the kills land at different points
    // of the writing.
    usleep(2000 + static_cast<useconds_t>(round) * 500);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const LogContents log = ReadLog(path);
    // At most one torn line per kill, and only the last line can be one.
    EXPECT_LE(log.unreadable.size(), static_cast<std::size_t>(round) + 1);
    // A line torn in an earlier round was closed by the newline of the next append, so it is still
    // unreadable but no longer torn.
    for (const auto& u : log.unreadable) EXPECT_EQ(u.torn, u.line == log.lines);
    ASSERT_GE(log.reviews.size(), static_cast<std::size_t>(total));
    total = static_cast<int>(log.reviews.size());
  }
  // Each round's lines are consecutive: none lost between two whole ones.
  const LogContents log = ReadLog(path);
  for (std::size_t i = 1; i < log.reviews.size(); ++i) {
    const MomentMs step = log.reviews[i].moment - log.reviews[i - 1].moment;
    // Moments rise by 1 within a round and jump by close to 1000000 between rounds, less the few
    // lines written. Half of that tells the two apart, and only steps within a round are checked.
    if (step < 1000000 / 2) {
      EXPECT_EQ(step, 1) << i;
    }
  }
  EXPECT_GT(total, 20);
}

TEST(ReviewLog, TwoCopiesMergeByTheUnionOfTheirLines) {
  TempDirectory dir;
  const std::string a = (dir.Path() / "a.log").string(), b = (dir.Path() / "b.log").string();
  const std::string common = Lines({Grade(kMoment), Grade(kMoment + 1000, 9)});
  // Each copy went on alone; b was cut short by a kill.
  const std::string onlyA = Lines({Grade(kMoment + 5000, 11), Undo(kMoment + 6000, kMoment)});
  const std::string onlyB = Lines({Grade(kMoment + 4000, 13), Grade(kMoment + 7000, 7, 1)});
  WriteBytes(a, common + onlyA);
  WriteBytes(b, common + onlyB + FormatLogLine(Grade(kMoment + 9000)).substr(0, 50));
  // The first merge changes `a`, so its original is kept to merge into `b`; both directions then
  // start from the same two logs.
  const fs::path aCopy = dir.Path() / "a-copy.log";
  fs::copy_file(a, aCopy);
  std::size_t added = 0;
  ASSERT_TRUE(MergeLogInto(a, b, &added));
  EXPECT_EQ(added, 2u);
  ASSERT_TRUE(MergeLogInto(b, aCopy.string(), &added));
  EXPECT_EQ(added, 2u);
  // The same reviews either way, and merging again adds nothing.
  const auto set = [](const std::string& path) {
    const LogContents log = ReadLog(path);
    // Effective grades are compared, not bytes, since each target has its own lines first and the
    // two files differ in order.
    return EffectiveGrades(log.reviews);
  };
  EXPECT_EQ(set(a), set(b));
  EXPECT_EQ(set(a).size(), 4u) << "5 grades, one undone";
  ASSERT_TRUE(MergeLogInto(a, b, &added));
  EXPECT_EQ(added, 0u);
  EXPECT_TRUE(ReadBytes(a).starts_with(common + onlyA)) << "the target's lines are kept as they were";
  // Into a copy that does not exist yet: the source's whole lines.
  ASSERT_TRUE(MergeLogInto((dir.Path() / "new.log").string(), b, &added));
  // `b` was given a cut line at its end, and that fragment must not travel into the new log.
  EXPECT_EQ(ReadLog((dir.Path() / "new.log").string()).unreadable.size(), 0u);
}

TEST(ReviewLog, HistoriesLeaveOutUndoneGradesAndDuplicates) {
  LoggedReview changed = Grade(kMoment + 3000);
  changed.digest = 0x12345678;  // the question's text changed: a history of its own
  const std::vector<LoggedReview> reviews = {
      Grade(kMoment + 2000),    Grade(kMoment),  Grade(kMoment + 1000, 9),
      Undo(kMoment + 2500, kMoment + 2000), changed, Grade(kMoment),  // the same line twice
      Undo(kMoment + 2600, kMoment + 1000, 11),  // names no grade: changes nothing
  };
  // Three grades remain: kMoment once although logged twice, question 9 at +1000, and the changed
  // text at +3000. Histories are ordered by question before time, so the one at +3000 for question
  // 7 precedes question 9, and digests are not in numeric order.
  const std::vector<ReviewHistory> histories = Histories(reviews);
  ASSERT_EQ(histories.size(), 3u);
  EXPECT_EQ(histories[0].question, 7);
  EXPECT_EQ(histories[0].digest, 0x5f3a09c1u);
  ASSERT_EQ(histories[0].reviews.size(), 1u);
  EXPECT_EQ(histories[0].reviews[0].moment, kMoment);
  EXPECT_EQ(histories[1].digest, 0x12345678u);
  EXPECT_EQ(histories[2].question, 9);
  EXPECT_EQ(EffectiveGrades(reviews).size(), 3u);
}

}  // namespace
}  // namespace recallix::history
