// The drill as the user lives it: File | Open, questions, answers, the options dialog, acted
// out on the real widgets through the test seam, then the question file's bytes compared.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "deep_path.h"
#include "drill/drilldialogs.h"
#include "drill/drillloop.h"
#include "drill/drillmessages.h"
#include "drill_fixture.h"
#include "local_zone.h"
#include "options/optionsmessages.h"
#include "platform/files/profile_testing.h"
#include "platform/files/random.h"
#include "platform/windows/owl.h"
#include "platform/windows/testseam.h"
#include "platform/windows/user.h"
#include "question_file_fixture.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "questionfile/settings.h"
#include "resources/resources.h"
#include "review/deckinview.h"
#include "review/fsrs.h"
#include "review/schedule.h"
#include "saved_environment.h"

namespace recallix {
namespace {

using testing::LocalZone;

using win::testing::Modal;
using win::testing::ModalKind;

// Entries "Question n" / "Answer n" for the odd n up to `maximum`.
std::string Entries(int maximum) {
  std::string s = "[RECALLIX]\nMaximumQuestion=" + std::to_string(maximum) + "\n";
  for (int n = 1; n <= maximum; n += 2) {
    s += std::to_string(n) + "=Question " + std::to_string(n) + "\n";
    s += std::to_string(n + 1) + "=Answer " + std::to_string(n) + "\n";
  }
  return s;
}

struct Settings {
  const char* noPriority = "  1";
  const char* useList = "  0";
  const char* useRange = "  0";
  const char* lowRange = "  1";
  const char* highRange = "  3";
  const char* frequency = " 50";
  const char* lastQuestionAdded = "  1";
  std::string priorityList;
};

std::string SettingsLines(const Settings& s) {
  return std::string("NoPriority=") + s.noPriority + "\nUseList=" + s.useList +
         "\nUseRange=" + s.useRange + "\nLowRange=" + s.lowRange + "\nHighRange=" + s.highRange +
         "\nFrequency=" + s.frequency + "\nLastQuestionAdded=" + s.lastQuestionAdded +
         "\nPriorityList=" + s.priorityList + "\n";
}

// The question number a dialog shows, from its "Question n" or "Answer n" text.
int NumberShown(const std::string& text) {
  const auto blank = text.rfind(' ');
  return blank == std::string::npos ? 0 : std::atoi(text.c_str() + blank + 1);
}

// A dialog's caption with the rectangles of its window and of the controls `ids`.
struct Frame {
  std::string caption;
  std::vector<std::array<int, 4>> rects;
  bool operator==(const Frame&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Frame& f) {
  out << '"' << f.caption << '"';
  for (const auto& r : f.rects)
    out << " (" << r[0] << ',' << r[1] << ' ' << r[2] << ',' << r[3] << ')';
  return out;
}
Frame FrameOf(const Modal& m, std::initializer_list<int> ids) {
  auto corners = [](const win::RECT& r) {
    return std::array<int, 4>{r.left, r.top, r.right, r.bottom};
  };
  Frame f{m.Caption(), {corners(m.WindowRect())}};
  for (int id : ids) f.rects.push_back(corners(m.ControlRect(id)));
  return f;
}

class DrillTest : public testing::DrillFixture {
 protected:
  void SetUp() override {
    DrillFixture::SetUp();
    main_.Show(win::SW_SHOWNORMAL);
  }

  void ExpectMessage(const char* caption, const char* text) {
    seam_.Expect([=](Modal& m) {
      EXPECT_EQ(m.Kind(), ModalKind::MessageBox);
      EXPECT_EQ(m.Caption(), caption);
      EXPECT_EQ(m.Text(), text);
      m.Click(win::IDOK);
    });
  }
  template <typename Message>
  void ExpectMessage(const Message& message) {
    ExpectMessage(message.caption, message.text);
  }
  // The message, with the question file holding `bytes` while it is shown.
  void ExpectMessageOnFile(const win::Message& message, const std::string& bytes) {
    seam_.Expect([this, message, bytes](Modal& m) {
      EXPECT_EQ(m.Caption(), message.caption);
      EXPECT_EQ(m.Text(), message.text);
      EXPECT_EQ(testing::ReadBytes(file_), bytes) << "while \"" << message.text << "\" is shown";
      m.Click(win::IDOK);
    });
  }
  // A question and its answer: the question is answered with Enter, the answer by `act`.
  // `shown` receives the question number.
  void ExpectQuestionAndAnswer(std::function<void(Modal&)> act, int* shown = nullptr) {
    auto number = std::make_shared<int>(0);
    ExpectDialog("DIALOG_QUESTION", [number, shown](Modal& m) {
      *number = NumberShown(m.ControlText(20));
      if (shown) *shown = *number;
      m.PressEnter();
    });
    ExpectDialog("DIALOG_ANSWER", [number, act](Modal& m) {
      EXPECT_EQ(NumberShown(m.ControlText(104)), *number);
      act(m);
    });
  }
  static void Click(Modal& m, int id) { m.Click(id); }
  void Drill() { RunQuestionFile(main_); }
  // One case of a table: nothing expected or shown yet, the open file as at start-up.
  void NewCase() {
    seam_.Clear();
    OpenFile() = {};
    UseFile(file_);
  }
};

TEST_F(DrillTest, AFileWithoutSettingsIsInitialisedDrilledAndSaved) {
  const std::string entries = Entries(5);
  testing::WriteBytes(file_, entries);
  ExpectOpen();
  ExpectMessage(".RCQ File Initialization",
                "Default Priority Settings Will Be Written To Current .RCQ File");
  ExpectQuestionAndAnswer([](Modal& m) {
    EXPECT_EQ(m.ControlText(win::IDCANCEL), "Exit This Question File");
    m.Click(win::IDCANCEL);
  });
  Drill();
  ASSERT_EQ(seam_.Messages().size(), 1u);
  // The drill changed nothing, so the 1024 "0" written at initialisation stay as written.
  EXPECT_EQ(testing::ReadBytes(file_),
            entries +
                "NoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\nHighRange=  3\n"
                "Frequency= 50\nLastQuestionAdded=  1\nPriorityList=" +
                std::string(1024, '0') + "\n");
}

TEST_F(DrillTest, ACancelledFileDialogLoadsAndWritesNothing) {
  testing::WriteBytes(file_, Entries(1));
  seam_.Expect([](Modal& m) { m.PressEscape(); });
  Drill();
  EXPECT_EQ(testing::ReadBytes(file_), Entries(1));
  EXPECT_EQ(OpenFile().QuestionFileName[0], '\0');
}

TEST_F(DrillTest, AddToPriorityListPutsTheQuestionOnTheListAndMakesItTheLastAdded) {
  struct Case {
    const char* name;
    const char* priorityList;
    const char* lastQuestionAdded;
  };
  const Case cases[] = {
      {"either question, off the list", "0000", "  1"},
      // Only question 3 can be asked; it stays on the list and becomes the last one added.
      {"question on the list already", "0201", "  1"},
  };
  for (const Case& c : cases) {
    NewCase();
    Settings s;
    s.priorityList = c.priorityList;
    s.lastQuestionAdded = c.lastQuestionAdded;
    testing::WriteBytes(file_, Entries(3) + SettingsLines(s));
    int shown = 0;
    ExpectOpen();
    ExpectQuestionAndAnswer([](Modal& m) { m.Click(106); }, &shown);
    ExpectQuestionAndAnswer([](Modal& m) { m.Click(win::IDCANCEL); });
    Drill();
    EXPECT_TRUE(seam_.Messages().empty()) << c.name;
    ASSERT_TRUE(shown == 1 || shown == 3) << c.name << ": " << shown;
    EXPECT_NE(s.priorityList[static_cast<std::size_t>(shown)], '2') << c.name;
    s.priorityList[static_cast<std::size_t>(shown)] = '1';
    const std::string last = "  " + std::to_string(shown);
    s.lastQuestionAdded = last.c_str();
    EXPECT_EQ(testing::ReadBytes(file_), Entries(3) + SettingsLines(s)) << c.name;
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << c.name << ": " << failure;
  }
  seam_.Clear();
}

TEST_F(DrillTest, AddingTheLastQuestionOffTheListResetsTheListAtOnce) {
  // The list mode with question 1 on the list and 3 off it: adding 3 leaves nothing off the
  // list, so the validation that Add runs resets the list, keeping 3, and writes it at once.
  Settings s{"  0", "  1", "  0", "  1", "  3", "  1", "  1", "0100"};
  testing::WriteBytes(file_, Entries(3) + SettingsLines(s));
  std::string reset(kStatusPositions, '0');
  reset[3] = '1';
  Settings whileShown = s;
  whileShown.priorityList = reset;
  ExpectOpen();
  // Question 3 comes up 99 times in 101; question 1 is answered with Next until it does.
  std::function<void(int)> queuePass = [&](int pass) {
    auto number = std::make_shared<int>(0);
    ExpectDialog("DIALOG_QUESTION", [number](Modal& m) {
      *number = NumberShown(m.ControlText(20));
      m.PressEnter();
    });
    ExpectDialog("DIALOG_ANSWER", [&, number, pass](Modal& m) {
      if (*number != 3 && pass < 20) {
        queuePass(pass + 1);
        m.Click(win::IDOK);
        return;
      }
      ExpectMessage(kFullPriorityList);
      ExpectMessageOnFile(kStatusStringReset, Entries(3) + SettingsLines(whileShown));
      ExpectQuestionAndAnswer([](Modal& a) { a.Click(win::IDCANCEL); });
      m.Click(106);
    });
  };
  queuePass(0);
  Drill();
  EXPECT_EQ(OpenFile().StatusString[1], '0');
  EXPECT_EQ(OpenFile().StatusString[3], '1');
  EXPECT_EQ(OpenFile().CommittedSettings.LastQuestionAdded, 3);
}

TEST_F(DrillTest, AfterADisableTheOptionsDialogStillReportsAnEmptyList) {
  // The disable validates quietly; the options dialog's validation that follows must not.
  Settings s;
  s.priorityList = "000000";
  testing::WriteBytes(file_, Entries(5) + SettingsLines(s));
  ExpectOpen();
  ExpectQuestionAndAnswer([](Modal& m) { m.Click(109); });
  ExpectDialog("DIALOG_QUESTION", [](Modal& m) {
    m.Click(21);
    m.PressEnter();
  });
  ExpectDialog("DIALOG_SETUPPRIORITY", [](Modal& m) {
    m.Click(121);
    m.Click(win::IDOK);
  });
  ExpectMessage(kEmptyPriorityList);
  ExpectDialog("DIALOG_SETUPPRIORITY", [](Modal& m) { m.Click(win::IDCANCEL); });
  ExpectMessage(kSettingsRetained);
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDCANCEL); });
  Drill();
  EXPECT_EQ(OpenFile().QuietCheck, 0);
}

