// The question file taken away or spoilt while it is drilled, and files far larger than anyone
// writes, acted out as the user through the test seam: what the user is told, and what is left
// on disk.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "drill/drillloop.h"
#include "drill/drillmessages.h"
#include "drill_fixture.h"
#include "lock_process.h"
#include "message_records.h"
#include "options/optionsmessages.h"
#include "platform/files/profile.h"
#include "platform/files/profile_testing.h"
#include "platform/files/random.h"
#include "platform/windows/owl.h"
#include "platform/windows/testseam.h"
#include "platform/windows/user.h"
#include "question_file_fixture.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "resources/resources.h"
#include "wide_text.h"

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
// leaves it; a save that has something to write fails and says why, once while the drill goes
// on and again at the end. A file that is gone is not made again.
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
        // Nothing changed: nothing to save, so nothing is said and nothing is made again.
        FaultCase{"DeletedThenLeft", false, Delete, win::IDCANCEL, {}, Left::kNothing},
        // Put on the list, then the next question: its save fails and is told once, and the
        // save at the end names the cause.
        FaultCase{"DeletedThenNextQuestion",
                  false,
                  Delete,
                  106,
                  {kSaveFailedDuringDrill, kNoQuestions, kQuestionFileGone},
                  Left::kNothing},
        FaultCase{"DeletedBeforeTheAnswerIsRead",
                  true,
                  Delete,
                  0,
                  {kMissingAnswer, kNoQuestions},
                  Left::kNothing},
        FaultCase{"ReplacedByADirectory",
                  false,
                  ReplaceByDirectory,
                  106,
                  {kSaveFailedDuringDrill, kNoQuestions, kQuestionFileReplaced},
                  Left::kAnEmptyDirectory},
        FaultCase{"MadeReadOnlyThenLeft",
                  false,
                  MakeReadOnly,
                  win::IDCANCEL,
                  {},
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
  // The save before the next question fails: said once, and the drill goes on.
  seam_.ExpectMessage();
  ExpectDialog("DIALOG_QUESTION", [](Modal& m) { m.PressEnter(); });
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDCANCEL); });
  seam_.ExpectMessage();
  RunQuestionFile(main_);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(Shown(), testing::Records({kSaveFailedDuringDrill, kSaveDiskRefused}));
  EXPECT_EQ(testing::ReadBytes(file_), kFile);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
}

// A file saved as UTF-16 or UTF-32 (Notepad's "Unicode"), with or without its mark, is refused
// with a message that names the encoding before anything is written: the first-time settings
// would otherwise be appended in bytes to text of another encoding.
TEST_F(FileFaultTest, TextInUtf16OrUtf32IsRefusedAndLeftAsItWas) {
  using E = win::TextEncoding;
  const std::u32string text =
      U"[RECALLIX]\r\nMaximumQuestion=3\r\n1=מהי בירת ישראל?\r\n2=ירושלים\r\n3=2+2?\r\n4=4\r\n";
  const struct {
    E encoding;
    bool mark;
    win::Message told;
  } cases[] = {
      {E::kUtf16LittleEndian, true, kUtf16File},  {E::kUtf16BigEndian, true, kUtf16File},
      {E::kUtf16LittleEndian, false, kUtf16File}, {E::kUtf16BigEndian, false, kUtf16File},
      {E::kUtf32LittleEndian, true, kUtf32File},  {E::kUtf32BigEndian, false, kUtf32File},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.encoding) << (c.mark ? " marked" : ""));
    seam_.Clear();
    OpenFile() = {};
    const std::string bytes = testing::EncodeWide(text, c.encoding, c.mark);
    testing::WriteBytes(file_, bytes);
    ExpectOpen();
    seam_.ExpectMessage();
    RunQuestionFile(main_);
    EXPECT_EQ(Shown(), testing::Records({c.told}));
    EXPECT_EQ(OpenFile().FileUsable, 0);
    EXPECT_TRUE(testing::ReadBytes(file_) == bytes) << "the file changed";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << failure;
  }
  seam_.Clear();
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

