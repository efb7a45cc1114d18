// A save that merges the drill's changes into a file another program changed meanwhile: the
// result is a file the drill would load, every time. Each case loads a real file as the drill
// does, lets an "editor" rewrite it, makes the drill's change and saves; recallix-check's
// library then judges the file written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "check/check.h"
#include "platform/files/message.h"
#include "platform/files/profile.h"
#include "question_file_fixture.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "questionfile/settings.h"

namespace recallix {
namespace {

using recallix::testing::ReadBytes;
using recallix::testing::WriteBytes;

std::string File(const std::string& maximum, const std::string& useList,
                 const std::string& lastAdded, const std::string& list) {
  std::string s = "[RECALLIX]\nMaximumQuestion=" + maximum + "\n";
  for (int n = 1; n <= 10; ++n) s += std::to_string(n) + "=entry " + std::to_string(n) + "\n";
  return s + "NoPriority=  1\nUseList=  " + useList +
         "\nUseRange=  0\nLowRange=  1\nHighRange=  3\nFrequency= 50\nLastQuestionAdded=  " +
         lastAdded + "\nPriorityList=" + list + "\n";
}

struct MergeCase {
  const char* name;
  std::string loaded;  // the file as the drill loads it
  std::string edited;  // as the other program leaves it before the drill's save
  std::function<void(OpenFileState&)> change;  // the drill's change
  bool settings;                               // saved with the settings, or the list alone
  const win::Message* told;                    // what the student hears, or null
  std::string written;                         // the file after the save
  bool editorBrokeIt = false;  // the other program left a file the drill would refuse
};

class MergeTest : public testing::QuestionFileTest {};

TEST_F(MergeTest, AMergeNeverMakesAValidFileInvalid) {
  const MergeCase cases[] = {
      // The editor lowers MaximumQuestion while the drill puts question 5 on the list: the
      // drill's LastQuestionAdded would lie past the file's last question.
      {"maximum lowered, question 5 added", File("9", "0", "1", "01000000000"),
       File("3", "0", "1", "01000000000"),
       [](OpenFileState& f) {
         f.StatusString[5] = kStatusOnList;
         f.CommittedSettings.LastQuestionAdded = 5;
       },
       true, &kMergeSettingsNotKept, File("3", "0", "1", "01000100000")},
      // The editor switches to the list mode while the drill clears the list: the list would
      // be empty in the list mode.
      {"list mode switched on, list cleared", File("9", "0", "1", "01000000000"),
       File("9", "1", "1", "01000000000"),
       [](OpenFileState& f) { f.StatusString[1] = kStatusPlain; }, false, &kMergeChangesNotKept,
       File("9", "1", "1", "01000000000")},
      // A merge that stays valid is written whole, and nothing is said.
      {"both changes fit", File("9", "0", "1", "01000000000"), File("7", "0", "1", "01000000000"),
       [](OpenFileState& f) {
         f.StatusString[5] = kStatusOnList;
         f.CommittedSettings.LastQuestionAdded = 5;
       },
       true, nullptr, File("7", "0", "5", "01000100000")},
      // The editor switched to the list mode with an empty list, which the drill would refuse:
      // that is not the merge's doing, and the drill's disable is still written.
      {"a file the editor made invalid", File("9", "0", "1", "01000000000"),
       File("9", "1", "1", "00000000000"),
       [](OpenFileState& f) { f.StatusString[5] = kStatusDisabled; }, false, nullptr,
       File("9", "1", "1", "00000200000"), true},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = file_.string();
    WriteBytes(file_, c.loaded);
    OpenFile() = {};
    UseFile(file_);
    OpenFile().FileUsable = 1;
    std::vector<std::string> told;
    win::MessageSink previous = win::SetMessageSink([&](const win::Message& m) {
      told.emplace_back(m.text);
      return win::IDOK;
    });
    LoadPrioritySettings();
    ASSERT_EQ(OpenFile().FileUsable, 1);
    ASSERT_TRUE(told.empty()) << told.front();
    WriteBytes(file_, c.edited);
    c.change(OpenFile());
    EXPECT_EQ(WriteOpenFile(c.settings), FileWrite::kWritten);
    win::SetMessageSink(std::move(previous));
    if (c.told == nullptr) {
      EXPECT_TRUE(told.empty()) << told.front();
    } else {
      EXPECT_EQ(told, std::vector<std::string>{c.told->text});
    }
    EXPECT_EQ(ReadBytes(file_), c.written);
    if (c.editorBrokeIt) continue;
    for (const check::Finding& finding : check::CheckQuestionFile(file.c_str())) {
      if (finding.severity == check::Severity::kError)
        ADD_FAILURE() << check::FormatFinding(file, finding);
    }
  }
}

// Once a save has merged into another program's change, every later save of the drill merges
// too: an editor's Frequency set during the drill survives the next saves, which write only
// what the drill itself changed.
TEST_F(MergeTest, AfterAMergeTheNextSavesMergeToo) {
  const std::string loaded = File("9", "0", "1", "01000000000");
  std::string edited = loaded;
  edited.replace(edited.find("Frequency= 50"), 13, "Frequency= 80");
  WriteBytes(file_, loaded);
  OpenFile() = {};
  UseFile(file_);
  OpenFile().FileUsable = 1;
  LoadPrioritySettings();
  ASSERT_EQ(OpenFile().FileUsable, 1);
  WriteBytes(file_, edited);
  std::string expected = edited;
  for (const int question : {3, 5, 7}) {
    SCOPED_TRACE(question);
    OpenFile().StatusString[question] = kStatusOnList;
    expected[expected.find("PriorityList=") + 13 + static_cast<std::size_t>(question)] =
        kStatusOnList;
    EXPECT_EQ(WriteOpenFile(true), FileWrite::kWritten);
    EXPECT_EQ(ReadBytes(file_), expected);
  }
}

}  // namespace
}  // namespace recallix