TEST_F(DrillTest, DisableInTheEqualModeTakesTheQuestionOutOfTheDrill) {
  Settings s;
  s.priorityList = "0000";
  testing::WriteBytes(file_, Entries(3) + SettingsLines(s));
  int first = 0;
  ExpectOpen();
  ExpectQuestionAndAnswer([](Modal& m) { m.Click(109); }, &first);
  // Only the other question can come up now, however often the drill picks.
  for (int i = 0; i < 4; ++i) {
    ExpectDialog("DIALOG_QUESTION", [&first](Modal& m) {
      EXPECT_EQ(NumberShown(m.ControlText(20)), 4 - first);
      m.PressEnter();
    });
    ExpectDialog("DIALOG_ANSWER", [i](Modal& m) { m.Click(i < 3 ? win::IDOK : win::IDCANCEL); });
  }
  Drill();
  EXPECT_TRUE(seam_.Messages().empty());
  s.priorityList[static_cast<std::size_t>(first)] = '2';
  EXPECT_EQ(testing::ReadBytes(file_), Entries(3) + SettingsLines(s));
}

TEST_F(DrillTest, DisablingTheOnlyQuestionOfItsSideIsRefused) {
  struct Case {
    const char* name;
    Settings settings;
    int refusedQuestion;  // the only one of its side
  };
  Case cases[] = {
      {"list mode, only question on the list",
       {"  0", "  1", "  0", "  1", "  3", " 99", "  1", "010000"},
       1},
      {"range mode, only question outside",
       {"  0", "  0", "  1", "  1", "  3", "  1", "  1", "010000"},
       5},
      {"range mode, only question outside, on the list",
       {"  0", "  0", "  1", "  1", "  3", "  1", "  1", "000001"},
       5},
  };
  for (Case& c : cases) {
    NewCase();
    testing::WriteBytes(file_, Entries(5) + SettingsLines(c.settings));
    int shown = 0;
    ExpectOpen();
    ExpectQuestionAndAnswer([](Modal& m) { m.Click(109); }, &shown);
    ExpectMessage(kDisableRefused);
    ExpectQuestionAndAnswer([](Modal& m) { m.Click(win::IDCANCEL); });
    Drill();
    EXPECT_EQ(shown, c.refusedQuestion) << c.name;
    // Nothing changed: the question keeps its status.
    EXPECT_EQ(testing::ReadBytes(file_), Entries(5) + SettingsLines(c.settings)) << c.name;
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << c.name << ": " << failure;
  }
  seam_.Clear();
}

TEST_F(DrillTest, ShowTheQuestionAgainRepeatsBothTextsWithoutReadingTheFile) {
  // Question 3 is disabled, so question 1 is the one asked. Its text is longer than the
  // answer's, so a layout measured on any other text comes out another height.
  Settings s;
  s.priorityList = "0002";
  const std::string question = "Question 1 " + std::string(120, 'q');
  testing::WriteBytes(file_, "[RECALLIX]\nMaximumQuestion=3\n1=" + question +
                                 "\n2=Answer 1\n3=Question 3\n4=Answer 3\n" + SettingsLines(s));
  auto first = std::make_shared<Frame>();
  ExpectOpen();
  ExpectDialog("DIALOG_QUESTION", [first, question](Modal& m) {
    EXPECT_EQ(m.ControlText(20), question);
    *first = FrameOf(m, {20, 21, 22, 1});
    m.PressEnter();
  });
  ExpectDialog("DIALOG_ANSWER", [this, s](Modal& m) {
    // Edited meanwhile in a text editor: the texts already read are shown again.
    testing::WriteBytes(file_,
                        "[RECALLIX]\nMaximumQuestion=3\n1=Changed\n2=Changed\n" + SettingsLines(s));
    m.Click(105);
  });
  for (int i = 0; i < 3; ++i) {
    ExpectDialog("DIALOG_QUESTION", [first, question](Modal& m) {
      EXPECT_EQ(m.ControlText(20), question);
      // The same caption, window and control rectangles as the first time.
      EXPECT_EQ(FrameOf(m, {20, 21, 22, 1}), *first);
      m.PressEscape();  // the answer still follows
    });
    ExpectDialog("DIALOG_ANSWER", [i](Modal& m) {
      EXPECT_EQ(m.ControlText(104), "Answer 1");
      m.Click(i < 2 ? 105 : win::IDCANCEL);
    });
  }
  Drill();
}

TEST_F(DrillTest, AMissingAnswerIsReportedAndEscapeOnItsQuestionLeavesTheFile) {
  Settings s;
  s.priorityList = "0002";
  const std::string content =
      "[RECALLIX]\nMaximumQuestion=3\n1=Question 1\n2=!no answer yet\n"
      "3=Question 3\n4=Answer 3\n" +
      SettingsLines(s);
  testing::WriteBytes(file_, content);
  ExpectOpen();
  ExpectDialog("DIALOG_QUESTION", [](Modal& m) { m.PressEscape(); });
  ExpectMessage(kMissingAnswer);
  Drill();
  EXPECT_EQ(seam_.Messages().front().owner, main_.HWindow);
  EXPECT_EQ(testing::ReadBytes(file_), content);
}

TEST_F(DrillTest, MissingQuestionsAreSkippedAndAFileOfNothingButMissingOnesIsLeft) {
  Settings s;
  s.priorityList = "000000";
  const std::string content =
      "[RECALLIX]\nMaximumQuestion=5\n1=!draft\n2=Answer 1\n3=Question 3\n"
      "4=Answer 3\n" +
      SettingsLines(s);
  testing::WriteBytes(file_, content);
  ExpectOpen();
  for (int i = 0; i < 3; ++i) {
    ExpectDialog("DIALOG_QUESTION", [](Modal& m) {
      EXPECT_EQ(m.ControlText(20), "Question 3");
      m.PressEnter();
    });
    // Disabling the only question that can be asked resets the statuses; the drill goes on.
    ExpectDialog("DIALOG_ANSWER", [i](Modal& m) { m.Click(i < 2 ? win::IDOK : win::IDCANCEL); });
  }
  Drill();
  EXPECT_TRUE(seam_.Messages().empty());

  // Now nothing at all can be shown: the drill says so and leaves the file, saving it.
  NewCase();
  const std::string nothing = "[RECALLIX]\nMaximumQuestion=3\n1=!draft\n3=!draft\n" +
                              SettingsLines(Settings{.priorityList = "0000"});
  testing::WriteBytes(file_, nothing);
  ExpectOpen();
  ExpectMessage(kNoQuestions);
  Drill();
  EXPECT_EQ(testing::ReadBytes(file_), nothing);
}

TEST_F(DrillTest, EntriesPresentWithAnEmptyValueAreShownAsEmptyTexts) {
  // Question 3 is disabled: question 1, whose entries are empty, is the only one to ask.
  Settings s;
  s.priorityList = "0002";
  const std::string content =
      "[RECALLIX]\nMaximumQuestion=3\n1=\n2=\n3=Question 3\n4=Answer 3\n" + SettingsLines(s);
  testing::WriteBytes(file_, content);
  ExpectOpen();
  for (int i = 0; i < 2; ++i) {
    ExpectDialog("DIALOG_QUESTION", [](Modal& m) {
      EXPECT_EQ(m.ControlText(20), "");
      m.PressEnter();
    });
    ExpectDialog("DIALOG_ANSWER", [i](Modal& m) {
      EXPECT_EQ(m.ControlText(104), "");
      m.Click(i == 0 ? win::IDOK : win::IDCANCEL);
    });
  }
  Drill();
  EXPECT_TRUE(seam_.Messages().empty());  // neither skipped nor reported missing
  EXPECT_EQ(testing::ReadBytes(file_), content);
}

TEST_F(DrillTest, AFileThatFailsLoadingKeepsItsOwnSettings) {
  // Frequency 0 is refused; the settings in force belong to no file and must not be written.
  Settings s{"  0", "  1", "  0", "  1", "  3", "  0", "  3", "0001"};
  const std::string content = Entries(3) + SettingsLines(s);
  testing::WriteBytes(file_, content);
  ExpectOpen();
  ExpectMessage(kFrequencyError);
  ExpectMessage(
      ".RCQ Error",
      "Error In .RCQ Initialization Data - Cannot Use This File Until Error Is Corrected");
  Drill();
  EXPECT_EQ(testing::ReadBytes(file_), content);
}

