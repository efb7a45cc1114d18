/*
 * Checks how the priority settings and the status string travel between a question file and the
 * open file's state in memory. Two tables drive most of it: a load case gives the bytes on disk
 * and the state left by an earlier file, a save case gives the state to write, and both then
 * compare messages, state or bytes with exact expectations. The messages go through a seam that
 * has to be told of them before the call that shows them. The state is global, so the table tests
 * clear it for each case. The last two tests check the round trip and that each write reaches the
 * folder as a single rename.
 */
#include "questionfile/settings.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "message_records.h"
#include "platform/files/profile.h"
#include "platform/windows/testseam.h"
#include "question_file_fixture.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"

namespace recallix {

// GoogleTest finds this overload by argument-dependent lookup, which does not look into unnamed
// namespaces, so it has to stand outside the one below. Without it a failed comparison would not
// show the fields by value.
void PrintTo(const PrioritySettings& s, std::ostream* os) {
  *os << "{" << s.NoPriority << ", " << s.UseList << ", " << s.UseRange << ", " << s.LowRange
      << ", " << s.HighRange << ", " << s.Frequency << ", " << s.LastQuestionAdded << "}";
}

namespace {

using win::testing::MessageRecord;
using win::testing::Seam;

// Cuts the NULs at the end only. A NUL between characters stays, so statuses left behind by an
// earlier file would still show up in a comparison. For an array of NULs find_last_not_of gives
// npos, which plus 1 wraps to 0, and the result is empty.
std::string Visible(const char* status) {
  const std::string s(status, kStatusPositions);
  return s.substr(0, s.find_last_not_of('\0') + 1);
}

// Questions have the odd keys and answers the even ones, so the highest question is 5. There is no
// MaximumQuestion line here: a case adds its own, or leaves it out to test that. The strings below
// are built from this one, so it must stay above them.
const std::string kEntries =
    "[RECALLIX]\n"
    "1=What is the capital of France?\n"
    "2=Paris\n"
    "3=What is 6 x 7?\n"
    "4=42\n"
    "5=Who wrote Hamlet?\n"
    "6=Shakespeare\n";

// The file receives 1024 characters, while a load keeps 1023 of them in memory. That is why the
// load cases expect 1023 zeros in the status even where the file holds this string.
const std::string k1024Zeros(1024, '0');

// The lines the program adds to a file without settings, in the order it writes them.
std::string DefaultLines(const std::string& priorityList) {
  // Numbers are right-aligned in three columns: 1 becomes "  1", 50 becomes " 50", and 101 fills
  // the field. The comparison is byte for byte, so the padding counts.
  return "NoPriority=  1\n"
         "UseList=  0\n"
         "UseRange=  0\n"
         "LowRange=  1\n"
         "HighRange=  3\n"
         "Frequency= 50\n"
         "LastQuestionAdded=  1\n"
         "PriorityList=" +
         priorityList + "\n";
}

// Differs from the defaults in each field except UseRange, so a test can tell settings that were
// kept or read from the file from defaults that were put in.
const PrioritySettings kChanged{0, 1, 0, 3, 5, 20, 3};

// Holds the values of kChanged in the form a save writes. Statuses are indexed by question number,
// so in "000100" the 1 at index 3 belongs to question 3.
const std::string kListModeFile = kEntries +
                                  "MaximumQuestion=5\n"
                                  "NoPriority=  0\n"
                                  "UseList=  1\n"
                                  "UseRange=  0\n"
                                  "LowRange=  3\n"
                                  "HighRange=  5\n"
                                  "Frequency= 20\n"
                                  "LastQuestionAdded=  3\n"
                                  "PriorityList=000100\n";

// The defaults describe a quiet load of a five-question file: no message, file usable, bytes
// unchanged. A case names only what departs from that. The initializer of after copies before, so
// before must be declared first, and designated initializers must follow the order of the members.
struct LoadCase {
  const char* name;
  std::string before;
  bool readOnly = false;
  PrioritySettings committedBefore = DefaultPrioritySettings;
  std::string statusBefore = "";
  std::vector<win::Message> messages = {};
  std::int16_t fileUsable = 1;
  PrioritySettings committed = DefaultPrioritySettings;
  std::int16_t maximum = 5;
  std::string status = std::string(1023, '0');
  std::string after = before;
};

// A refused load still differs by case in what it leaves behind. With MaximumQuestion 1 the
// default HighRange of 3 is above the maximum, so the settings in memory stay as they were, yet
// the default lines remain in the file. With "020202" questions 1, 3 and 5 are all disabled, but a
// bad MaximumQuestion is reported first and the statuses are not reset. Where the maximum is valid
// and no question is enabled, the reset writes "01" and 1022 zeros, 1024 characters in all.
const LoadCase kLoads[] = {
    {.name = "MaximumQuestion 5 only: the defaults are written and used",
     .before = kEntries + "MaximumQuestion=5\n",
     .messages = {kFileInitialization},
     .after = kEntries + "MaximumQuestion=5\n" + DefaultLines(k1024Zeros)},
    {.name = "MaximumQuestion 1 only: the defaults fail and stay written",
     .before = kEntries + "MaximumQuestion=1\n",
     .committedBefore = kChanged,
     .messages = {kFileInitialization, kRangeAboveMaximumError, kInitializationDataError},
     .fileUsable = 0,
     .committed = kChanged,
     .maximum = 1,
     .after = kEntries + "MaximumQuestion=1\n" + DefaultLines(k1024Zeros)},
    {.name = "no settings and no MaximumQuestion: each message once, no reset",
     .before = kEntries,
     .messages = {kFileInitialization, kMaximumQuestionError, kInitializationDataError},
     .fileUsable = 0,
     .maximum = 0,
     .after = kEntries + DefaultLines(k1024Zeros)},
    {.name = "a second file gets the defaults, not the settings of the first",
     .before = kEntries + "MaximumQuestion=5\n",
     .committedBefore = kChanged,
     .statusBefore = "0002010",
     .messages = {kFileInitialization},
     .after = kEntries + "MaximumQuestion=5\n" + DefaultLines(k1024Zeros)},
    {.name = "NoPriority 2 with valid settings: treated as a file without settings",
     .before = kEntries + "MaximumQuestion=5\n"
                          "NoPriority=2\n"
                          "UseList=1\n"
                          "UseRange=0\n"
                          "LowRange=3\n"
                          "HighRange=5\n"
                          "Frequency=20\n"
                          "LastQuestionAdded=3\n"
                          "PriorityList=000100\n",
     .messages = {kFileInitialization},
     .after = kEntries + "MaximumQuestion=5\n" + DefaultLines(k1024Zeros)},
    {.name = "valid settings: no message, the file's settings in force",
     .before = kListModeFile,
     .committed = kChanged,
     .status = "000100"},
    {.name = "a file without PriorityList inherits no statuses of the file before",
     .before = kEntries +
               "MaximumQuestion=5\n"
               "NoPriority=1\nUseList=0\nUseRange=0\nLowRange=1\nHighRange=3\nFrequency=50\n"
               "LastQuestionAdded=1\n",
     .statusBefore = std::string(1024, '0'),
     .messages = {kNoEnabledQuestions, kStatusStringReset},
     .status = "01" + std::string(1022, '0'),
     .after = kEntries +
              "MaximumQuestion=5\n"
              "NoPriority=1\nUseList=0\nUseRange=0\nLowRange=1\nHighRange=3\nFrequency=50\n"
              "LastQuestionAdded=1\n"
              "PriorityList=01" +
              std::string(1022, '0') + "\n"},
    {.name = "a PriorityList shorter than the questions: the questions after it are plain",
     .before = kEntries +
               "MaximumQuestion=5\n"
               "NoPriority=1\nUseList=0\nUseRange=0\nLowRange=1\nHighRange=3\nFrequency=50\n"
               "LastQuestionAdded=3\n"
               "PriorityList=0001\n",
     .committed = {1, 0, 0, 1, 3, 50, 3},
     .status = "000100"},
    {.name = "a PriorityList of 1024 characters is read as its first 1023",
     .before = kEntries +
               "MaximumQuestion=5\n"
               "NoPriority=1\nUseList=0\nUseRange=0\nLowRange=1\nHighRange=3\nFrequency=50\n"
               "LastQuestionAdded=1\n"
               "PriorityList=" +
               std::string(1023, '0') + "3\n",
     .status = std::string(1023, '0')},
    {.name = "an absent LastQuestionAdded reads as -1 and fails",
     .before = kEntries +
               "MaximumQuestion=5\n"
               "NoPriority=1\nUseList=0\nUseRange=0\nLowRange=1\nHighRange=3\nFrequency=50\n"
               "PriorityList=000000\n",
     .messages = {kLastQuestionAddedError, kInitializationDataError},
     .fileUsable = 0,
     .status = "000000"},
    {.name = "MaximumQuestion 999 is refused",
     .before = kEntries +
               "MaximumQuestion=999\n"
               "NoPriority=1\nUseList=0\nUseRange=0\nLowRange=1\nHighRange=3\nFrequency=50\n"
               "LastQuestionAdded=1\nPriorityList=000000\n",
     .messages = {kMaximumQuestionTooLarge, kInitializationDataError},
     .fileUsable = 0,
     .maximum = 999,
     .status = "000000"},
    {.name = "a HighRange too long for its field fails its own test",
     .before = kEntries +
               "MaximumQuestion=5\n"
               "NoPriority=1\nUseList=0\nUseRange=0\nLowRange=1\nHighRange=1001\nFrequency=50\n"
               "LastQuestionAdded=1\nPriorityList=000000\n",
     .messages = {kHighRangeError, kInitializationDataError},
     .fileUsable = 0,
     .status = "000000"},
    {.name = "a read-only file without settings is drilled with the defaults, unwritten",
     .before = kEntries + "MaximumQuestion=5\n",
     .readOnly = true,
     .messages = {kFileReadOnly}},
    {.name = "a read-only file with settings: said once, its own settings in force",
     .before = kListModeFile,
     .readOnly = true,
     .messages = {kFileReadOnly},
     .committed = kChanged,
     .status = "000100"},
    // The user corrects the typo and finds the statuses as they were.
    {.name = "MaximumQuestion abc with every question disabled: refused, no reset written",
     .before = kEntries + "MaximumQuestion=abc\n" +
               "NoPriority=1\nUseList=0\nUseRange=0\nLowRange=1\nHighRange=3\nFrequency=50\n"
               "LastQuestionAdded=1\nPriorityList=020202\n",
     .messages = {kMaximumQuestionError, kInitializationDataError},
     .fileUsable = 0,
     .maximum = 0,
     .status = "020202"},
    {.name = "MaximumQuestion -1 (odd, below 1) with every question disabled: no reset written",
     .before = kEntries + "MaximumQuestion=-1\n" +
               "NoPriority=1\nUseList=0\nUseRange=0\nLowRange=1\nHighRange=3\nFrequency=50\n"
               "LastQuestionAdded=1\nPriorityList=020202\n",
     .messages = {kMaximumQuestionError, kInitializationDataError},
     .fileUsable = 0,
     .maximum = -1,
     .status = "020202"},
};

// Gives these tests their own suite name on top of the shared fixture. The table tests make a new
// file for each case; the later ones use the fixture's file_.
class SettingsTest : public testing::QuestionFileTest {};

// The fixture's setup runs once for the whole table, so each pass clears the state and makes its
// own folder. Otherwise one case could pass or fail on what the case before it left.
TEST_F(SettingsTest, Load) {
  for (const LoadCase& c : kLoads) {
    SCOPED_TRACE(c.name);
    OpenFile() = {};
    testing::TempDirectory dir;
    const std::filesystem::path path = dir.Path() / "drill.rcq";
    testing::WriteBytes(path, c.before);
    // The mode is changed after the bytes are written, as the write needs permission. A failure
    // here ends the test, since the expectations of a read-only case mean nothing for a writable
    // file.
    if (c.readOnly) {
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
    UseFile(path);
    OpenFileState& file = OpenFile();
    // Plays the part of a file opened earlier. The copy brings no closing NUL and relies on the
    // array having been cleared above.
    file.CommittedSettings = c.committedBefore;
    std::memcpy(file.StatusString, c.statusBefore.data(), c.statusBefore.size());
    // Starts at 1 so that a 0 afterwards can only come from the load refusing the file.
    file.FileUsable = 1;

    Seam seam;
    // One announcement for each expected message, made before the load. Which messages came, and
    // in what order, is checked by the comparison after it.
    for (std::size_t i = 0; i < c.messages.size(); ++i) seam.ExpectMessage();
    LoadPrioritySettings();
    EXPECT_EQ(seam.Messages(), testing::Records(c.messages));
    EXPECT_TRUE(seam.Failures().empty());
    EXPECT_EQ(file.FileUsable, c.fileUsable);
    EXPECT_EQ(file.CommittedSettings, c.committed);
    EXPECT_EQ(file.MaximumQuestion, c.maximum);
    EXPECT_EQ(Visible(file.StatusString), c.status);
    // Must be back at 0 after a refused load as well as after a good one.
    EXPECT_EQ(file.CheckingLoadedValues, 0);
    EXPECT_EQ(testing::ReadBytes(path), c.after);
  }
}

// Unlike in a load case, after has no default taken from other members: each case spells out the
// whole file it expects.
struct SaveCase {
  const char* name;
  PrioritySettings committed;
  std::string status;
  bool readOnly = false;
  std::vector<win::Message> messages = {};
  std::string after;
};

// Each case starts from kListModeFile, so a line left unreplaced shows in the bytes. Frequency 7
// is written as "  7" and LowRange 101 without padding. A status string of 1024 characters is
// written whole, one more than a load would take back.
const SaveCase kSaves[] = {
    {.name = "the settings in force and the status string replace the stored ones",
     .committed = {1, 0, 0, 1, 3, 7, 5},
     .status = "010002",
     .after = kEntries + "MaximumQuestion=5\n"
                         "NoPriority=  1\n"
                         "UseList=  0\n"
                         "UseRange=  0\n"
                         "LowRange=  1\n"
                         "HighRange=  3\n"
                         "Frequency=  7\n"
                         "LastQuestionAdded=  5\n"
                         "PriorityList=010002\n"},
    {.name = "three-digit values and a status string of 1024 characters",
     .committed = {0, 0, 1, 101, 997, 99, 997},
     .status = std::string(1024, '2'),
     .after = kEntries +
              "MaximumQuestion=5\n"
              "NoPriority=  0\n"
              "UseList=  0\n"
              "UseRange=  1\n"
              "LowRange=101\n"
              "HighRange=997\n"
              "Frequency= 99\n"
              "LastQuestionAdded=997\n"
              "PriorityList=" +
              std::string(1024, '2') + "\n"},
    {.name = "a file made read-only during the drill: the user is told once and the file stays",
     .committed = {1, 0, 0, 1, 3, 7, 5},
     .status = "010002",
     .readOnly = true,
     .messages = {kCannotSaveSettings},
     .after = kListModeFile},
};

TEST_F(SettingsTest, Save) {
  for (const SaveCase& c : kSaves) {
    SCOPED_TRACE(c.name);
    OpenFile() = {};
    testing::TempDirectory dir;
    const std::filesystem::path path = dir.Path() / "drill.rcq";
    testing::WriteBytes(path, kListModeFile);
    if (c.readOnly) {
      ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    }
    UseFile(path);
    OpenFileState& file = OpenFile();
    // The file as the drill saw it at its load; nobody else has written it since.
    MarkFileSeen(win::GetProfileVersion(path.c_str()));
    file.CommittedSettings = c.committed;
    // Characters after the copied ones are NUL from the clearing above, which is why "010002" is
    // saved as six characters and not filled up with zeros.
    std::memcpy(file.StatusString, c.status.data(), c.status.size());

    Seam seam;
    for (std::size_t i = 0; i < c.messages.size(); ++i) seam.ExpectMessage();
    SavePrioritySettings();
    EXPECT_EQ(seam.Messages(), testing::Records(c.messages));
    EXPECT_TRUE(seam.Failures().empty());
    EXPECT_EQ(testing::ReadBytes(path), c.after);
  }
}

TEST_F(SettingsTest, SavedSettingsLoadBackUnchanged) {
  testing::WriteBytes(file_, kEntries + "MaximumQuestion=5\n");
  OpenFileState& file = OpenFile();
  MarkFileSeen(win::GetProfileVersion(file_.c_str()));
  file.CommittedSettings = {0, 0, 1, 3, 5, 7, 5};
  std::memcpy(file.StatusString, "000102", 6);
  Seam seam;
  SavePrioritySettings();
  // Wipes memory between save and load, so the values compared below can only have come from the
  // file. The load thus also has to read padded numbers such as "LowRange=  3".
  file.CommittedSettings = DefaultPrioritySettings;
  std::memset(file.StatusString, 0, kStatusPositions);
  file.FileUsable = 1;
  LoadPrioritySettings();
  EXPECT_TRUE(seam.Messages().empty());
  EXPECT_EQ(file.FileUsable, 1);
  EXPECT_EQ(file.CommittedSettings, (PrioritySettings{0, 0, 1, 3, 5, 7, 5}));
  EXPECT_EQ(Visible(file.StatusString), "000102");
}

// Counts the times a file in a folder is replaced by a rename, as a sync client or an editor
// watching it sees them.
class ReplaceWatch {
 public:
  // Watches the folder and not the file, because a rename puts a new inode under the name and a
  // watch on the old inode would miss later replaces. Non-blocking mode lets Replaces() stop when
  // the queue is empty instead of waiting for another event.
  explicit ReplaceWatch(const std::filesystem::path& file)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(file.filename()) {
    EXPECT_GE(inotify_add_watch(fd_, file.parent_path().c_str(), IN_MOVED_TO), 0);
  }
  ~ReplaceWatch() { close(fd_); }
  // A copy would close the same descriptor a second time.
  ReplaceWatch(const ReplaceWatch&) = delete;
  ReplaceWatch& operator=(const ReplaceWatch&) = delete;

  // The replaces seen since the last call.
  int Replaces() {
    int count = 0;
    // The bytes are read in place as inotify_event, so the buffer needs that type's alignment. It
    // must also hold at least one event with the longest file name, or the read fails.
    alignas(inotify_event) char buffer[4096];
    // One read can return several events, so the inner loop walks through them. The outer one ends
    // when read gives -1 on an empty queue, which leaves nothing over for the next call.
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len > 0 && name_ == event->name) ++count;
        // Events vary in size: len covers the name with its NUL padding. A nine-letter name is
        // padded to 16 bytes, so with the 16-byte header the step is 32.
        p += sizeof(inotify_event) + event->len;
      }
    }
    return count;
  }

