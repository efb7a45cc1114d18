// Every dialog and message of the program, with the largest texts a question file can hold,
// on the screen it runs on: no text is ever cut by its control or by its window. The test
// runs at 96, 120 and 144 dpi and at scale 2 (the density comes from the environment, set per
// run in tests/CMakeLists.txt), with the display's own base units and with 8 and 16.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "drill/drilldialogs.h"
#include "drill/drillmessages.h"
#include "drill_fixture.h"
#include "options/optionsmessages.h"
#include "platform/windows/owl.h"
#include "platform/windows/testseam.h"
#include "platform/windows/user.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "review/reviewdialogs.h"
#include "review/reviewloop.h"
#include "review/reviewmessages.h"
#include "review/schedule.h"

namespace recallix {
namespace {

using win::testing::Modal;

// `word` and a blank, again and again, cut as an entry is cut: at 1023 bytes, an incomplete
// last character dropped when the cut falls inside one.
std::string Entry(const std::string& word) {
  std::string text;
  while (text.size() < kEntryTextSize - 1) text += word + " ";
  text.resize(kEntryTextSize - 1);
  return text;
}

struct Text {
  const char* name;
  std::string bytes;
};

const std::vector<Text>& LargestTexts() {
  static const std::vector<Text> texts = {
      {"capitals", Entry("WMWMWMWMWMW")},
      {"German compounds", Entry("Donaudampfschifffahrtsgesellschaftskapit\xc3\xa4nsm\xc3\xbctze")},
      {"one word", std::string(kEntryTextSize - 1, 'W')},
      {"short capitals", "WWWWWWWWWW MMMMMMMMMM WWWWWWWWWW"},
      // Right to left: laid out and aligned to the right, sized as any other text.
      {"Hebrew",
       Entry("\u05de\u05d4\u05d9 \u05d1\u05d9\u05e8\u05ea \u05d9\u05e9\u05e8\u05d0\u05dc?")},
      {"Arabic and English",
       Entry("\u0645\u0627 \u0647\u064a \u0639\u0627\u0635\u0645\u0629 Egypt\u061f")},
  };
  return texts;
}

std::string Density() {
  const char* dpi = std::getenv("QT_FONT_DPI");
  const char* scale = std::getenv("QT_SCALE_FACTOR");
  return std::string(dpi ? dpi : "96") + " dpi, scale " + (scale ? scale : "1");
}

class ClippingTest : public testing::DrillFixture {
 protected:
  void SetUp() override {
    DrillFixture::SetUp();
    main_.Show(win::SW_SHOWNORMAL);
    OpenFileState& file = OpenFile();
    std::strcpy(file.QuestionFileName,
                "/home/somebody/Documents/school/languages/spanish/vocabulary/unit-12.rcq");
    file.MaximumQuestion = 997;
    // The widest numbers the options dialog's fields hold.
    file.CommittedSettings = {0, 0, 1, 888, 889, 88, 1};
  }

  // Acts on the modal as `act` does, after checking that its every text shows whole.
  std::function<void(Modal&)> Checked(const std::string& what, std::function<void(Modal&)> act) {
    return [what, act](Modal& m) {
      for (const std::string& cut : m.CutTexts()) {
        ADD_FAILURE() << what << " at " << Density() << ": " << cut;
      }
      act(m);
    };
  }