TEST_F(DrillTest, QuestionAndAnswerTextsAreShownAsPlainText) {
  struct Case {
    std::string bytes;
    std::string shown;
  };
  const std::string full(1020, 'f');  // with three more bytes, an entry cut at 1023
  const Case cases[] = {
      {"<b>x</b> & && y", "<b>x</b> & && y"},
      {"caf\xc3\xa9 \xe2\x82\xac", "caf\xc3\xa9 \xe2\x82\xac"},  // UTF-8
      {"caf\xe9 \x80", "caf\xc3\xa9 \xe2\x82\xac"},              // Windows-1252
      // A last byte that could begin a UTF-8 character is Windows-1252 like any other, unless
      // the entry fills its 1023 bytes and so may have been cut there.
      {"Un caf\xe9", "Un caf\xc3\xa9"},
      {"cut \xe2\x82", "cut \xc3\xa2\xe2\x80\x9a"},
      {full + "a\xe2\x82", full + "a"},
      {full + "\xf0\x9f\x98", full},
      {full + "ca\x80", full + "ca\xe2\x82\xac"},  // 1023 bytes, but no character begun there
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.bytes.size(), kEntryTextSize);
    char text[kEntryTextSize] = {};
    std::strcpy(text, c.bytes.c_str());
    std::strcpy(OpenFile().QuestionText, c.bytes.c_str());
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.DisplayedText(20), c.shown) << c.bytes.size();
      EXPECT_EQ(m.ControlText(20), c.bytes);
      m.PressEnter();
    });
    ShowQuestion(text, &main_);
    EXPECT_EQ(OpenFile().LastDialogResult, 1);
    // Transferred back byte for byte.
    EXPECT_EQ(std::string(OpenFile().DialogTextBuffer), c.bytes);
  }
}

TEST_F(DrillTest, OnlyTheDefaultButtonOfTheAnswerTransfersItsTextBack) {
  struct Case {
    int button;
    const char* buffer;  // DialogTextBuffer once the dialog has closed
  };
  const Case cases[] = {
      {win::IDOK, "Changed on screen"}, {105, "Answer 1"}, {106, "Answer 1"}, {109, "Answer 1"},
      {win::IDCANCEL, "Answer 1"},
  };
  for (const Case& c : cases) {
    // Question 1 of three is being answered, in the equal mode, so 106 and 109 are accepted.
    OpenFileState& file = OpenFile();
    file.MaximumQuestion = 3;
    file.LoadedSettings = file.CommittedSettings = DefaultPrioritySettings;
    FillOptionsTransfer(file.OptionsTransfer, file.CommittedSettings);
    std::strcpy(file.StatusString, "0000");
    file.CurrentEntry = 2;
    std::memset(file.AnswerText, 0, kEntryTextSize);
    std::strcpy(file.AnswerText, "Answer 1");
    seam_.Expect([&](Modal& m) {
      win::SetWindowText(win::GetDlgItem(m.Handle(), 104), "Changed on screen");
      EXPECT_EQ(m.ControlText(104), "Changed on screen");
      m.Click(c.button);
    });
    ShowAnswer(file.AnswerText, &main_);
    EXPECT_EQ(file.LastDialogResult, c.button);
    EXPECT_STREQ(file.DialogTextBuffer, c.buffer) << c.button;
  }
  EXPECT_TRUE(seam_.Messages().empty());
}

// Worked values at base units 8 and 16: the dialog at (62, 62), 526 pixels wide.
TEST_F(DrillTest, QuestionAndAnswerDialogsAreSizedToTheirText) {
  struct Case {
    std::size_t length;
    int questionHeight, textHeight, questionButtonsY;
    int answerHeight, answerRowY, iconY, secondRowY, exitY;
  };
  const Case cases[] = {
      {0, 142, 48, 68, 208, 68, 84, 102, 136},
      {65, 154, 60, 80, 220, 80, 96, 114, 148},
      {100, 160, 66, 86, 226, 86, 102, 120, 154},
      {1023, 330, 236, 256, 396, 256, 272, 290, 324},
  };
  for (const Case& c : cases) {
    std::memset(OpenFile().QuestionText, 0, kEntryTextSize);
    std::memset(OpenFile().AnswerText, 0, kEntryTextSize);
    std::memset(OpenFile().QuestionText, 'q', c.length);
    std::memset(OpenFile().AnswerText, 'a', c.length);
    auto frame = [](const win::RECT& r, int height) {
      EXPECT_EQ(r.left, 62);
      EXPECT_EQ(r.top, 62);
      EXPECT_EQ(r.right - r.left, 526);
      EXPECT_EQ(r.bottom - r.top, height);
    };
    seam_.Expect([&](Modal& m) {
      frame(m.WindowRect(), c.questionHeight);
      const win::RECT text = m.ControlRect(20);
      EXPECT_EQ(text.left, 12);
      EXPECT_EQ(text.top, 12);
      EXPECT_EQ(text.right - text.left, 492);
      EXPECT_EQ(text.bottom - text.top, c.textHeight) << c.length;
      EXPECT_EQ(m.ControlRect(21).left, 290);
      EXPECT_EQ(m.ControlRect(22).left, 240);
      EXPECT_EQ(m.ControlRect(1).left, 12);
      for (int id : {21, 22, 1}) EXPECT_EQ(m.ControlRect(id).top, c.questionButtonsY) << id;
      EXPECT_EQ(m.ControlRect(1).right - m.ControlRect(1).left, 208);  // size kept
      m.PressEscape();
    });
    ShowQuestion(OpenFile().QuestionText, &main_);
    seam_.Expect([&](Modal& m) {
      frame(m.WindowRect(), c.answerHeight);
      const win::RECT text = m.ControlRect(104);
      EXPECT_EQ(text.left, 12);
      EXPECT_EQ(text.top, 12);
      EXPECT_EQ(text.right - text.left, 492);
      EXPECT_EQ(text.bottom - text.top, c.textHeight) << c.length;
      // x and y as moved; width and height as made from the template.
      struct Place {
        int id, x, y, width, height;
      };
      const Place places[] = {
          {1, 12, c.answerRowY, 208, 28},    {106, 290, c.answerRowY, 208, 28},
          {107, 240, c.iconY, 32, 32},       {105, 12, c.secondRowY, 208, 28},
          {109, 290, c.secondRowY, 208, 28}, {2, 12, c.exitY, 488, 28},
      };
      for (const Place& p : places) {
        const win::RECT r = m.ControlRect(p.id);
        EXPECT_EQ(r.left, p.x) << p.id;
        EXPECT_EQ(r.top, p.y) << p.id << " at " << c.length;
        EXPECT_EQ(r.right - r.left, p.width) << p.id;
        EXPECT_EQ(r.bottom - r.top, p.height) << p.id;
      }
      m.PressEscape();
    });
    ShowAnswer(OpenFile().AnswerText, &main_);
  }
}

// A text that needs more lines than the estimate gives, in the font in use, gets them: the text
// control, the dialog and the buttons below it move by the same number of pixels, and the text
// shows whole.
TEST_F(DrillTest, ATextTallerThanTheEstimateGrowsItsControlAndMovesTheButtonsDown) {
  std::string capitals;
  while (capitals.size() < kEntryTextSize - 1) capitals += "WMWMWMWMWMW ";
  capitals.resize(kEntryTextSize - 1);
  std::memcpy(OpenFile().AnswerText, capitals.c_str(), kEntryTextSize);
  seam_.Expect([](Modal& m) {
    // The worked values for 1023 bytes: a dialog of 396, a text of 236, the rows at 256, 272,
    // 290 and 324. The capitals need more.
    const win::RECT window = m.WindowRect();
    const int grown = window.bottom - window.top - 396;
    EXPECT_GT(grown, 0);
    EXPECT_EQ(window.top, 62);
    const win::RECT text = m.ControlRect(104);
    EXPECT_EQ(text.bottom - text.top, 236 + grown);
    EXPECT_EQ(text.right - text.left, 492);
    const std::pair<int, int> rows[] = {{1, 256},   {106, 256}, {107, 272},
                                        {105, 290}, {109, 290}, {2, 324}};
    for (auto [id, y] : rows) EXPECT_EQ(m.ControlRect(id).top, y + grown) << id;
    EXPECT_FALSE(m.Scrolls(104));
    for (const std::string& cut : m.CutTexts()) ADD_FAILURE() << cut;
    m.PressEscape();
  });
  ShowAnswer(OpenFile().AnswerText, &main_);
}

// A word longer than a line is broken across lines as it is drawn, and measured so: the
// dialog grows for it about as much as for the same letters with spaces between them (a word
// measured as one line would not grow it at all).
TEST_F(DrillTest, AWordLongerThanALineGrowsTheDialogAsItsLinesNeed) {
  std::string spaced;
  while (spaced.size() < kEntryTextSize - 1) spaced += "WMWMWMWMWMW ";
  spaced.resize(kEntryTextSize - 1);
  std::string word = spaced;
  std::replace(word.begin(), word.end(), ' ', 'W');
  int grown[2] = {};
  for (int i = 0; i < 2; ++i) {
    std::memcpy(OpenFile().AnswerText, (i == 0 ? spaced : word).c_str(), kEntryTextSize);
    seam_.Expect([&grown, i](Modal& m) {
      const win::RECT window = m.WindowRect();
      grown[i] = window.bottom - window.top - 396;
      EXPECT_FALSE(m.Scrolls(104));
      m.PressEscape();
    });
    ShowAnswer(OpenFile().AnswerText, &main_);
  }
  EXPECT_GT(grown[0], 0);
  // Without the spaces the lines are fuller: a few lines fewer at most.
  EXPECT_GT(grown[1], grown[0] / 2) << grown[0];
}

