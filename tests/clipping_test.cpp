// Every dialog and message of the program, with the largest texts a question file can hold,
// on the screen it runs on: no text is ever cut by its control or by its window. The test
// runs at 96, 120 and 144 dpi and at scale 2 (the density comes from the environment, set per
// run in tests/CMakeLists.txt), with the display's own base units and with 8 and 16.
// Measured with the tests' own font, DejaVu, it compares each text's laid-out size with its
// control. With RECALLIX_INK_CHECK set it judges the pixels drawn instead, whatever the font
// (tests/CMakeLists.txt runs it so with the desktops' default fonts): no text is cut by its
// control or by a button's frame, no control with a text leaves its window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>
#include <algorithm>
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
#include "platform/windows/qtbridge.h"
#include "platform/windows/statictext.h"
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

bool InkCheck() { return std::getenv("RECALLIX_INK_CHECK") != nullptr; }

// The ink of a text drawn in pure red: the red above the other two channels, summed over the
// pixels of `area` (device pixels; the whole image when empty).
double Ink(const QImage& image, QRect area = {}) {
  if (area.isEmpty()) area = image.rect();
  area &= image.rect();
  double ink = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      ink += std::max(0, qRed(p) - std::max(qGreen(p), qBlue(p)));
    }
  }
  return ink;
}

// The control drawn with its text in pure red, at its size or grown by `grow`.
QImage Drawn(QWidget* control, QSize grow = QSize(0, 0)) {
  const QSize size = control->size();
  control->resize(size + grow);
  QImage image = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
  control->resize(size);
  return image;
}

// What of `control`'s text the pixels show cut: drawn again with room to spare on the sides
// its text runs to, a whole text leaves exactly as much ink (a text that wraps gets room
// below only, so its lines stay as they are; any other grows by even amounts, so a centred
// text moves by whole pixels). A text past a button's frame counts so too: Qt cuts a button's
// label at its contents.
// The text a control shows, empty for one that shows none.
QString TextShown(QWidget* control) {
  if (auto* text = dynamic_cast<win::StaticText*>(control)) return text->Text();
  if (auto* button = qobject_cast<QAbstractButton*>(control)) return button->text();
  if (auto* box = qobject_cast<QGroupBox*>(control)) return box->title();
  if (auto* label = qobject_cast<QLabel*>(control); label && label->pixmap().isNull()) {
    return label->text();
  }
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->text();
  return {};
}

std::vector<std::string> CutInk(QWidget* control) {
  const auto* text = dynamic_cast<win::StaticText*>(control);
  const auto* label = qobject_cast<QLabel*>(control);
  const QString shown = TextShown(control);
  if (shown.trimmed().isEmpty()) return {};
  // An elided text is shortened on purpose. A scrolling one shows all of itself as it
  // scrolls, which a window may ask of it only when it has grown to the screen's height.
  if (text != nullptr && text->Elided()) return {};
  if (text != nullptr && text->Scrolls()) {
    QWidget* window = control->window();
    if (window->frameGeometry().height() >= window->screen()->availableGeometry().height()) {
      return {};
    }
    return {"static text \"" + shown.left(40).toStdString() +
            "\" scrolls in a window smaller than the screen"};
  }
  const QPalette saved = control->palette();
  QPalette red = saved;
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text,
                                   QPalette::HighlightedText}) {
    red.setColor(role, Qt::red);
  }
  red.setColor(QPalette::Highlight, saved.color(QPalette::Base));
  control->setPalette(red);
  const bool wraps = text != nullptr || (label != nullptr && label->wordWrap());
  const int w = control->width(), h = control->height();
  const QSize grow = wraps ? QSize(0, 4 * std::max(h, 50))
                           : QSize(4 * (w / 2 + 40), 4 * (h / 2 + 10));
  const QImage drawn = Drawn(control);
  const double ink = Ink(drawn), roomy = Ink(Drawn(control, grow));
  control->setPalette(saved);
  const std::string kind =
      text != nullptr ? std::string("static text") : control->metaObject()->className();
  const std::string name =
      kind + " \"" + shown.left(40).toStdString() + (shown.size() > 40 ? "...\"" : "\"");
  std::vector<std::string> cut;
  // A little slack: the grown control's own anti-aliasing at a fractional scale.
  if (roomy > ink * 1.005 + 255) {
    cut.push_back(name + " is cut by its control (" +
                  std::to_string(static_cast<int>(100 * ink / roomy)) + " % of its ink shows)");
  }
  return cut;
}

// Every text of `window` whose pixels show it cut, or that stands outside the window.
std::vector<std::string> CutInkOf(QWidget* window) {
  std::vector<std::string> cut;
  if (window == nullptr) return {"no window"};
  for (QWidget* control : window->findChildren<QWidget*>()) {
    if (!control->isVisibleTo(window)) continue;
    for (std::string& c : CutInk(control)) cut.push_back(std::move(c));
    const QRect box(control->mapTo(window, QPoint(0, 0)), control->size());
    if (!TextShown(control).trimmed().isEmpty() && !window->rect().contains(box)) {
      cut.push_back(std::string(control->metaObject()->className()) + " \"" +
                    TextShown(control).left(40).toStdString() + "\" is cut by the window");
    }
  }
  return cut;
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
      for (const std::string& cut : InkCheck() ? CutInkOf(win::WidgetOf(m.Handle())) : m.CutTexts()) {
        ADD_FAILURE() << what << " at " << Density() << ": " << cut;
      }
      act(m);
    };
  }

  // Runs `show` with the display's own base units and with 8 and 16. The check by ink runs
  // with the display's own only: a user's font always comes with its own units, and the
  // fixed ones made for DejaVu give a taller font's one-line texts too little height.
  template <typename Show>
  void AtEveryBaseUnit(Show show) {
    for (bool fixed : {false, true}) {
      if (fixed && InkCheck()) continue;
      win::SetDialogBaseUnits(fixed ? 8 : 0, fixed ? 16 : 0);
      show(fixed ? std::string(", base units 8/16") : std::string(", own base units"));
    }
  }
};

