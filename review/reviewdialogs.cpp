#include "review/reviewdialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "drill/caption.h"
#include "drill/drilldialogs.h"
#include "platform/windows/language.h"
#include "platform/windows/user.h"
#include "questionfile/openfile.h"
#include "util/messagetext.h"
#include "util/uitext.h"

namespace recallix::review {

namespace {

constexpr int kIconId = 22;
constexpr int kGradeCommands[] = {kAgainCommand, kHardCommand, kGoodCommand, kEasyCommand};
constexpr const char* kGradeNames[] = {N_("Again"), N_("Hard"), N_("Good"), N_("Easy")};

constexpr Placement kQuestionPlacements[] = {
    {win::IDCANCEL, 290, 56}, {kIconId, 240, 56},          {win::IDOK, 12, 56},
    {kUndoCommand, 12, 90},   {kQuestionCountsId, 12, 124},
};
constexpr Placement kSummaryPlacements[] = {
    {win::IDOK, 12, 56},
    {kReviewAheadCommand, 180, 56},
    {kUndoCommand, 348, 56},
};

// Truncation toward zero, only where a pixel value is handed to the window.
int T(double value) { return static_cast<int>(value); }

// A number with at most one decimal, without a trailing ".0", and the plural form that goes
// with it: the singular for exactly 1, else as the language counts the whole part.
std::string Amount(double value, const char* singular, const char* plural) {
  const double tenths = std::round(value * 10) / 10;
  const bool whole = tenths == std::floor(tenths);
  // For reading only, so in the decimal sign of the user's locale.
  char number[48];
  std::snprintf(number, sizeof number, "%.*f", whole ? 0 : 1, tenths);
  // Any fraction reads with the plural in the three languages as in English ("1.5 days").
  const unsigned long count = whole ? static_cast<unsigned long>(tenths) : 2;
  return Formatted(win::DisplayPlural(singular, plural, count).c_str(), number);
}

void SetText(win::HWND dialog, int id, const std::string& text) {
  win::SetWindowText(win::GetDlgItem(dialog, id), text.c_str());
}

// The caption: the program and the deck the question comes from.
void NameDeck(win::HWND dialog, const std::string& fileName) {
  if (!fileName.empty()) win::SetWindowText(dialog, DrillCaption(fileName.c_str()).c_str());
}

// Undo only while there is a grade to take back; Ctrl+Z then does nothing either.
void ShowUndo(win::TDialog& dialog, bool canUndo) {
  win::ShowWindow(win::GetDlgItem(dialog.HWindow, kUndoCommand), canUndo ? win::SW_SHOW : win::SW_HIDE);
}

class ReviewQuestionDialog : public win::TDialog {
 public:
  ReviewQuestionDialog(win::TWindowsObject* owner, const ReviewState& state)
      : TDialog(owner, "DIALOG_REVIEWQUESTION"), state_(state) {
    new win::TStatic(this, kQuestionTextId, kEntryTextSize);
    SetTransferBuffer(OpenFile().DialogTextBuffer);
    BindCommand(kUndoCommand, [this] {
      if (state_.canUndo) EndDlg(kUndoCommand);
    });
  }
  void SetupWindow() override {
    TDialog::SetupWindow();
    SetText(HWindow, kQuestionCountsId, CountsText(state_.counts));
    ShowUndo(*this, state_.canUndo);
    LayOut(HWindow, kQuestionTextId, OpenFile().DialogTextBuffer, 192, kQuestionPlacements);
    NameDeck(HWindow, state_.fileName);
  }

 private:
  ReviewState state_;
};

// The question and its answer, each as the drill's static transfers it (1024 bytes).
struct QuestionAndAnswer {
  char question[kEntryTextSize];
  char answer[kEntryTextSize];
};

class ReviewAnswerDialog : public win::TDialog {
 public:
  ReviewAnswerDialog(win::TWindowsObject* owner, const char* question, const char* answer,
                     const std::array<UnixTime, 4>& intervals, const ReviewState& state)
      : TDialog(owner, "DIALOG_REVIEWANSWER"), intervals_(intervals), state_(state) {
    std::strncpy(texts_.question, question, kEntryTextSize - 1);
    texts_.question[kEntryTextSize - 1] = '\0';
    std::strncpy(texts_.answer, answer, kEntryTextSize - 1);
    texts_.answer[kEntryTextSize - 1] = '\0';
    new win::TStatic(this, kAnswerQuestionId, kEntryTextSize);
    new win::TStatic(this, kAnswerTextId, kEntryTextSize);
    SetTransferBuffer(&texts_);
    for (int command : {kAgainCommand, kHardCommand, kEasyCommand, kDisableCommand}) {
      BindCommand(command, [this, command] { EndDlg(command); });
    }
    BindCommand(kUndoCommand, [this] {
      if (state_.canUndo) EndDlg(kUndoCommand);
    });
  }
  void SetupWindow() override {
    TDialog::SetupWindow();
    for (std::size_t i = 0; i < 4; ++i) SetText(HWindow, kGradeCommands[i], GradeLabel(kGrades[i], intervals_[i]));
    SetText(HWindow, kAnswerCountsId, CountsText(state_.counts));
    ShowUndo(*this, state_.canUndo);
    LayOutAnswer();
    NameDeck(HWindow, state_.fileName);
  }