// Other base units: every position is scaled before it is cut to a pixel (T((12 N + 56) V),
// not T(12 N + 56) V), and the text control widens by 12 horizontal half-units. With 7 and 14
// H and V are equal (0.875); with 9 and 17 they differ (1.125 and 1.0625), so a V in place of
// an H shows. The texts are short enough to fit in the heights the formula gives.
TEST_F(DrillTest, TheLayoutScalesPositionsBeforeCuttingThemAtOtherBaseUnits) {
  struct Place {
    int id, x, y;
  };
  struct Case {
    win::WORD bx, by;
    std::size_t length;
    win::RECT questionWindow, answerWindow, text;  // left, top, right, bottom
    std::vector<Place> question, answer;
  };
  const Case cases[] = {
      {7,
       14,
       92,
       {54, 54, 54 + 460, 54 + 137},
       {54, 54, 54 + 460, 54 + 195},
       {10, 10, 10 + 430, 10 + 55},
       {{21, 253, 72}, {22, 210, 72}, {1, 10, 72}},
       {{1, 10, 72},
        {107, 210, 86},
        {106, 253, 72},
        {105, 10, 102},
        {109, 253, 102},
        {2, 10, 132}}},
      {9,
       17,
       100,
       {69, 65, 69 + 591, 65 + 172},
       {69, 65, 69 + 591, 65 + 243},
       {13, 12, 13 + 553, 12 + 73},
       {{21, 326, 94}, {22, 270, 94}, {1, 13, 94}},
       {{1, 13, 94},
        {107, 270, 111},
        {106, 326, 94},
        {105, 13, 130},
        {109, 326, 130},
        {2, 13, 166}}},
  };
  auto expectRect = [](const win::RECT& r, const win::RECT& expected, const char* what) {
    EXPECT_EQ(r.left, expected.left) << what;
    EXPECT_EQ(r.top, expected.top) << what;
    EXPECT_EQ(r.right, expected.right) << what;
    EXPECT_EQ(r.bottom, expected.bottom) << what;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "base units " << c.bx << "/" << c.by);
    win::SetDialogBaseUnits(c.bx, c.by);
    std::memset(OpenFile().QuestionText, 0, kEntryTextSize);
    std::memset(OpenFile().AnswerText, 0, kEntryTextSize);
    std::memset(OpenFile().QuestionText, 'q', c.length);
    std::memset(OpenFile().AnswerText, 'a', c.length);
    auto expectLayout = [&](Modal& m, int textId, const win::RECT& window,
                            const std::vector<Place>& places) {
      expectRect(m.WindowRect(), window, "window");
      expectRect(m.ControlRect(textId), c.text, "text");
      for (const Place& p : places) {
        EXPECT_EQ(m.ControlRect(p.id).left, p.x) << p.id;
        EXPECT_EQ(m.ControlRect(p.id).top, p.y) << p.id;
      }
      m.PressEscape();
    };
    seam_.Expect([&](Modal& m) { expectLayout(m, 20, c.questionWindow, c.question); });
    ShowQuestion(OpenFile().QuestionText, &main_);
    seam_.Expect([&](Modal& m) { expectLayout(m, 104, c.answerWindow, c.answer); });
    ShowAnswer(OpenFile().AnswerText, &main_);
  }
}

// The drill's dialogs cannot be resized or maximised and have no close box (their templates
// have neither a sizing border nor a system menu). The question and the answer stand below the
// main window's menu bar when it reaches down to where they would stand.
TEST_F(DrillTest, TheDrillDialogsHaveFixedSizesAndLeaveTheMenuBarFree) {
  win::TWindow window{nullptr, "Recallix"};
  window.Attr.Menu = win::LoadMenu(Instance(), "MENU_MAIN");
  ASSERT_TRUE(window.Create());
  win::SetWindowPos(window.HWindow, nullptr, 40, 50, 540, 240, win::SWP_NOZORDER);
  window.Show(win::SW_SHOWNORMAL);
  win::RECT bar;
  ASSERT_TRUE(win::GetMenuBarRect(window.HWindow, &bar));
  ASSERT_GT(bar.bottom, 62);  // where the dialogs would stand
  std::strcpy(OpenFile().QuestionText, "Question");
  std::strcpy(OpenFile().AnswerText, "Answer");
  auto expectFixed = [](Modal& m) {
    const win::testing::WindowHints hints = m.Hints();
    EXPECT_TRUE(hints.fixedSize) << m.TemplateName();
    EXPECT_FALSE(hints.closeBox) << m.TemplateName();
    EXPECT_FALSE(hints.maximizeBox) << m.TemplateName();
    EXPECT_FALSE(hints.minimizeBox) << m.TemplateName();
  };
  auto expectBelowBar = [bar](Modal& m) {
    EXPECT_EQ(m.WindowRect().top, bar.bottom) << m.TemplateName();
    EXPECT_EQ(m.WindowRect().left, 62) << m.TemplateName();
  };
  seam_.Expect([&](Modal& m) {
    expectFixed(m);
    expectBelowBar(m);
    m.Click(21);
    m.PressEscape();
  });
  seam_.Expect([&](Modal& m) {
    expectFixed(m);
    m.PressEscape();
  });
  ExpectMessage(kSettingsRetained);
  ShowQuestion(OpenFile().QuestionText, &window);
  seam_.Expect([&](Modal& m) {
    expectFixed(m);
    expectBelowBar(m);
    m.PressEscape();
  });
  ShowAnswer(OpenFile().AnswerText, &window);
}

TEST_F(DrillTest, TheCaptionShowsThePathOrElseTheWholeNameAndTheLastFoldersThatFit) {
  const std::string prefix = "Recallix [tm] 2.0 - [";
  struct Case {
    std::string path;
    std::string shown;
  };
  const std::string fits = "/" + std::string(78, 'n');
  const std::string deep = "/" + std::string(60, 'x') + "/school/spanish.rcq";
  const std::string longName = std::string(90, 'n') + ".rcq";
  // The last folder before `tail` would make the caption 102 characters long.
  const std::string tail = "/" + std::string(10, 'b') + "/" + std::string(49, 'n');
  const std::string edge = "/zz/" + std::string(15, 'a') + tail;
  const Case cases[] = {
      {fits, fits},                                           // 101 characters in all
      {deep, ".../school/spanish.rcq"},                       // a character too many
      {edge, "..." + tail},                                   // one folder fewer than 102
      {"/a/b/" + longName, ".../" + longName},                // the name, whatever its length
      {"/" + std::string(200, 'x') + "/q.rcq", ".../q.rcq"},  // no folder fits whole
  };
  for (const Case& c : cases) {
    std::memcpy(OpenFile().QuestionFileName, c.path.c_str(), c.path.size() + 1);
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.Caption(), prefix + c.shown + "]");
      if (c.shown.size() + prefix.size() + 1 <= 101) {
        EXPECT_LE(m.Caption().size(), 101u);
      }
      m.PressEscape();
    });
    ShowQuestion(OpenFile().QuestionText, &main_);
  }
  EXPECT_EQ(prefix.size() + fits.size() + 1, 101u);
  EXPECT_EQ(prefix.size() + deep.size() + 1, 102u);
  EXPECT_EQ(prefix.size() + edge.size() + 1, 102u);  // "..." in place of "/zz": as long
}

// The longest path the system takes, through the open dialog, the load, the drill and the
// save; and one a character longer, which the dialog refuses in its own words.
// A file named on the command line opens as if its path had been typed into File | Open: a
// path the dialog refuses is refused in the dialog's words, over the main window; a path it
// takes (a relative one in the current directory) is loaded and drilled with the messages a
// file chosen there gets, and the next File | Open starts in its folder.
TEST_F(DrillTest, AFileNamedOnTheCommandLineOpensAsIfChosenInFileOpen) {
  namespace fs = std::filesystem;
  const fs::path missingFolder = dir_.Path() / "gone" / "q.rcq";
  const std::string missingFile = (dir_.Path() / "absent.rcq").string();
  const struct Refused {
    std::string path;
    std::string text;
  } refused[] = {
      {missingFile, missingFile +
                        "\nThere is no file of this name. Check the name and the folder and try "
                        "again."},
      {missingFolder.string(),
       missingFolder.string() + "\nThere is no folder of this name. Check the path and try again."},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.path);
    NewCase();
    OpenFile().QuestionFileName[0] = '\0';
    OpenQuestionFile(main_, c.path.c_str());
    ASSERT_EQ(seam_.Messages().size(), 1u);
    EXPECT_EQ(seam_.Messages()[0].caption, "Open File");
    EXPECT_EQ(seam_.Messages()[0].text, c.text);
    EXPECT_EQ(seam_.Messages()[0].owner, main_.HWindow);
    EXPECT_EQ(OpenFile().QuestionFileName[0], '\0');
    EXPECT_FALSE(fs::exists(c.path));
  }

  // Every modal of a drill answered the shortest way: a message with OK, a question with
  // Enter, an answer by leaving the file.
  auto answer = [](Modal& m) {
    if (m.Kind() == ModalKind::MessageBox) m.Click(win::IDOK);
    if (m.TemplateName() == "DIALOG_QUESTION") m.PressEnter();
    if (m.TemplateName() == "DIALOG_ANSWER") m.Click(win::IDCANCEL);
  };
  const fs::path decks = dir_.Path() / "decks";
  fs::create_directories(decks);
  const struct Loaded {
    const char* name;
    std::string bytes;
    int modals;  // after the file is taken
  } loaded[] = {
      {"without settings", Entries(3), 3},
      {"with a wrong frequency",
       Entries(3) + SettingsLines({.frequency = "  0", .priorityList = "0000"}), 1},
  };
  for (const Loaded& c : loaded) {
    SCOPED_TRACE(c.name);
    NewCase();
    fs::current_path(dir_.Path());
    testing::WriteBytes(file_, c.bytes);
    ExpectOpen();
    for (int i = 0; i < c.modals; ++i) seam_.Expect(answer);
    Drill();
    const std::vector<win::testing::MessageRecord> chosen = seam_.Messages();
    const std::string afterChosen = testing::ReadBytes(file_);
    for (const char* path : {"relative", "absolute"}) {
      SCOPED_TRACE(path);
      NewCase();
      const fs::path file = decks / "deck.rcq";
      testing::WriteBytes(file, c.bytes);
      fs::current_path(dir_.Path());
      for (int i = 0; i < c.modals; ++i) seam_.Expect(answer);
      OpenQuestionFile(main_, std::string(path) == std::string("relative")
                                  ? "decks/../decks/deck.rcq"
                                  : file.c_str());
      EXPECT_EQ(seam_.Messages(), chosen);
      EXPECT_EQ(testing::ReadBytes(file), afterChosen);
      EXPECT_STREQ(OpenFile().QuestionFileName, file.c_str());
      EXPECT_EQ(fs::current_path(), decks);
    }
  }
  fs::current_path(dir_.Path());

  // A folder is no file to drill; the dialog would open it instead.
  NewCase();
  seam_.Expect(answer);
  OpenQuestionFile(main_, decks.c_str());
  ASSERT_EQ(seam_.Messages().size(), 1u);
  EXPECT_EQ(seam_.Messages()[0].caption, kNotARegularFile.caption);
  EXPECT_EQ(seam_.Messages()[0].text, kNotARegularFile.text);
}