namespace recallix {
namespace {

namespace fs = std::filesystem;
using win::testing::Modal;

// The status string without its trailing NULs.
std::string Visible(const char* status) {
  const std::string s(status, kStatusPositions);
  return s.substr(0, s.find_last_not_of('\0') + 1);
}

// The same two questions with the settings spelled out, so that an edit of one line shows.
std::string File(const std::string& frequency, const std::string& priorityList) {
  return "[RECALLIX]\nMaximumQuestion=3\n1=Question 1\n2=Answer 1\n3=Question 3\n4=Answer 3\n"
         "NoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\nHighRange=  3\nFrequency=" +
         frequency + "\nLastQuestionAdded=  1\nPriorityList=" + priorityList + "\n";
}

// A real editor of the file, in a process of its own: sed writes a new file and renames it
// over the question file, as most editors save.
void Edit(const fs::path& file, const std::string& script) {
  const std::string command = "sed -i -e '" + script + "' '" + file.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class OtherWritersTest : public testing::DrillFixture {
 protected:
  void ExpectMessage(const win::Message& message) {
    seam_.Expect([message](Modal& m) {
      EXPECT_EQ(m.Caption(), message.caption);
      EXPECT_EQ(m.Text(), message.text);
      EXPECT_EQ(m.Style(), message.style);
      m.Click(win::IDOK);
    });
  }
  // One question and its answer: the answer dialog's button `button`, with `during` done to
  // the file while the answer is shown.
  void ExpectRound(int button, std::function<void()> during = {}) {
    ExpectDialog("DIALOG_QUESTION", [](Modal& m) { m.PressEnter(); });
    ExpectDialog("DIALOG_ANSWER", [button, during](Modal& m) {
      if (during) during();
      m.Click(button);
    });
  }
  // Opens the options dialog on the next question, presses `command` there, then Cancel.
  void ExpectOptionsCommand(int command, const win::Message& told) {
    ExpectDialog("DIALOG_QUESTION", [](Modal& m) {
      m.Click(21);
      m.PressEnter();
    });
    ExpectDialog("DIALOG_SETUPPRIORITY", [command](Modal& m) {
      m.Click(command);
      m.Click(win::IDCANCEL);
    });
    ExpectMessage(told);
    ExpectMessage(kSettingsRetained);
  }
};

// Nobody else writes: the save writes what it always wrote, byte for byte.
TEST_F(OtherWritersTest, AloneTheSaveWritesEverySettingAsBefore) {
  testing::WriteBytes(file_, File("50", "0002"));  // spelled without the blanks of a save
  ExpectOpen();
  ExpectRound(106);
  ExpectRound(win::IDCANCEL);
  RunQuestionFile(main_);
  EXPECT_TRUE(seam_.Messages().empty());
  EXPECT_EQ(testing::ReadBytes(file_), File(" 50", "0102"));
}

// An editor changes a setting and two positions of PriorityList while the drill runs; the
// drill puts question 1 on the list and then clears the list (positions 1 and 3). The save
// keeps the editor's setting and its position 3 change where the drill changed nothing, and
// the drill's value wins at position 1, which both changed.
TEST_F(OtherWritersTest, TheSaveKeepsAnEditorsChangesAndAppliesOnlyTheDrillsOwn) {
  testing::WriteBytes(file_, File(" 50", "0002"));
  ExpectOpen();
  ExpectRound(106, [this] {
    Edit(file_, "s/^Frequency=.*/Frequency= 20/; s/^PriorityList=.*/PriorityList=0300/");
  });
  ExpectRound(win::IDCANCEL);
  RunQuestionFile(main_);
  EXPECT_TRUE(seam_.Messages().empty());
  // Question 3 was disabled by the drill's load ("2") and is "0" in the editor's version; the
  // drill never touched it, so the editor's "0" stays; position 1 is the drill's "1".
  EXPECT_EQ(testing::ReadBytes(file_), File(" 20", "0100"));
}

// Clear, Re-enable and the save after them change only the positions they mean to change,
// onto what the file holds at the moment of each write.
TEST_F(OtherWritersTest, ListCommandsMergeOntoTheFileAsItIsNow) {
  testing::WriteBytes(file_, File(" 50", "01030"));
  ExpectOpen();
  ExpectRound(win::IDOK, [this] {
    // Question 3 disabled off the list, and an extra position past the questions.
    Edit(file_, "s/^PriorityList=.*/PriorityList=0102022/");
  });
  // Clear turns the drill's "1" at 1 into "0" and its "3" at 3 into "2"; position 3 is "2"
  // in the file already and the drill's own value there wins anyway.
  ExpectOptionsCommand(126, kListCleared);
  ExpectDialog("DIALOG_ANSWER", [this](Modal& m) {
    EXPECT_EQ(testing::ReadBytes(file_), File(" 50", "0002022"));
    Edit(file_, "s/^Frequency=.*/Frequency= 30/");
    m.Click(win::IDCANCEL);
  });
  RunQuestionFile(main_);
  // Nothing changed by the drill since its Clear: the editor's Frequency stays.
  EXPECT_EQ(testing::ReadBytes(file_), File(" 30", "0002022"));
}

// A setting changed in the options dialog is the drill's own change, as much as a status:
// after an editor's write the merging save keeps the editor's change and writes the setting.
TEST_F(OtherWritersTest, ASettingChangedInTheOptionsDialogSurvivesTheMergingSave) {
  testing::WriteBytes(file_, File(" 50", "0002"));
  ExpectOpen();
  ExpectDialog("DIALOG_QUESTION", [](Modal& m) {
    m.Click(21);
    m.PressEnter();
  });
  ExpectDialog("DIALOG_SETUPPRIORITY", [](Modal& m) {
    m.Type(125, "70");
    m.Click(win::IDOK);
  });
  ExpectDialog("DIALOG_ANSWER", [this](Modal& m) {
    Edit(file_, "s/^PriorityList=.*/PriorityList=0300/");
    m.Click(win::IDCANCEL);
  });
  RunQuestionFile(main_);
  EXPECT_TRUE(seam_.Messages().empty());
  EXPECT_EQ(testing::ReadBytes(file_), File(" 70", "0300"));
}

// Copy A left the file with question 3 on the list while copy B, opened before, still
// drilled it (A stands here as a plain writer, as an older copy without the lock would be).
// B then puts question 1 on the list and leaves: both questions are on the list.
TEST_F(OtherWritersTest, TwoDrillsOfOneFileKeepEachOthersPositions) {
  testing::WriteBytes(file_, File(" 50", "0000"));
  ExpectOpen();
  ExpectDialog("DIALOG_QUESTION", [this](Modal& m) {
    Edit(file_,
         "s/^PriorityList=.*/PriorityList=0001/; s/^LastQuestionAdded=.*/"
         "LastQuestionAdded=  3/");
    m.PressEnter();
  });
  int shown = 0;
  ExpectDialog("DIALOG_ANSWER", [&shown](Modal& m) {
    shown = std::atoi(m.ControlText(104).c_str() + 7);
    m.Click(106);
  });
  ExpectRound(win::IDCANCEL);
  RunQuestionFile(main_);
  std::string list = "0001";
  list[static_cast<std::size_t>(shown)] = '1';
  std::string expected = File(" 50", list);
  // B's own LastQuestionAdded is the question it added.
  const std::string last = "LastQuestionAdded=  " + std::to_string(shown);
  expected.replace(expected.find("LastQuestionAdded=  1"), last.size(), last);
  EXPECT_EQ(testing::ReadBytes(file_), expected);
}

// The drill's writes go only into a question file: a link to another file put in its place
// gets nothing, and the user hears that the file was moved or replaced.
TEST_F(OtherWritersTest, AFileThatIsNoLongerAQuestionFileGetsNothing) {
  testing::WriteBytes(file_, File(" 50", "0000"));
  const fs::path notes = dir_.Path() / "notes.txt";
  testing::WriteBytes(notes, "shopping: milk\n");
  ExpectOpen();
  ExpectRound(106, [&] {
    fs::remove(file_);
    fs::create_symlink(notes, file_);
  });
  // Told once when the next question is due; the notes hold no question, so the drill ends.
  ExpectMessage(kSaveFailedDuringDrill);
  ExpectMessage(kNoQuestions);
  ExpectMessage(kQuestionFileReplaced);
  RunQuestionFile(main_);
  EXPECT_EQ(testing::ReadBytes(notes), "shopping: milk\n");
}

// Nor does a link to another question file, which holds the section: the drill's saves are
// bound to the file it loaded. The drill goes on with the questions under the name; every
// save fails, the last is told, and the other file is as it was.
TEST_F(OtherWritersTest, ALinkToAnotherQuestionFileGetsNothing) {
  testing::WriteBytes(file_, File(" 50", "0000"));
  const fs::path other = dir_.Path() / "other.rcq";
  const std::string otherBytes = File(" 60", "0000");
  testing::WriteBytes(other, otherBytes);
  ExpectOpen();
  ExpectRound(106, [&] {
    fs::remove(file_);
    fs::create_symlink(other, file_);
  });
  ExpectMessage(kSaveFailedDuringDrill);
  ExpectRound(win::IDCANCEL);
  ExpectMessage(kQuestionFileReplaced);
  RunQuestionFile(main_);
  EXPECT_EQ(testing::ReadBytes(other), otherBytes);
}

// A write that fails during the drill says so in its message's place, and the change stays in
// memory: the folder is made read-only after the load, so every write from then on fails.
// Question 1 starts on the list and question 3 disabled, so each command has a change to keep.
TEST_F(OtherWritersTest, AFailedWriteIsNeverReportedAsDone) {
  const std::string before = File(" 50", "0102");
  auto lockFolder = [this] {
    fs::permissions(dir_.Path(), fs::perms::owner_write, fs::perm_options::remove);
  };
  testing::WriteBytes(file_, before);
  ExpectOpen();
  ExpectRound(win::IDOK, lockFolder);
  ExpectOptionsCommand(126, kListClearedNotWritten);
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDOK); });
  // The clear said that it was not written: the save before the next question, which finds
  // nothing new since, neither tries again nor says it twice.
  ExpectOptionsCommand(127, kQuestionsReenabledNotWritten);
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDCANCEL); });
  ExpectMessage(kSaveFolderReadOnly);
  RunQuestionFile(main_);
  fs::permissions(dir_.Path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(Visible(OpenFile().StatusString), "0000");
  EXPECT_EQ(testing::ReadBytes(file_), before);
}