 private:
  // The question above the answer, a rule between them, both as tall as their text (as far
  // as the screen allows; beyond that they scroll in their controls), then the grades in
  // one row in their order, the other buttons in a row below, and the counts.
  void LayOutAnswer() {
    const win::DWORD units = win::GetDialogBaseUnits();
    const double h = win::LOWORD(units) / 8.0;
    const double v = win::HIWORD(units) / 16.0;
    win::SetWindowText(HWindow, DrillCaption(OpenFile().QuestionFileName).c_str());
    const auto item = [this](int id) { return win::GetDlgItem(HWindow, id); };
    win::RECT client;
    win::GetClientRect(item(kAnswerQuestionId), &client);
    const int left = T(12 * h);
    const int width = client.right + T(12 * h);
    const int line = T(24 * v);
    int question = std::max(line, win::GetTextHeight(item(kAnswerQuestionId), width));
    int answer = std::max(line, win::GetTextHeight(item(kAnswerTextId), width));
    const int counts = std::max(line, win::GetTextHeight(item(kAnswerCountsId), width));
    const int gradeRow = T(44 * v), buttonRow = T(28 * v), gap = T(8 * v);
    const int top = T(12 * v), aroundRule = T(10 * v), rule = std::max(1, T(2 * v));
    const int belowAnswer = T(16 * v), caption = T(46 * v);
    // Above and below the texts, the rows and the caption, as the drill's dialogs allow.
    const int fixed = top + 2 * aroundRule + rule + belowAnswer + gradeRow + gap + buttonRow +
                      gap + counts + caption;
    win::RECT screen;
    win::GetWorkArea(HWindow, &screen);
    const int room = std::max(2 * line, static_cast<int>(screen.bottom - screen.top) - fixed);
    if (question + answer > room) {
      // The shorter text whole where it fits in half the room; the other scrolls.
      if (question <= room / 2) {
        answer = room - question;
      } else if (answer <= room / 2) {
        question = room - answer;
      } else {
        question = room / 2;
        answer = room - question;
      }
    }
    const bool rightToLeft = win::IsRightToLeftLayout();
    const auto place = [&](int id, int x, int y, int cx, int cy) {
      // Mirrored within the dialog's width in a right-to-left layout.
      const int at = rightToLeft ? 2 * left + width - x - cx : x;
      win::SetWindowPos(item(id), nullptr, at, y, cx, cy, win::SWP_NOZORDER);
    };
    int y = top;
    place(kAnswerQuestionId, left, y, width, question);
    y += question + aroundRule;
    place(kAnswerRuleId, left, y, width, rule);
    y += rule + aroundRule;
    place(kAnswerTextId, left, y, width, answer);
    y += answer + belowAnswer;
    const int space = T(8 * h);
    const int grade = (width - 3 * space) / 4;
    for (std::size_t i = 0; i < 4; ++i) {
      place(kGradeCommands[i], left + static_cast<int>(i) * (grade + space), y, grade, gradeRow);
    }
    y += gradeRow + gap;
    // Disable, Undo and Leave share the row as their labels need; without Undo, two halves.
    const int rest = width - 2 * space;
    const int undo = state_.canUndo ? rest * 44 / 232 : 0;
    const int disable = state_.canUndo ? rest * 92 / 232 : (width - space) / 2;
    place(kDisableCommand, left, y, disable, buttonRow);
    if (state_.canUndo) place(kUndoCommand, left + disable + space, y, undo, buttonRow);
    const int leave = left + disable + space + (state_.canUndo ? undo + space : 0);
    place(win::IDCANCEL, leave, y, left + width - leave, buttonRow);
    y += buttonRow + gap;
    place(kAnswerCountsId, left, y, width, counts);
    y += counts;
    PlaceDrillDialog(HWindow, y + caption);
  }