// File | Edit Question File before any file asks which one in the open dialog (a cancel
// ends it); with no text editor to start it says so. (The editors it starts are in the shell
// test.)
TEST_F(DrillTest, EditQuestionFileAsksForAFileFirstAndSaysWhenThereIsNoEditor) {
  testing::WriteBytes(file_, Entries(3));
  const char* names[] = {
      "PATH",   "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
      "VISUAL", "EDITOR"};
  const testing::SavedEnvironment restore(names);
  // A desktop without applications and a user without an editor.
  const std::string none = (dir_.Path() / "none").string();
  for (const char* name :
       {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
    setenv(name, none.c_str(), 1);
  }
  unsetenv("VISUAL");
  unsetenv("EDITOR");

  OpenFile().QuestionFileName[0] = '\0';
  seam_.Expect([](Modal& m) {
    EXPECT_EQ(m.Kind(), ModalKind::FileDialog);
    m.PressEscape();
  });
  EditQuestionFile(main_);
  EXPECT_TRUE(seam_.Messages().empty());
  EXPECT_EQ(OpenFile().QuestionFileName[0], '\0');

  ExpectOpen();
  ExpectMessage(kNoTextEditor);
  EditQuestionFile(main_);
  EXPECT_EQ(OpenFile().QuestionFileName, file_.string());
  // The file drilled or chosen last is the one edited: no dialog this time.
  ExpectMessage(kNoTextEditor);
  EditQuestionFile(main_);
  EXPECT_EQ(testing::ReadBytes(file_), Entries(3));
}

// The file saved by a text editor during a drill (as from Ctrl+E in a question): the next
// question asked shows its new text, and the drill's saves merge onto the edited file, which
// keeps both the editor's text and the drill's change to the list.
TEST_F(DrillTest, AnEditSavedDuringADrillShowsAtTheNextQuestionAndTheDrillsSaveMergesOntoIt) {
  Settings s;
  s.priorityList = "0000";
  testing::WriteBytes(file_, Entries(3) + SettingsLines(s));
  // The question shown first, and the file as the editor saves it: the other question's text
  // changed.
  auto first = std::make_shared<int>(0);
  auto edited = std::make_shared<std::string>();
  auto editedText = [](int q) { return "Question " + std::to_string(q) + " as edited"; };
  ExpectOpen();
  ExpectDialog("DIALOG_QUESTION", [this, first, edited, editedText, s](Modal& m) {
    *first = NumberShown(m.ControlText(20));
    const int other = 4 - *first;
    *edited = Entries(3);
    const std::string old = "\n" + std::to_string(other) + "=Question " + std::to_string(other);
    edited->replace(edited->find(old), old.size(),
                    "\n" + std::to_string(other) + "=" + editedText(other));
    testing::WriteBytes(file_, *edited + SettingsLines(s));
    m.PressEnter();
  });
  // Disabling the first question leaves only the edited one to be asked.
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(109); });
  ExpectDialog("DIALOG_QUESTION", [first, editedText](Modal& m) {
    EXPECT_EQ(m.ControlText(20), editedText(4 - *first));
    m.PressEnter();
  });
  ExpectDialog("DIALOG_ANSWER", [first](Modal& m) {
    EXPECT_EQ(m.ControlText(104), "Answer " + std::to_string(4 - *first));
    m.Click(win::IDCANCEL);
  });
  Drill();
  EXPECT_TRUE(seam_.Messages().empty());
  ASSERT_TRUE(*first == 1 || *first == 3) << *first;
  s.priorityList[static_cast<std::size_t>(*first)] = '2';
  EXPECT_EQ(testing::ReadBytes(file_), *edited + SettingsLines(s));
}

TEST_F(DrillTest, AFileAtTheLongestPathIsOpenedDrilledAndSaved) {
  const auto previous = std::filesystem::current_path();
  Settings s;
  s.priorityList = "0002";
  const testing::DeepFile longest(dir_.Path(), kFileNameSize - 1, Entries(3) + SettingsLines(s));
  const testing::DeepFile tooLong(dir_.Path(), kFileNameSize, Entries(3) + SettingsLines(s), 'e');
  ASSERT_TRUE(longest.Ok() && tooLong.Ok());
  ASSERT_EQ(longest.Path().size(), kFileNameSize - 1);
  seam_.Expect([&](Modal& m) {
    m.ChooseFile(tooLong.Path());
    ASSERT_TRUE(m.IsOpen());
    m.ChooseFile(longest.Path());
  });
  seam_.Expect([&](Modal& m) {
    EXPECT_EQ(m.Kind(), ModalKind::MessageBox);
    EXPECT_NE(m.Text().find("longer than " + std::to_string(kFileNameSize - 1) + " characters"),
              std::string::npos)
        << m.Text();
    m.Click(win::IDOK);
  });
  ExpectDialog("DIALOG_QUESTION", [&](Modal& m) {
    EXPECT_EQ(m.ControlText(20), "Question 1");
    EXPECT_EQ(m.Caption(), "Recallix [tm] 2.0 - [.../" +
                               longest.Path().substr(longest.Path().rfind('/') + 1) + "]");
    m.PressEnter();
  });
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(106); });
  ExpectDialog("DIALOG_QUESTION", [](Modal& m) { m.PressEnter(); });
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDCANCEL); });
  Drill();
  std::filesystem::current_path(previous);
  EXPECT_EQ(OpenFile().QuestionFileName, longest.Path());
  s.priorityList = "0102";
  EXPECT_EQ(longest.Read(), Entries(3) + SettingsLines(s));
  EXPECT_EQ(tooLong.Read(), Entries(3) + SettingsLines(Settings{.priorityList = "0002"}));
}

// --- the priority options dialog, opened from the question -------------------------------

// The value of `key` in the question file's bytes, as the drill wrote it.
std::string ValueInFile(const std::string& bytes, const std::string& key) {
  const std::size_t at = bytes.find("\n" + key + "=");
  if (at == std::string::npos) return "(absent)";
  const std::size_t start = at + key.size() + 2;
  return bytes.substr(start, bytes.find('\n', start) - start);
}

// The status string up to its first NUL, as a save writes it.
std::string StatusInMemory() { return StatusStringValue(OpenFile().StatusString); }

// Each change of an answer is in the file by the time the next question shows: a kill then
// loses nothing but the answer being given.
TEST_F(DrillTest, EveryChangeIsInTheFileWhenTheNextQuestionComesUp) {
  testing::WriteBytes(file_, Entries(5) + SettingsLines(Settings{.priorityList = "000000"}));
  ExpectOpen();
  const int buttons[] = {106, 109, win::IDCANCEL};
  for (int i = 0; i < 3; ++i) {
    ExpectDialog("DIALOG_QUESTION", [this, i](Modal& m) {
      if (i > 0) {
        const std::string bytes = testing::ReadBytes(file_);
        EXPECT_EQ(ValueInFile(bytes, "PriorityList"), StatusInMemory()) << "question " << i;
        EXPECT_EQ(ValueInFile(bytes, "LastQuestionAdded"),
                  RightAlignedText(OpenFile().CommittedSettings.LastQuestionAdded).c_str())
            << "question " << i;
      }
      m.PressEnter();
    });
    ExpectDialog("DIALOG_ANSWER", [button = buttons[i]](Modal& m) { m.Click(button); });
  }
  Drill();
  EXPECT_TRUE(seam_.Messages().empty());
  const std::string status = StatusInMemory();
  EXPECT_EQ(
      std::count(status.begin(), status.end(), '1') + std::count(status.begin(), status.end(), '3'),
      1)
      << status;
  EXPECT_GE(
      std::count(status.begin(), status.end(), '2') + std::count(status.begin(), status.end(), '3'),
      1)
      << status;
  EXPECT_EQ(ValueInFile(testing::ReadBytes(file_), "PriorityList"), status);
}

// Next, Show The Question Again and Exit change nothing: the file is not written at all, not
// even to spell its settings the drill's way.
TEST_F(DrillTest, ADrillThatChangesNothingWritesNothing) {
  const std::string before =
      Entries(3) + SettingsLines(Settings{"1", "0", "0", "1", "3", "50", "1", "0000"});
  testing::WriteBytes(file_, before);
  struct stat was {};
  ASSERT_EQ(::stat(file_.c_str(), &was), 0);
  ExpectOpen();
  ExpectQuestionAndAnswer([](Modal& m) { m.Click(105); });
  ExpectQuestionAndAnswer([](Modal& m) { m.Click(win::IDOK); });
  ExpectQuestionAndAnswer([](Modal& m) { m.Click(win::IDCANCEL); });
  Drill();
  EXPECT_TRUE(seam_.Messages().empty());
  EXPECT_EQ(testing::ReadBytes(file_), before);
  struct stat is {};
  ASSERT_EQ(::stat(file_.c_str(), &is), 0);
  EXPECT_EQ(is.st_ino, was.st_ino) << "the file was replaced";
}

// The folder cannot be written from the first answer on: the save before the next question
// fails and says so once; with nothing new it is not tried again, even once the folder can be
// written; the next change is saved with the one before it.
TEST_F(DrillTest, AFailedSaveIsToldOnceAndTriedAgainAtTheNextChange) {
  const std::string before = Entries(5) + SettingsLines(Settings{.priorityList = "000000"});
  testing::WriteBytes(file_, before);
  const auto folderWritable = [this](bool writable) {
    std::filesystem::permissions(
        dir_.Path(), std::filesystem::perms::owner_write,
        writable ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
  };
  ExpectOpen();
  ExpectQuestionAndAnswer([&](Modal& m) {
    folderWritable(false);
    m.Click(106);
  });
  ExpectMessage(kSaveFailedDuringDrill);
  ExpectQuestionAndAnswer([&](Modal& m) {
    folderWritable(true);
    m.Click(win::IDOK);
  });
  ExpectDialog("DIALOG_QUESTION", [&](Modal& m) {
    EXPECT_EQ(testing::ReadBytes(file_), before) << "tried again without a new change";
    m.PressEnter();
  });
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(109); });
  ExpectDialog("DIALOG_QUESTION", [&](Modal& m) {
    EXPECT_EQ(ValueInFile(testing::ReadBytes(file_), "PriorityList"), StatusInMemory());
    m.PressEnter();
  });
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDCANCEL); });
  Drill();
  folderWritable(true);
  EXPECT_EQ(seam_.Messages().size(), 1u);
  const std::string status = StatusInMemory();
  EXPECT_NE(status.find_first_of("13"), std::string::npos) << status;
  EXPECT_NE(status.find_first_of("23"), std::string::npos) << status;
}