 private:
  int fd_;
  std::string name_;
};

// The first-time settings and the save of every setting each land in one replace of the file,
// so that a kill in between can never leave some of them without the others.
TEST_F(SettingsTest, EachWriteIsOneReplaceOfTheFile) {
  // The file is written before the watch exists, so this write cannot be counted.
  testing::WriteBytes(file_, kEntries + "MaximumQuestion=5\n");
  ReplaceWatch watch(file_);
  OpenFileState& file = OpenFile();
  file.FileUsable = 1;
  Seam seam;
  seam.ExpectMessage();
  LoadPrioritySettings();
  EXPECT_EQ(seam.Messages(), testing::Records({kFileInitialization}));
  // Eight lines are added to the file, yet one rename is seen. The call also empties the queue, so
  // the count after the save is of the save alone.
  EXPECT_EQ(watch.Replaces(), 1);
  file.CommittedSettings = {0, 1, 1, 3, 5, 7, 5};
  // Overwrites the first 6 of the 1023 zeros the load left in memory, so the list saved below is
  // "000102" and 1017 zeros.
  std::memcpy(file.StatusString, "000102", 6);
  SavePrioritySettings();
  EXPECT_EQ(watch.Replaces(), 1);
  EXPECT_EQ(testing::ReadBytes(file_), kEntries +
                                           "MaximumQuestion=5\n"
                                           "NoPriority=  0\n"
                                           "UseList=  1\n"
                                           "UseRange=  1\n"
                                           "LowRange=  3\n"
                                           "HighRange=  5\n"
                                           "Frequency=  7\n"
                                           "LastQuestionAdded=  5\n"
                                           "PriorityList=000102" +
                                           std::string(1017, '0') + "\n");
  EXPECT_TRUE(seam.Failures().empty());
}

}  // namespace
}  // namespace recallix