  // Runs `show` with the display's own base units and with 8 and 16.
  template <typename Show>
  void AtEveryBaseUnit(Show show) {
    for (bool fixed : {false, true}) {
      win::SetDialogBaseUnits(fixed ? 8 : 0, fixed ? 16 : 0);
      show(fixed ? std::string(", base units 8/16") : std::string(", own base units"));
    }
  }
};

TEST_F(ClippingTest, TheQuestionTheOptionsAndTheAnswer) {
  AtEveryBaseUnit([&](const std::string& units) {
    for (const Text& t : LargestTexts()) {
      std::memset(OpenFile().QuestionText, 0, kEntryTextSize);
      std::memcpy(OpenFile().QuestionText, t.bytes.data(), t.bytes.size());
      std::memcpy(OpenFile().AnswerText, OpenFile().QuestionText, kEntryTextSize);
      const std::string what = std::string(t.name) + units;
      seam_.Expect(Checked("question, " + what, [](Modal& m) {
        m.Click(21);
        m.PressEscape();
      }));
      seam_.Expect(Checked("options, " + what, [](Modal& m) { m.PressEscape(); }));
      seam_.Expect(Checked("message, " + what, [](Modal& m) { m.Click(win::IDOK); }));
      ShowQuestion(OpenFile().QuestionText, &main_);
      seam_.Expect(Checked("answer, " + what, [](Modal& m) { m.PressEscape(); }));
      ShowAnswer(OpenFile().AnswerText, &main_);
    }
  });
}

// The review's dialogs, with the widest labels the grade buttons get.
TEST_F(ClippingTest, TheReviewsQuestionAndAnswer) {
  constexpr review::UnixTime kDay = 86400;
  const std::array<review::UnixTime, 4> intervals = {59 * 60, 5400, 364 * kDay, 548 * kDay};
  AtEveryBaseUnit([&](const std::string& units) {
    for (const Text& t : LargestTexts()) {
      const std::string what = std::string(t.name) + units;
      seam_.Expect(Checked("review question, " + what, [](Modal& m) { m.PressEscape(); }));
      review::ShowReviewQuestion(t.bytes.c_str(), &main_);
      seam_.Expect(Checked("review answer, " + what, [](Modal& m) { m.PressEscape(); }));
      review::ShowReviewAnswer(t.bytes.c_str(), intervals, &main_);
    }
  });
}

TEST_F(ClippingTest, TheAboutBox) {
  AtEveryBaseUnit([&](const std::string& units) {
    seam_.Expect(Checked("About" + units, [](Modal& m) { m.Click(win::IDOK); }));
    app_.ExecDialog(new win::TDialog(&main_, "DIALOG_ABOUT"));
  });
}

// The main window at its 540 x 240 tells each stage whole, below its menu, with the widest
// counts a file can have and a long name (its folder may be elided, its name not).
TEST_F(ClippingTest, TheMainWindowsText) {
  MainWindow window(nullptr, "Recallix Main Window");
  ASSERT_TRUE(window.Create());
  window.Show(win::SW_SHOWNORMAL);
  win::RECT frame;
  win::GetWindowRect(window.HWindow, &frame);
  ASSERT_EQ(frame.right - frame.left, 540);
  ASSERT_EQ(frame.bottom - frame.top, 240);
  Standing standing;
  standing.fileName = OpenFile().QuestionFileName;
  standing.fileName.replace(standing.fileName.rfind('/') + 1, std::string::npos,
                            "spanish-vocabulary-unit-12-travel-and-holidays-WMWMW.rcq");
  standing.readOnly = true;
  // The widest review line: every question due, a due time of two-digit month, day and hour.
  standing.deck = {499, 499, 499, 499,
                   ReviewCounts{499, *review::ParseTime("2026-12-28T22:58:00Z")}};
  standing.drill = {99999, 9999, 9999};
  using Stage = Standing::Stage;
  for (Stage stage : {Stage::kNoFile, Stage::kDrilling, Stage::kDrilled}) {
    standing.stage = stage;
    window.ShowStanding(standing);
    win::testing::ProcessPendingEvents();
    for (const std::string& cut : win::testing::CutTexts(window.HWindow)) {
      ADD_FAILURE() << "main window, stage " << static_cast<int>(stage) << " at " << Density()
                    << ": " << cut;
    }
  }
}

TEST_F(ClippingTest, EveryMessage) {
  const win::Message* messages[] = {
      &kMissingAnswer,
      &kDisableRefused,
      &kNoQuestions,
      &kSettingsRetained,
      &kListCleared,
      &kQuestionsReenabled,
      &kMaximumQuestionError,
      &kMaximumQuestionTooLarge,
      &kLastQuestionAddedError,
      &kLowRangeError,
      &kHighRangeError,
      &kFrequencyError,
      &kRangeOrderError,
      &kRangeAboveMaximumError,
      &kNoEnabledQuestions,
      &kEmptyPriorityList,
      &kFullPriorityList,
      &kRangeIsWholeList,
      &kEmptyRange,
      &kNothingOutsideRange,
      &kStatusStringReset,
      &kFileInitialization,
      &kInitializationDataError,
      &kCannotWriteFile,
      &kCannotSaveSettings,
      &kQuestionFileGone,
      &kFileTooLarge,
      &kCannotReadFile,
      &kUtf16File,
      &kUtf32File,
      &kFileInUse,
      &kFileReadOnly,
      &kListClearedNotKept,
      &kListClearedNotWritten,
      &kMergeChangesNotKept,
      &kMergeSettingsNotKept,
      &kNotARegularFile,
      &kQuestionFileReplaced,
      &kQuestionsReenabledNotKept,
      &kQuestionsReenabledNotWritten,
      &kSaveAccessNotKept,
      &kSaveBusy,
      &kSaveDiskRefused,
      &kSaveFolderReadOnly,
      &kSavePath,
      &kSaveReplacedMeanwhile,
      &kSaveTooLarge,
      &kStatusStringResetNotKept,
      &kStatusStringResetNotWritten,
      &review::kReviewReadOnly,
      &review::kReviewFileGone,
      &review::kReviewNotSaved,
      &review::kReviewNotSavedTooLarge,
      &review::kReviewNotSavedReplaced,
      &review::kReviewNotSavedGone,
  };
  // The longest summary a review gives.
  const std::string summary = review::SummaryText({9999, 9999, 9999}, review::UnixTime{0});
  seam_.Expect(Checked("review summary", [](Modal& m) { m.Click(win::IDOK); }));
  win::MessageBox(main_.HWindow, summary.c_str(), review::kReviewSummaryCaption,
                  win::MB_ICONINFORMATION);
  for (const win::Message* message : messages) {
    seam_.Expect(Checked(message->caption, [](Modal& m) { m.Click(win::IDOK); }));
    win::MessageBox(main_.HWindow, *message);
  }
  seam_.Expect(Checked("the error box", [](Modal& m) { m.Click(win::IDYES); }));
  app_.Error(win::EM_INVALIDWINDOW);
}

}  // namespace
}  // namespace recallix