// Another program wrote the file a moment ago: the save waits for it to settle, and
// meanwhile the message loop goes on (here: an action queued before the save runs during it)
// with the pointer telling that the program is busy; afterwards the pointer is back.
TEST_F(DrillTest, ASaveThatWaitsForTheFileToSettleKeepsTheLoopRunningAndShowsItIsBusy) {
  const std::string bytes = Entries(3) + SettingsLines(Settings{.priorityList = "0000"});
  testing::WriteBytes(file_, bytes);
  OpenFile().FileUsable = 1;
  LoadPrioritySettings();
  ASSERT_EQ(OpenFile().FileUsable, 1);
  OpenFile().StatusString[1] = '1';
  win::profile_detail::SetWriteSettleTimeForTesting(50'000'000, 5'000'000'000);
  testing::WriteBytes(file_, bytes);  // as an editor saves in place
  bool ran = false, busy = false;
  win::testing::RunInLoop([&] {
    ran = true;
    busy = win::testing::ShowsBusyPointer();
  });
  SaveDrillChanges();
  win::profile_detail::SetWriteSettleTimeForTesting(-1, -1);
  EXPECT_TRUE(ran) << "the message loop stood still while the save waited";
  EXPECT_TRUE(busy);
  EXPECT_FALSE(win::testing::ShowsBusyPointer());
  EXPECT_EQ(ValueInFile(testing::ReadBytes(file_), "PriorityList"), "0100");
  EXPECT_TRUE(seam_.Messages().empty());
}

// Each drill tells its own first failed save: the second drill of the same run of the
// program, whose file's folder also becomes unwritable, says so as the first did.
TEST_F(DrillTest, EveryDrillOfTheRunTellsItsFirstFailedSave) {
  const auto folderWritable = [this](bool writable) {
    std::filesystem::permissions(
        dir_.Path(), std::filesystem::perms::owner_write,
        writable ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
  };
  for (int drill = 1; drill <= 2; ++drill) {
    SCOPED_TRACE(drill);
    testing::WriteBytes(file_, Entries(5) + SettingsLines(Settings{.priorityList = "000000"}));
    ExpectOpen();
    ExpectQuestionAndAnswer([&](Modal& m) {
      folderWritable(false);
      m.Click(106);
    });
    ExpectMessage(kSaveFailedDuringDrill);
    ExpectQuestionAndAnswer([&](Modal& m) {
      folderWritable(true);
      m.Click(win::IDCANCEL);
    });
    Drill();
    EXPECT_EQ(seam_.Messages().size(), static_cast<std::size_t>(drill));
  }
}

// The main window's words for each stage, singular and plural, a file in the root folder, a
// read-only drill, and the examples' folder only where it is known.
TEST(StandingText, EveryStageInItsOwnWords) {
  using Stage = Standing::Stage;
  struct Case {
    const char* name;
    Standing standing;
    std::string examples;
    StandingText text;
  };
  const Case cases[] = {
      {"before any file, examples known",
       {},
       "/usr/share/recallix/examples",
       {"No question file is open.", "",
        "To begin, choose File | Open... and pick a question file (.rcq).\nReady-made ones to "
        "try are in /usr/share/recallix/examples"}},
      {"before any file, examples not known",
       {},
       "",
       {"No question file is open.", "",
        "To begin, choose File | Open... and pick a question file (.rcq)."}},
      {"drilling, one of each",
       {Stage::kDrilling, "/home/a/cards/spanish.rcq", false, {1, 1, 1, 0, {}}, {1, 1, 1}, {}},
       "",
       {"Question file: spanish.rcq", "Folder: /home/a/cards",
        "1 question: 1 enabled, 1 on the priority list, 0 disabled\nThis drill: 1 question "
        "asked, 1 put on the priority list, 1 disabled"}},
      {"drilled read-only, in the root folder",
       {Stage::kDrilled, "/deck.rcq", true, {499, 497, 3, 2, {}}, {12, 0, 2}, {}},
       "",
       {"Question file: deck.rcq", "Folder: /",
        "499 questions: 497 enabled, 3 on the priority list, 2 disabled\nLast drill: 12 "
        "questions asked, 0 put on the priority list, 2 disabled\nChanges made in this drill "
        "are not kept."}},
      {"reviewing, nothing reviewed before, one new question",
       {Stage::kReviewing,
        "/home/a/deck.rcq",
        false,
        {3, 1, 0, 2, ReviewCounts{0, {}, 1, 1}},
        {},
        {1, 0, 1}},
       "",
       {"Question file: deck.rcq", "Folder: /home/a",
        "3 questions: 1 enabled, 0 on the priority list, 2 disabled\nReview: no question "
        "reviewed yet\nNew: 1 question never reviewed, the review takes 1 today\nThis review: "
        "1 question reviewed, 0 again, 1 new"}},
      {"reviewed read-only",
       {Stage::kReviewed,
        "/home/a/deck.rcq",
        true,
        {499, 499, 0, 0, ReviewCounts{0, {}, 20, 480}},
        {},
        {25, 4, 19}},
       "",
       {"Question file: deck.rcq", "Folder: /home/a",
        "499 questions: 499 enabled, 0 on the priority list, 0 disabled\nReview: no question "
        "reviewed yet\nNew: 480 questions never reviewed, the review takes 20 today\nLast "
        "review: 25 questions reviewed, 4 again, 19 new\nGrades given in this review are not "
        "kept."}},
  };
  for (const Case& c : cases) {
    const StandingText text = TextOf(c.standing, c.examples);
    EXPECT_EQ(text.name, c.text.name) << c.name;
    EXPECT_EQ(text.folder, c.text.folder) << c.name;
    EXPECT_EQ(text.body, c.text.body) << c.name;
  }
}

// What the main window is told, from the load to the summary.
TEST_F(DrillTest, TheStandingIsToldAfterTheLoadAfterEachQuestionAndAtTheEnd) {
  testing::WriteBytes(file_, Entries(5) + SettingsLines(Settings{.priorityList = "000200"}));
  ExpectOpen();
  ExpectQuestionAndAnswer([](Modal& m) { m.Click(106); });
  ExpectQuestionAndAnswer([](Modal& m) { m.Click(105); });
  ExpectQuestionAndAnswer([](Modal& m) { m.Click(win::IDCANCEL); });
  std::vector<Standing> told;
  RunQuestionFile(main_, [&](const Standing& s) { told.push_back(s); });
  // After the load, after each of the two passes (the second shows its question twice), and
  // after the save.
  ASSERT_EQ(told.size(), 4u);
  using Stage = Standing::Stage;
  for (std::size_t i = 0; i < told.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(told[i].stage, i + 1 < told.size() ? Stage::kDrilling : Stage::kDrilled);
    EXPECT_EQ(told[i].fileName, file_.string());
    EXPECT_EQ(told[i].deck.questions, 3);
    EXPECT_EQ(told[i].deck.disabled, 1);
    EXPECT_EQ(told[i].deck.enabled, 2);
    EXPECT_EQ(told[i].deck.onList, i == 0 ? 0 : 1);
    // The question shown again counts once.
    EXPECT_EQ(told[i].drill.asked, std::min<int>(static_cast<int>(i), 2));
    EXPECT_EQ(told[i].drill.added, i == 0 ? 0 : 1);
    EXPECT_EQ(told[i].drill.disabled, 0);
  }
}

// The review's line: due today with the next due time in local time (summer time too), a
// question overdue since yesterday, and a file never reviewed.
TEST(StandingText, TheReviewsLineInLocalTime) {
  struct Case {
    const char* zone;
    ReviewCounts review;
    const char* line;
  };
  const std::int64_t t = *review::ParseTime("2026-03-02T09:40:00Z");
  const std::int64_t summer = *review::ParseTime("2026-07-01T22:05:00Z");
  const Case cases[] = {
      {"UTC0", {12, t}, "Review: 12 due today, next due 2026-03-02 09:40"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", {1, summer}, "Review: 1 due today, next due 2026-07-02 00:05"},
      {"UTC0", {0, t + 2 * 86400}, "Review: 0 due today, next due 2026-03-04 09:40"},
      {"UTC0", {3, t - 86400}, "Review: 3 due today, next due 2026-03-01 09:40"},
      {"UTC0", {0, std::nullopt}, "Review: no question reviewed yet"},
  };
  for (const Case& c : cases) {
    const LocalZone zone(c.zone);
    const Standing standing{
        Standing::Stage::kDrilling, "/home/a/deck.rcq", false, {3, 3, 0, 0, c.review}, {}, {}};
    EXPECT_EQ(TextOf(standing, "").body,
              std::string("3 questions: 3 enabled, 0 on the priority list, 0 disabled\n") + c.line +
                  "\nNew: 0 questions never reviewed, the review takes 0 today\nThis drill: 0 "
                  "questions asked, 0 put on the priority list, 0 disabled")
        << c.line;
  }
}

// The main window shows the review's outlook of the file drilled: read at the load (a clock
// moved on during the drill leaves it as it was), read again at the end and after a review.
TEST_F(DrillTest, TheMainWindowShowsTheReviewsOutlookReadAtTheLoadAndTheEnd) {
  const LocalZone zone("UTC0");
  constexpr std::int64_t kDay = 86400;
  const std::int64_t t = *review::ParseTime("2026-03-02T09:40:00Z");
  std::int64_t now = t;
  struct ClockGuard {
    ~ClockGuard() { review::SetClock({}); }
  } clockGuard;
  review::SetClock([&now] { return now; });
  auto state = [](int n, std::int64_t due) {
    review::MemoryState m;
    m.state = review::CardState::kReview;
    m.due = due;
    m.stability = 1;
    m.difficulty = 5;
    m.reviews = 1;
    m.lastReview = due - kDay;
    const std::string q = "Question " + std::to_string(n), a = "Answer " + std::to_string(n);
    return std::to_string(n) + "=" + review::FormatStateLine({m, review::QuestionDigest(q, a)}) +
           "\n";
  };
  const std::string deck = Entries(5) + SettingsLines(Settings{.priorityList = "000000"});
  testing::WriteBytes(file_,
                      deck + "[RECALLIX REVIEW]\n" + state(1, t - 3600) + state(3, t + 3 * kDay));
  MainWindow window(nullptr, "Recallix Main Window");
  ASSERT_TRUE(window.Create());
  window.Show(win::SW_SHOWNORMAL);
  auto counts = [&window] {
    char text[1024];
    win::GetWindowText(win::GetDlgItem(window.HWindow, ID_STANDINGCOUNTS), text, sizeof text);
    return std::string(text);
  };
  const std::string atLoad = "Review: 1 due today, next due 2026-03-02 08:40\n";
  ExpectOpen();
  ExpectQuestionAndAnswer([&](Modal& m) {
    EXPECT_NE(counts().find(atLoad), std::string::npos) << counts();
    now = t + 4 * kDay;
    m.PressEnter();
  });
  ExpectQuestionAndAnswer([&](Modal& m) {
    EXPECT_NE(counts().find(atLoad), std::string::npos) << counts();
    m.Click(win::IDCANCEL);
  });
  MainWindow::DrillQuestionFile(window);
  EXPECT_EQ(counts(),
            "3 questions: 3 enabled, 0 on the priority list, 0 disabled\nReview: 2 due today, "
            "next due 2026-03-02 08:40\nNew: 1 question never reviewed, the review takes 1 "
            "today\nLast drill: 2 questions asked, 0 put on the priority list, 0 disabled");
  // A review of another program's that puts both questions off by ten days, and File | Review
  // that ran none.
  window.SetReviewCommand([&](MainWindow&, const StandingReport&) {
    testing::WriteBytes(file_, deck + "[RECALLIX REVIEW]\nNewPerDay=5\n" + state(1, t + 10 * kDay) +
                                   state(3, t + 14 * kDay));
  });
  // The file drilled is the deck File | Review reviews; a review of another deck makes that
  // one the deck in view, also once the main window shows the drilled file's outlook again.
  EXPECT_EQ(review::DeckInView(), file_);
  window.RunReview();
  EXPECT_NE(counts().find("\nReview: 0 due today, next due 2026-03-12 09:40\nNew: 1 question "
                          "never reviewed, the review takes 1 today\nLast drill: 2"),
            std::string::npos)
      << counts();
  window.SetReviewAnotherCommand(
      [](MainWindow&, const StandingReport&) { review::SetDeckInView("/elsewhere/other.rcq"); });
  window.ReviewAnotherDeck();
  EXPECT_EQ(review::DeckInView(), "/elsewhere/other.rcq");
  review::SetDeckInView({});
}

// Another program disables question 7 while the first question is up (and puts it on the
// list: a question disabled and on the list counts as both): the main window's counts show the
// file as the drill leaves it, not the status string the drill holds.
TEST_F(DrillTest, TheMainWindowCountsTheFileAsAnotherProgramChangedIt) {
  const std::string deck = Entries(7) + SettingsLines(Settings{.priorityList = "00000000"});
  testing::WriteBytes(file_, deck);
  MainWindow window(nullptr, "Recallix Main Window");
  ASSERT_TRUE(window.Create());
  ExpectOpen();
  ExpectDialog("DIALOG_QUESTION", [&](Modal& m) {
    std::string changed = deck;
    changed.replace(changed.find("PriorityList=00000000"), 21, "PriorityList=00000003");
    testing::WriteBytes(file_, changed);
    m.PressEnter();
  });
  ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.PressEscape(); });
  MainWindow::DrillQuestionFile(window);
  char text[1024];
  win::GetWindowText(win::GetDlgItem(window.HWindow, ID_STANDINGCOUNTS), text, sizeof text);
  EXPECT_EQ(std::string(text).substr(0, std::string(text).find('\n')),
            "4 questions: 3 enabled, 1 on the priority list, 1 disabled");
}

// A file that fails loading leaves the main window telling how to begin.
TEST_F(DrillTest, ARefusedFileIsToldAsNoFile) {
  testing::WriteBytes(
      file_, Entries(3) + SettingsLines(Settings{.frequency = "  0", .priorityList = "0000"}));
  ExpectOpen();
  // The frequency's error and the refusal.
  for (int i = 0; i < 2; ++i) seam_.ExpectMessage();
  std::vector<Standing> told;
  RunQuestionFile(main_, [&](const Standing& s) { told.push_back(s); });
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].stage, Standing::Stage::kNoFile);
}