// List mode with every enabled question on the list: the load's validation resets the list
// at once. The disk lets the file grow no more, so that write fails; the reset says so and
// the drill goes on with the reset list in memory, and the save names the cause.
TEST_F(OtherWritersTest, AFailedResetIsNeverReportedAsDone) {
  std::string before = File(" 50", "0101");
  before.replace(before.find("NoPriority=  1\nUseList=  0"), 26, "NoPriority=  0\nUseList=  1");
  testing::WriteBytes(file_, before);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  const rlimit full{before.size(), saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
  ExpectOpen();
  ExpectMessage(kFullPriorityList);
  ExpectMessage(kStatusStringResetNotWritten);
  ExpectRound(win::IDCANCEL);
  ExpectMessage(kSaveDiskRefused);
  RunQuestionFile(main_);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(Visible(OpenFile().StatusString), "01" + std::string(1022, '0'));
  EXPECT_EQ(testing::ReadBytes(file_), before);
}

// A save that fails says what stands in the way, each cause made real while the answer is
// shown; the user then leaves. Nothing is written: the question file's bytes are as they were,
// where the case leaves them.
TEST_F(OtherWritersTest, AFailedSaveNamesItsCause) {
  // At the limit with "Frequency=50": the save spells it " 50", one byte more.
  std::string atLimit = File("50", "0000") + ";";
  atLimit += std::string(win::kMaxProfileFileSize - atLimit.size() - 1, 'x') + "\n";
  std::atomic<bool> writing = false;
  std::thread writer;
  struct Case {
    const char* name;
    std::string before;
    std::function<void()> during;
    win::Message told;
    std::string keptAt;  // the name the question file's bytes are under afterwards
  };
  const Case cases[] = {
      {"the save would pass the size limit", atLimit, {}, kSaveTooLarge, "q.rcq"},
      {"a dangling link put in the file's place", File(" 50", "0000"),
       [&] {
         fs::rename(file_, dir_.Path() / "moved.rcq");
         fs::create_symlink(dir_.Path() / "nowhere.rcq", file_);
       },
       kSavePath, "moved.rcq"},
      {"another program keeps writing the file in place", File(" 50", "0000"),
       [&] {
         win::profile_detail::SetWriteSettleTimeForTesting(300'000'000, 1'000'000'000);
         writing = true;
         writer = std::thread([&] {
           while (writing) {
             testing::WriteBytes(file_, File(" 50", "0000"));
             std::this_thread::sleep_for(std::chrono::milliseconds(10));
           }
         });
       },
       kSaveBusy, "q.rcq"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seam_.Clear();
    OpenFile() = {};
    for (const auto& e : fs::directory_iterator(dir_.Path())) fs::remove(e.path());
    testing::WriteBytes(file_, c.before);
    ExpectOpen();
    ExpectRound(win::IDCANCEL, c.during);
    ExpectMessage(c.told);
    RunQuestionFile(main_);
    writing = false;
    if (writer.joinable()) writer.join();
    win::profile_detail::SetWriteSettleTimeForTesting(0);
    EXPECT_TRUE(testing::ReadBytes(dir_.Path() / c.keptAt) == c.before) << "the file changed";
    EXPECT_FALSE(fs::exists(dir_.Path() / "nowhere.rcq"));
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << failure;
  }
  seam_.Clear();
}

// Files that are drilled but never written: said once when opened, every change kept in
// memory only, nothing written, and no "Cannot Save" at the end.
TEST_F(OtherWritersTest, AFileThatCannotBeWrittenIsDrilledReadOnly) {
  struct Case {
    const char* name;
    std::string before;
    bool folderReadOnly;  // else the file
  };
  const Case cases[] = {
      {"a read-only file with settings", File(" 50", "0000"), false},
      {"a read-only file without settings: the defaults, and no first-time message",
       "[RECALLIX]\nMaximumQuestion=3\n1=Question 1\n2=Answer 1\n3=Question 3\n4=Answer 3\n",
       false},
      {"a writable file in a read-only folder", File(" 50", "0000"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seam_.Clear();
    OpenFile() = {};
    testing::WriteBytes(file_, c.before);
    const fs::path locked = c.folderReadOnly ? dir_.Path() : file_;
    fs::permissions(locked, fs::perms::owner_write | fs::perms::group_write,
                    fs::perm_options::remove);
    ExpectOpen();
    ExpectMessage(kFileReadOnly);
    ExpectRound(106);
    ExpectOptionsCommand(126, kListClearedNotKept);
    ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(109); });
    ExpectOptionsCommand(127, kQuestionsReenabledNotKept);
    ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDCANCEL); });
    RunQuestionFile(main_);
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(OpenFile().FileUsable, 1);
    EXPECT_EQ(OpenFile().CommittedSettings.LastQuestionAdded % 2, 1);
    EXPECT_EQ(testing::ReadBytes(file_), c.before);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"q.rcq"});
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << failure;
  }
  seam_.Clear();
}