  QuestionAndAnswer texts_{};
  std::array<UnixTime, 4> intervals_;
  ReviewState state_;
};

class ReviewSummaryDialog : public win::TDialog {
 public:
  ReviewSummaryDialog(win::TWindowsObject* owner, bool canUndo, bool canReviewAhead,
                      std::string fileName)
      : TDialog(owner, "DIALOG_REVIEWSUMMARY"),
        canUndo_(canUndo),
        canReviewAhead_(canReviewAhead),
        fileName_(std::move(fileName)) {
    new win::TStatic(this, kSummaryTextId, kEntryTextSize);
    SetTransferBuffer(OpenFile().DialogTextBuffer);
    BindCommand(kUndoCommand, [this] {
      if (canUndo_) EndDlg(kUndoCommand);
    });
    BindCommand(kReviewAheadCommand, [this] {
      if (canReviewAhead_) EndDlg(kReviewAheadCommand);
    });
  }
  void SetupWindow() override {
    TDialog::SetupWindow();
    ShowUndo(*this, canUndo_);
    win::ShowWindow(win::GetDlgItem(HWindow, kReviewAheadCommand),
                    canReviewAhead_ ? win::SW_SHOW : win::SW_HIDE);
    LayOut(HWindow, kSummaryTextId, OpenFile().DialogTextBuffer, 130, kSummaryPlacements);
    NameDeck(HWindow, fileName_);
  }

 private:
  bool canUndo_;
  bool canReviewAhead_;
  std::string fileName_;
};

int Run(win::TDialog* dialog) { return win::GetApplication()->ExecDialog(dialog); }

void ToBuffer(const char* text) {
  char* buffer = OpenFile().DialogTextBuffer;
  std::strncpy(buffer, text, kEntryTextSize - 1);
  buffer[kEntryTextSize - 1] = '\0';
}

}  // namespace

std::optional<Grade> GradeOfCommand(int result) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (kGradeCommands[i] == result) return kGrades[i];
  }
  return std::nullopt;
}

std::string IntervalText(UnixTime seconds) {
  constexpr double kDay = 86400;
  if (seconds < 3600) {
    // Half minutes show: a learning step of 5.5 minutes says so.
    const double minutes = std::max(1.0, std::round(static_cast<double>(seconds) / 30) / 2);
    return Amount(minutes, NP_("%s min", "%s min"));
  }
  if (seconds < 86400) return Amount(seconds / 3600.0, NP_("%s hour", "%s hours"));
  const double days = seconds / kDay;
  // FSRS-7's intervals are fractions of a day: under ten days the tenth shows ("4.8 days").
  if (days < 10) return Amount(days, NP_("%s day", "%s days"));
  if (days < 30) return Amount(std::round(days), NP_("%s day", "%s days"));
  if (days < 365) return Amount(days / 30, NP_("%s month", "%s months"));
  return Amount(days / 365, NP_("%s year", "%s years"));
}

std::string GradeLabel(Grade grade, UnixTime interval) {
  const std::size_t i = static_cast<std::size_t>(grade) - 1;
  // The name in the windows' language; the key and the interval are composed with numbers.
  return win::DisplayText(kGradeNames[i]) + "\n" +
         Formatted(win::DisplayText(N_("%s \xC2\xB7 %s")).c_str(), std::to_string(i + 1).c_str(),
                   IntervalText(interval).c_str());
}

std::string CountsText(const SessionCounts& counts) {
  return Formatted(win::DisplayText(N_("New: %s   Learning: %s   Due: %s")).c_str(),
                   std::to_string(counts.fresh).c_str(), std::to_string(counts.learning).c_str(),
                   std::to_string(counts.due).c_str());
}

int ShowReviewQuestion(const char* question, const ReviewState& state, win::TWindowsObject* owner) {
  ToBuffer(question);
  return Run(new ReviewQuestionDialog(owner, state));
}

int ShowReviewAnswer(const char* question, const char* answer,
                     const std::array<UnixTime, 4>& intervals, const ReviewState& state,
                     win::TWindowsObject* owner) {
  return Run(new ReviewAnswerDialog(owner, question, answer, intervals, state));
}

int ShowReviewSummary(const std::string& text, bool canUndo, bool canReviewAhead,
                      const std::string& fileName, win::TWindowsObject* owner) {
  ToBuffer(text.c_str());
  return Run(new ReviewSummaryDialog(owner, canUndo, canReviewAhead, fileName));
}

}  // namespace recallix::review