class OptionsTest : public DrillTest {
 protected:
  // Opens the file and presses "Priority List Options..." on the first question; `queue`
  // queues what the options dialog brings up. The answer that follows leaves the file.
  void DrillWithOptions(const std::function<void()>& queue) {
    ExpectOpen();
    ExpectDialog("DIALOG_QUESTION", [](Modal& m) {
      const std::string question = m.ControlText(20);
      EXPECT_EQ(question.rfind("Question ", 0), 0u) << question;
      m.Click(21);
      // Still open, on the same question, with the focus on "Display The Answer".
      ASSERT_TRUE(m.IsOpen());
      EXPECT_EQ(m.ControlText(20), question);
      EXPECT_EQ(m.FocusedId(), win::IDOK);
      m.PressEnter();
    });
    queue();
    ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDCANCEL); });
    Drill();
  }
};

// Every button of the drill dialogs, the options dialog and the messages has an Alt+letter
// access key of its own in its dialog, marked in its label while its words stay as they are,
// and the key presses it. The options dialog shows where the focus is from the start.
TEST_F(OptionsTest, EveryButtonHasAnAccessKeyOfItsOwnThatPressesIt) {
  testing::WriteBytes(file_, Entries(3) + SettingsLines(Settings{.priorityList = "0000"}));
  // The labels as shown, '&' before the key: short labels chose first.
  const std::map<int, std::string> question = {{1, "&Display The Answer"},
                                               {21, "&Priority List Options..."}};
  const std::map<int, std::string> answer = {{1, "&Next Question"},
                                             {105, "&Show The Question Again"},
                                             {106, "&Add Question To Priority List"},
                                             {109, "&Disable This Question"},
                                             {2, "&Exit This Question File"}};
  const std::map<int, std::string> options = {{120, "&Ask All Questions Equally Often"},
                                              {121, "&Priority Questions From List"},
                                              {122, "Priority &Questions From Range Below"},
                                              {126, "Clear All Questions &From Priority List"},
                                              {127, "&Re-enable All Questions In This File"},
                                              {1, "&OK"},
                                              {2, "&Cancel"}};
  auto expectKeys = [](Modal& m, const std::map<int, std::string>& labels) {
    std::string keys;
    for (const auto& [id, marked] : labels) {
      EXPECT_EQ(m.MarkedLabel(id), marked) << id;
      std::string words = marked;
      const std::size_t at = words.find('&');
      ASSERT_NE(at, std::string::npos) << marked;
      words.erase(at, 1);
      EXPECT_EQ(m.ControlText(id), words);
      const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(words[at])));
      EXPECT_EQ(keys.find(key), std::string::npos) << "two buttons on Alt+" << key;
      keys += key;
    }
  };
  ExpectOpen();
  ExpectDialog("DIALOG_QUESTION", [&](Modal& m) {
    expectKeys(m, question);
    // The question is text, never a label with a key: "Question 1" or "Question 3" whole.
    EXPECT_EQ(m.ControlText(20).rfind("Question ", 0), 0u);
    EXPECT_EQ(m.DisplayedText(20), m.ControlText(20));
    m.PressAccessKey('p');
    ASSERT_TRUE(m.IsOpen());
    m.PressAccessKey('d');
  });
  ExpectDialog("DIALOG_SETUPPRIORITY", [&](Modal& m) {
    expectKeys(m, options);
    EXPECT_EQ(m.FocusedId(), 120);
    EXPECT_TRUE(m.FocusShown());
    // A radio button's key chooses its mode.
    m.PressAccessKey('p');
    EXPECT_TRUE(m.IsChecked(121));
    EXPECT_EQ(m.FocusedId(), 121);
    m.PressAccessKey('c');
  });
  seam_.Expect([](Modal& m) {
    EXPECT_EQ(m.Caption(), kSettingsRetained.caption);
    EXPECT_EQ(m.MarkedLabel(win::IDOK), "&OK");
    EXPECT_EQ(m.ControlText(win::IDOK), "OK");
    m.PressAccessKey('o');
  });
  ExpectDialog("DIALOG_ANSWER", [&](Modal& m) {
    expectKeys(m, answer);
    m.PressAccessKey('e');
  });
  Drill();
  EXPECT_EQ(seam_.Messages().size(), 1u);
  EXPECT_EQ(testing::ReadBytes(file_),
            Entries(3) + SettingsLines(Settings{.priorityList = "0000"}));
}