// A second copy, a process of its own, drills the file: this copy says so and drills it
// read-only. Once that copy is killed, its lock is gone and the file is drilled as usual.
TEST_F(OtherWritersTest, AFileOpenInAnotherCopyIsDrilledReadOnlyUntilThatCopyIsGone) {
  const std::string before = File(" 50", "0000");
  testing::WriteBytes(file_, before);
  testing::LockHolderProcess other(file_.string());
  ASSERT_EQ(other.Word(), "held");
  ExpectOpen();
  ExpectMessage(kFileInUse);
  ExpectRound(106);
  ExpectRound(win::IDCANCEL);
  RunQuestionFile(main_);
  EXPECT_EQ(testing::ReadBytes(file_), before);

  other.Kill();
  seam_.Clear();
  ExpectOpen();
  ExpectRound(106);
  // While this copy drills, a third copy finds the file locked.
  ExpectDialog("DIALOG_QUESTION", [this](Modal& m) {
    testing::LockHolderProcess third(file_.string());
    EXPECT_EQ(third.Word(), "elsewhere");
    m.PressEnter();
  });
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDCANCEL); });
  RunQuestionFile(main_);
  EXPECT_TRUE(seam_.Messages().empty());
  EXPECT_NE(testing::ReadBytes(file_), before);
  // Left: the lock went with the drill.
  testing::LockHolderProcess after(file_.string());
  EXPECT_EQ(after.Word(), "held");
}

