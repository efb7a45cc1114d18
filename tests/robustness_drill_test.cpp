// The question file taken away or spoilt while it is drilled, and files far larger than anyone
// writes, acted out as the user through the test seam: what the user is told, and what is left
// on disk.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "drill/drillloop.h"
#include "drill/drillmessages.h"
#include "drill_fixture.h"
#include "message_records.h"
#include "platform/owl.h"
#include "platform/random.h"
#include "platform/testseam.h"
#include "platform/user.h"
#include "question_file_fixture.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "resources/resources.h"

namespace recallix {
namespace {

namespace fs = std::filesystem;
using win::testing::MessageRecord;
using win::testing::Modal;
using win::testing::ModalKind;

// Questions 1 and 3 with their answers, valid settings in the equal mode, nothing disabled.
const std::string kFile =
    "[RECALLIX]\nMaximumQuestion=3\n1=Question 1\n2=Answer 1\n3=Question 3\n4=Answer 3\n"
    "NoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\nHighRange=  3\nFrequency= 50\n"
    "LastQuestionAdded=  1\nPriorityList=0000\n";

class FileFaultTest : public testing::DrillFixture {
 protected:
  void ExpectMessages(int count) {
    for (int i = 0; i < count; ++i) seam_.ExpectMessage();
  }
  // The messages shown, in order.
  std::vector<MessageRecord> Shown() const { return seam_.Messages(); }
};

// What is left under the file's name once the drill is over.
enum class Left { kTheFileUnchanged, kNothing, kAnEmptyDirectory };

// The file is spoilt while the first question or its answer is shown; the user then presses
// a button of the answer dialog.
struct FaultCase {
  const char* name;
  bool duringQuestion;  // else during the answer
  std::function<void(const fs::path&)> fault;
  int button;  // of the answer dialog
  std::vector<win::Message> messages;
  Left left;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FileFaultDuringDrillTest : public FileFaultTest,
                                 public ::testing::WithParamInterface<FaultCase> {};

// A file that can no longer be read has no question left to ask, so the drill says so and
// leaves it; the save that follows fails and says why. A file that is gone is not made again.
TEST_P(FileFaultDuringDrillTest, IsReportedAndNothingCrashesOrHangs) {
  const FaultCase& c = GetParam();
  testing::WriteBytes(file_, kFile);
  ExpectOpen();
  ExpectDialog("DIALOG_QUESTION", [&](Modal& m) {
    if (c.duringQuestion) c.fault(file_);
    m.PressEnter();
  });
  if (!c.duringQuestion) {
    ExpectDialog("DIALOG_ANSWER", [&](Modal& m) {
      c.fault(file_);
      m.Click(c.button);
    });
  }
  ExpectMessages(static_cast<int>(c.messages.size()));
  RunQuestionFile(main_);

  EXPECT_EQ(Shown(), testing::Records(c.messages));
  switch (c.left) {
    case Left::kTheFileUnchanged:
      EXPECT_EQ(testing::ReadBytes(file_), kFile);
      break;
    case Left::kNothing:
      EXPECT_FALSE(fs::exists(fs::symlink_status(file_)));
      break;
    case Left::kAnEmptyDirectory:
      EXPECT_TRUE(fs::is_directory(file_));
      EXPECT_TRUE(fs::is_empty(file_));
      break;
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, (c.left == Left::kNothing ? std::vector<std::string>{}
                                             : std::vector<std::string>{"q.rcq"}));
}

void Delete(const fs::path& f) { fs::remove(f); }
void ReplaceByDirectory(const fs::path& f) {
  fs::remove(f);
  fs::create_directory(f);
}
void MakeReadOnly(const fs::path& f) {
  fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileFaultDuringDrillTest,
    ::testing::Values(
        FaultCase{
            "DeletedThenLeft", false, Delete, win::IDCANCEL, {kQuestionFileGone}, Left::kNothing},
        FaultCase{"DeletedThenNextQuestion",
                  false,
                  Delete,
                  win::IDOK,
                  {kNoQuestions, kQuestionFileGone},
                  Left::kNothing},
        FaultCase{"DeletedBeforeTheAnswerIsRead",
                  true,
                  Delete,
                  0,
                  {kMissingAnswer, kNoQuestions, kQuestionFileGone},
                  Left::kNothing},
        FaultCase{"ReplacedByADirectory",
                  false,
                  ReplaceByDirectory,
                  win::IDOK,
                  {kNoQuestions, kQuestionFileReplaced},
                  Left::kAnEmptyDirectory},
        FaultCase{"MadeReadOnlyThenLeft",
                  false,
                  MakeReadOnly,
                  win::IDCANCEL,
                  {kCannotSaveSettings},
                  Left::kTheFileUnchanged}),
    [](const auto& info) { return std::string(info.param.name); });

// The file system refuses to let any file grow as large as the question file while the user
// drills: the save fails, the user is told, and the file is as it was.
TEST_F(FileFaultTest, DiskFullDuringTheSaveLeavesTheOldFile) {
  testing::WriteBytes(file_, kFile);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Beyond the limit a write fails with EFBIG instead of killing the process.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ExpectOpen();
  ExpectDialog("DIALOG_QUESTION", [](Modal& m) { m.PressEnter(); });
  ExpectDialog("DIALOG_ANSWER", [&](Modal& m) {
    const rlimit full{kFile.size() - 1, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    m.Click(106);  // on the priority list: the save then has something to write
  });
  ExpectDialog("DIALOG_QUESTION", [](Modal& m) { m.PressEnter(); });
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDCANCEL); });
  seam_.ExpectMessage();
  RunQuestionFile(main_);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(Shown(), testing::Records({kSaveDiskRefused}));
  EXPECT_EQ(testing::ReadBytes(file_), kFile);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

// 50 MB of real question-file lines: the user hears that the file is too large, not that it
// holds no settings or cannot be written, and nothing is written to it.
TEST_F(FileFaultTest, FileAboveTheSizeLimitIsRefusedWithItsOwnMessage) {
  std::string content = kFile;
  const std::string line = "; " + std::string(98, 'x') + "\n";
  while (content.size() < 50'000'000) content += line;
  testing::WriteBytes(file_, content);
  ExpectOpen();
  seam_.ExpectMessage();
  RunQuestionFile(main_);
  EXPECT_EQ(Shown(), testing::Records({kFileTooLarge}));
  EXPECT_EQ(OpenFile().FileUsable, 0);
  EXPECT_TRUE(testing::ReadBytes(file_) == content) << "the file changed";
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

// A question of 10 MB and a comment of 5 MB, within the limit: the question shows its first
// 1023 characters, and the save changes nothing but the value it writes.
TEST_F(FileFaultTest, LinesOfMegabytesAreDrilledAndSaved) {
  const std::string question(10'000'000, 'q');
  const std::string before = "[RECALLIX]\nMaximumQuestion=3\n1=" + question + "\n2=Answer 1\n;" +
                             std::string(5'000'000, 'c') +
                             "\nNoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\n"
                             "HighRange=  3\nFrequency= 50\nLastQuestionAdded=  1\nPriorityList=";
  const std::string after = "\n3=Question 3\n4=Answer 3\n";
  testing::WriteBytes(file_, before + "0002" + after);  // question 3 disabled
  ExpectOpen();
  for (int round = 0; round < 2; ++round) {
    ExpectDialog("DIALOG_QUESTION", [&](Modal& m) {
      EXPECT_EQ(m.ControlText(20), question.substr(0, 1023));
      m.PressEnter();
    });
    ExpectDialog("DIALOG_ANSWER", [round](Modal& m) { m.Click(round == 0 ? 106 : win::IDCANCEL); });
  }
  RunQuestionFile(main_);
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(testing::ReadBytes(file_) == before + "0102" + after)
      << "bytes outside the priority list changed";
}

}  // namespace
}  // namespace recallix