TEST_F(OptionsTest, InvalidInputIsReportedAndTheDialogReopensWithTheSettingsInForce) {
  struct Case {
    const char* name;
    const char* priorityList;
    std::function<void(Modal&)> enter;
    std::vector<const win::Message*> messages;  // up to the reopening
    const char* priorityListAfter;
  };
  const Case cases[] = {
      {"letters in From Question",
       "0000",
       [](Modal& m) {
         m.Click(122);
         m.Type(123, "abc");
       },
       {&kLowRangeError},
       "0000"},
      // Question 3 is enabled off the list, so only the emptied list stands in the way.
      {"list mode with the list just cleared",
       "0100",
       [](Modal& m) {
         m.Click(121);
         m.Type(125, "20");
         m.Click(126);
       },
       {&kListCleared, &kEmptyPriorityList},
       "0000"},
  };
  for (const Case& c : cases) {
    NewCase();
    Settings s;
    s.priorityList = c.priorityList;
    testing::WriteBytes(file_, Entries(3) + SettingsLines(s));
    // The settings in force: the equal mode with the range 1 to 3 and the frequency 50.
    auto expectInForce = [](Modal& m) {
      EXPECT_EQ(m.Caption(), "Priority List Options");
      EXPECT_TRUE(m.IsChecked(120));
      EXPECT_FALSE(m.IsChecked(121));
      EXPECT_FALSE(m.IsChecked(122));
      EXPECT_EQ(m.ControlText(123), "1");
      EXPECT_EQ(m.ControlText(124), "3");
      EXPECT_EQ(m.ControlText(125), "50");
    };
    DrillWithOptions([&] {
      ExpectDialog("DIALOG_SETUPPRIORITY", [&](Modal& m) {
        expectInForce(m);
        c.enter(m);
        m.Click(win::IDOK);
      });
      for (const win::Message* message : c.messages) ExpectMessage(*message);
      // Not the rejected entries: the mode and the numbers as they were first shown.
      ExpectDialog("DIALOG_SETUPPRIORITY", [&](Modal& m) {
        expectInForce(m);
        m.Click(win::IDCANCEL);
      });
      ExpectMessage(kSettingsRetained);
    });
    s.priorityList = c.priorityListAfter;
    EXPECT_EQ(testing::ReadBytes(file_), Entries(3) + SettingsLines(s)) << c.name;
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << c.name << ": " << failure;
  }
  seam_.Clear();
}

TEST_F(OptionsTest, AcceptedValuesInEveryWrittenFormBecomeTheSettingsSaved) {
  struct Case {
    int field;  // where the form of 5 is typed: "From Question" or "To Question"
    const char* form;
  };
  std::vector<Case> cases;
  for (int field : {123, 124}) {
    for (const char* form : {"5", " 5", "+5", "005", "$5"}) cases.push_back({field, form});
  }
  for (const Case& c : cases) {
    NewCase();
    Settings s;
    s.priorityList = "00000000";
    testing::WriteBytes(file_, Entries(7) + SettingsLines(s));
    // The range 5 to 7, or 3 to 5, with the 5 in the form of the case.
    const bool low = c.field == 123;
    DrillWithOptions([&] {
      ExpectDialog("DIALOG_SETUPPRIORITY", [&](Modal& m) {
        m.Click(122);
        // Three characters fit in either range field, two in the frequency.
        for (int id : {123, 124}) {
          m.Type(id, "1234");
          EXPECT_EQ(m.ControlText(id), "123") << id;
        }
        m.Type(125, "123");
        EXPECT_EQ(m.ControlText(125), "12");
        m.Type(123, low ? c.form : "3");
        m.Type(124, low ? "7" : c.form);
        m.Click(win::IDOK);
      });
    });
    Settings saved = s;
    saved.noPriority = "  0";
    saved.useRange = "  1";
    saved.lowRange = low ? "  5" : "  3";
    saved.highRange = low ? "  7" : "  5";
    saved.frequency = " 12";
    EXPECT_EQ(testing::ReadBytes(file_), Entries(7) + SettingsLines(saved))
        << c.field << " '" << c.form << "'";
    for (const std::string& failure : seam_.Failures()) {
      ADD_FAILURE() << c.field << " '" << c.form << "': " << failure;
    }
  }
  seam_.Clear();
}

TEST_F(OptionsTest, ValuesWithSomethingAfterTheDigitsAreRefused) {
  for (const char* form : {"5 ", "5a"}) {
    NewCase();
    testing::WriteBytes(file_, Entries(7) + SettingsLines(Settings{.priorityList = "00000000"}));
    DrillWithOptions([this, form] {
      ExpectDialog("DIALOG_SETUPPRIORITY", [form](Modal& m) {
        m.Type(124, form);
        m.Click(win::IDOK);
      });
      ExpectMessage(kHighRangeError);
      ExpectDialog("DIALOG_SETUPPRIORITY", [](Modal& m) { m.PressEscape(); });
      ExpectMessage(kSettingsRetained);
    });
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << form << ": " << failure;
  }
  seam_.Clear();
}

TEST_F(OptionsTest, ClearingTheListWritesItAtOnceAndCancelKeepsTheListMode) {
  // List mode; once the list is cleared and the dialog cancelled, no question is on the list,
  // and the drill must still go on with the questions off it.
  Settings s{"  0", "  1", "  0", "  1", "  3", " 99", "  1", "01231001"};
  testing::WriteBytes(file_, Entries(7) + SettingsLines(s));
  Settings cleared = s;
  // Entries 1 to 7, MaximumQuestion included: "1" -> "0", "3" -> "2".
  cleared.priorityList = "00220000";
  ExpectOpen();
  ExpectDialog("DIALOG_QUESTION", [](Modal& m) {
    m.Click(21);
    m.PressEnter();
  });
  ExpectDialog("DIALOG_SETUPPRIORITY", [](Modal& m) {
    EXPECT_TRUE(m.IsChecked(121));
    m.Click(126);
    m.Click(win::IDCANCEL);
  });
  ExpectMessageOnFile(kListCleared, Entries(7) + SettingsLines(cleared));
  ExpectMessage(kSettingsRetained);
  for (int i = 0; i < 3; ++i) {
    ExpectDialog("DIALOG_ANSWER", [i](Modal& m) { m.Click(i < 2 ? win::IDOK : win::IDCANCEL); });
    if (i < 2) {
      ExpectDialog("DIALOG_QUESTION", [](Modal& m) {
        const int q = NumberShown(m.ControlText(20));
        EXPECT_TRUE(q == 1 || q == 5 || q == 7) << q;  // the enabled ones
        m.PressEnter();
      });
    }
  }
  Drill();
  EXPECT_EQ(testing::ReadBytes(file_), Entries(7) + SettingsLines(cleared));
}

TEST_F(OptionsTest, ReenablingWritesTheListAtOnceAndAnEditorsListMeanwhileIsKept) {
  // Questions 1 and 5 disabled, 5 on the list; position 6 lies past MaximumQuestion.
  Settings s;
  s.priorityList = "0201032";
  testing::WriteBytes(file_, Entries(5) + SettingsLines(s));
  Settings reenabled = s;
  // "2" -> "0", "3" -> "1", up to MaximumQuestion and no further.
  reenabled.priorityList = "0001012";
  const std::string written = Entries(5) + SettingsLines(reenabled);
  Settings edited = s;
  edited.priorityList = "0333333";
  const std::string editedBytes = Entries(5) + SettingsLines(edited);
  DrillWithOptions([&] {
    ExpectDialog("DIALOG_SETUPPRIORITY", [&](Modal& m) {
      m.Click(127);
      // An editor writes another list; nothing is disabled in the drill now, so a second
      // re-enable changes nothing of the drill's and the editor's list stays.
      testing::WriteBytes(file_, editedBytes);
      m.Click(127);
      m.Click(win::IDOK);
    });
    ExpectMessageOnFile(kQuestionsReenabled, written);
    ExpectMessageOnFile(kQuestionsReenabled, editedBytes);
  });
  EXPECT_EQ(testing::ReadBytes(file_), editedBytes);
}

}  // namespace
}  // namespace recallix

namespace recallix {
namespace {

TEST_F(DrillTest, EveryControlOfTheDrillDialogsHasAnAccessibleName) {
  auto expectNamed = [](Modal& m) {
    const std::vector<std::string> names = m.AccessibleNames();
    EXPECT_FALSE(names.empty());
    for (std::size_t i = 0; i < names.size(); ++i) {
      EXPECT_FALSE(names[i].empty()) << m.TemplateName() << " control " << i;
    }
  };
  std::strcpy(OpenFile().QuestionText, "Question");
  std::strcpy(OpenFile().AnswerText, "Answer");
  OpenFile().MaximumQuestion = 3;
  seam_.Expect([&](Modal& m) {
    expectNamed(m);
    m.Click(21);
    m.PressEnter();
  });
  seam_.Expect([&](Modal& m) {
    expectNamed(m);
    const std::vector<std::string> names = m.AccessibleNames();
    ASSERT_EQ(names.size(), 18u);
    // The three edits, named after their group box and the label on their line.
    EXPECT_EQ(names[3], "Range From Question");
    EXPECT_EQ(names[4], "Range To Question");
    EXPECT_EQ(names[5], "Frequency % Of The Time");
    m.PressEscape();
  });
  ExpectMessage(kSettingsRetained);
  ShowQuestion(OpenFile().QuestionText, &main_);
  seam_.Expect([&](Modal& m) {
    expectNamed(m);
    m.PressEscape();
  });
  ShowAnswer(OpenFile().AnswerText, &main_);
}

}  // namespace
}  // namespace recallix

namespace recallix {
namespace {

// The drill's texts are drawn in the desktop's own colours, so every theme stays readable.
TEST_F(DrillTest, TextsFollowTheDesktopColourScheme) {
  const win::testing::ColourScheme schemes[] = {
      {0xF0F0F0, 0x101010},  // light
      {0x202020, 0xE8E8E8},  // dark
      {0x000000, 0xFFFF00},  // high contrast
  };
  std::strcpy(OpenFile().QuestionText, "MMMM WWWW");
  for (const auto& scheme : schemes) {
    win::testing::UseColourScheme(scheme);
    seam_.Expect([&](Modal& m) {
      win::HWND text = win::GetDlgItem(m.Handle(), 20);
      EXPECT_GT(win::testing::CountPixels(text, scheme.text), 5) << std::hex << scheme.text;
      EXPECT_GT(win::testing::CountPixels(m.Handle(), scheme.window), 1000)
          << std::hex << scheme.window;
      m.PressEscape();
    });
    ShowQuestion(OpenFile().QuestionText, &main_);
  }
  win::testing::ResetColourScheme();
}

}  // namespace
}  // namespace recallix