// What the open dialog accepts but cannot be drilled is refused before anything is said about
// settings, and nothing is written.
TEST_F(OtherWritersTest, AFileThatCannotBeReadIsRefusedBeforeTheFirstTimeMessage) {
  struct Case {
    const char* name;
    std::function<fs::path(const fs::path&)> make;  // the name chosen
    std::function<void(const fs::path&)> afterChoice;
    win::Message told;
  };
  const Case cases[] = {
      {"a FIFO",
       [](const fs::path& d) {
         const fs::path p = d / "pipe.rcq";
         EXPECT_EQ(::mkfifo(p.c_str(), 0600), 0);
         return p;
       },
       {},
       kNotARegularFile},
      {"a device", [](const fs::path&) { return fs::path("/dev/null"); }, {}, kNotARegularFile},
      {"deleted between the open dialog and the load",
       [](const fs::path& d) {
         testing::WriteBytes(d / "gone.rcq", "[RECALLIX]\nMaximumQuestion=3\n");
         return d / "gone.rcq";
       },
       [](const fs::path& p) { fs::remove(p); }, kQuestionFileGone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seam_.Clear();
    OpenFile() = {};
    const fs::path chosen = c.make(dir_.Path());
    seam_.Expect([&](Modal& m) {
      m.ChooseFile(chosen.string());
      if (c.afterChoice) c.afterChoice(chosen);
    });
    ExpectMessage(c.told);
    RunQuestionFile(main_);
    EXPECT_EQ(OpenFile().FileUsable, 0);
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << failure;
  }
  seam_.Clear();
}

}  // namespace
}  // namespace recallix