// The check by ink itself: it sees a text cut at the bottom, at the side, past a button's
// frame and by its window, and passes a whole one, whatever the font.
TEST(InkCheckTest, SeesEveryWayATextIsCut) {
  QWidget window;
  window.resize(320, 200);
  struct Case {
    QWidget* control;
    QRect place;
    const char* found;  // nullptr: whole
  };
  auto* wrapped = new QLabel(QString("Which river flows through Vienna, Budapest and Belgrade?")
                                 .repeated(3), &window);
  wrapped->setWordWrap(true);
  const Case cases[] = {
      {wrapped, {10, 10, 120, 30},
       "QLabel \"Which river flows through Vienna, Budape...\" is cut by its control"},
      {new QPushButton("Display The Answer To This Question", &window), {10, 50, 60, 26},
       "QPushButton \"Display The Answer To This Question\" is cut by its control"},
      {new QRadioButton("Priority Questions From Range Below", &window), {10, 80, 70, 20},
       "QRadioButton \"Priority Questions From Range Below\" is cut by its control"},
      {new QLabel("Beyond the edge", &window), {260, 110, 200, 20},
       "QLabel \"Beyond the edge\" is cut by the window"},
      {new QPushButton("Cancel", &window), {10, 140, 90, 30}, nullptr},
      {new QLabel("Whole", &window), {10, 175, 200, 20}, nullptr},
  };
  for (const Case& c : cases) c.control->setGeometry(c.place);
  window.show();
  const std::vector<std::string> cut = CutInkOf(&window);
  for (const Case& c : cases) {
    const QString text = TextShown(c.control);
    const auto mentioned = std::count_if(cut.begin(), cut.end(), [&](const std::string& line) {
      return line.find(text.left(20).toStdString()) != std::string::npos;
    });
    if (c.found == nullptr) {
      EXPECT_EQ(mentioned, 0) << text.toStdString() << " is whole";
    } else {
      EXPECT_NE(std::find_if(cut.begin(), cut.end(),
                             [&](const std::string& line) { return line.starts_with(c.found); }),
                cut.end())
          << c.found << " at " << Density() << "; found: " << ::testing::PrintToString(cut);
    }
  }
}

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

// The review's dialogs, with the widest labels the grade buttons get, the widest counts, the
// question above its answer both at their largest or one of them short, and the longest
// summary.
TEST_F(ClippingTest, TheReviewsQuestionAnswerAndSummary) {
  constexpr review::UnixTime kDay = 86400;
  const std::array<review::UnixTime, 4> intervals = {59 * 60 + 30, 5400, 364 * kDay, 548 * kDay};
  const review::ReviewState state{{9999, 9999, 9999}, true, {}};
  review::ReviewTally tally{9999, 9999, 9999, 9999, 9999};
  const std::string summary = review::SummaryText(tally, *review::ParseTime("2026-12-28T22:58:00Z"));
  AtEveryBaseUnit([&](const std::string& units) {
    for (const Text& t : LargestTexts()) {
      const std::string what = std::string(t.name) + units;
      seam_.Expect(Checked("review question, " + what, [](Modal& m) { m.PressEscape(); }));
      review::ShowReviewQuestion(t.bytes.c_str(), state, &main_);
      for (const char* question : {t.bytes.c_str(), "Q?"}) {
        seam_.Expect(Checked("review answer, " + what, [](Modal& m) { m.PressEscape(); }));
        review::ShowReviewAnswer(question, t.bytes.c_str(), intervals, state, &main_);
      }
      seam_.Expect(Checked("review answer to a long question, " + what,
                           [](Modal& m) { m.PressEscape(); }));
      review::ShowReviewAnswer(t.bytes.c_str(), "A", intervals, state, &main_);
    }
    seam_.Expect(Checked("review summary" + units, [](Modal& m) { m.PressEscape(); }));
    review::ShowReviewSummary(summary, true, true, {}, &main_);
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
    for (const std::string& cut :
         InkCheck() ? CutInkOf(win::WidgetOf(window.HWindow))
                    : win::testing::CutTexts(window.HWindow)) {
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
  for (const win::Message* message : messages) {
    seam_.Expect(Checked(message->caption, [](Modal& m) { m.Click(win::IDOK); }));
    win::MessageBox(main_.HWindow, *message);
  }
  seam_.Expect(Checked("the error box", [](Modal& m) { m.Click(win::IDYES); }));
  app_.Error(win::EM_INVALIDWINDOW);
}

}  // namespace
}  // namespace recallix
