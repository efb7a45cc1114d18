#include "drill/drilldialogs.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "drill/caption.h"
#include "drill/drillmessages.h"
#include "options/optionsdialog.h"
#include "platform/windows/user.h"
#include "questionfile/openfile.h"
#include "questionfile/validation.h"
#include "util/textbuffer.h"

namespace recallix {

namespace {

constexpr int kQuestionText = 20;
constexpr int kPriorityOptions = 21;
constexpr int kAnswerText = 104;
constexpr int kShowAgain = 105;
constexpr int kAddToList = 106;
constexpr int kDisable = 109;
// The main window's File | Edit Question File, sent by the question dialog's Ctrl+E.
constexpr int kEditQuestionFile = 115;

constexpr Placement kQuestionPlacements[] = {
    {kPriorityOptions, 290, 56},
    {22, 240, 56},
    {win::IDOK, 12, 56},
};
constexpr Placement kAnswerPlacements[] = {
    {win::IDOK, 12, 56},  {107, 240, 72},      {kAddToList, 290, 56},
    {kShowAgain, 12, 90}, {kDisable, 290, 90}, {win::IDCANCEL, 12, 124},
};

// Truncation toward zero, only where a pixel value is handed to the window.
int T(double value) { return static_cast<int>(value); }

}  // namespace

// Sizes the dialog to its text: N lines of about 65 half-units each. The classic estimate is
// the least height; a text that needs more in the font in use gets more, the buttons moving
// down with it, as far as the screen allows (beyond that it scrolls in its control). The
// dialog stays on the screen and, where the screen leaves room, below its owner's menu bar.
void LayOut(win::HWND dialog, int textId, const char* measured, double heightBase,
            std::span<const Placement> placements) {
  const win::DWORD units = win::GetDialogBaseUnits();
  const double h = win::LOWORD(units) / 8.0;
  const double v = win::HIWORD(units) / 16.0;
  const double n = (static_cast<double>(std::strlen(measured)) * h) / 65 + 1;

  win::SetWindowText(dialog, DrillCaption(OpenFile().QuestionFileName).c_str());

  win::HWND text = win::GetDlgItem(dialog, textId);
  win::RECT client;
  win::GetClientRect(text, &client);
  const int textWidth = client.right + T(12 * h);
  const int textHeight = client.bottom + T((12 * n + 12) * v);
  const int height = T((12 * n + heightBase) * v);
  win::RECT screen;
  win::GetWorkArea(dialog, &screen);
  const int room = std::max(0, screen.bottom - screen.top - height);
  const int grow = std::clamp(win::GetTextHeight(text, textWidth) - textHeight, 0, room);
  PlaceDrillDialog(dialog, height + grow);
  win::SetWindowPos(text, nullptr, T(12 * h), T(12 * v), textWidth, textHeight + grow, 0);
  for (const Placement& p : placements) {
    win::SetWindowPos(win::GetDlgItem(dialog, p.id), nullptr, T(p.x * h),
                      T((12 * n + p.yOffset) * v) + grow, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER);
  }
}

void PlaceDrillDialog(win::HWND dialog, int height) {
  const win::DWORD units = win::GetDialogBaseUnits();
  const double h = win::LOWORD(units) / 8.0;
  const double v = win::HIWORD(units) / 16.0;
  win::RECT screen;
  win::GetWorkArea(dialog, &screen);
  int y = T(62 * v);
  win::RECT menuBar;
  if (win::GetMenuBarRect(win::GetParent(dialog), &menuBar) && y < menuBar.bottom) {
    y = menuBar.bottom;
  }
  y = std::max<int>(screen.top, std::min(y, screen.bottom - height));
  win::SetWindowPos(dialog, nullptr, T(62 * h), y, T(526 * h), height, 0);
}

namespace {

template <typename Dialog>
void Show(const char* text, win::TWindowsObject* owner) {
  OpenFileState& file = OpenFile();
  std::memcpy(file.DialogTextBuffer, text, kEntryTextSize);
  file.LastDialogResult =
      static_cast<std::int16_t>(win::GetApplication()->ExecDialog(new Dialog(owner)));
}

// The question being answered: while the answer is shown, CurrentEntry holds its answer.
char* StatusOfAnsweredQuestion() { return StatusAt(OpenFile().CurrentEntry - 1); }

}  // namespace

QuestionDialog::QuestionDialog(win::TWindowsObject* owner) : TDialog(owner, "DIALOG_QUESTION") {
  new win::TStatic(this, kQuestionText, kEntryTextSize);
  SetTransferBuffer(OpenFile().DialogTextBuffer);
  BindCommand(kPriorityOptions, [this] { RunPriorityOptions(*this); });
  BindCommand(kEditQuestionFile, [this] { EditQuestionFile(); });
}

void QuestionDialog::SetupWindow() {
  TDialog::SetupWindow();
  LayOut(HWindow, kQuestionText, OpenFile().QuestionText, 130, kQuestionPlacements);
}

void QuestionDialog::EditQuestionFile() { OpenInEditor(HWindow); }

AnswerDialog::AnswerDialog(win::TWindowsObject* owner) : TDialog(owner, "DIALOG_ANSWER") {
  new win::TStatic(this, kAnswerText, kEntryTextSize);
  SetTransferBuffer(OpenFile().DialogTextBuffer);
  BindCommand(kShowAgain, [this] { ShowQuestionAgain(); });
  BindCommand(kAddToList, [this] { AddToPriorityList(); });
  BindCommand(kDisable, [this] { DisableQuestion(); });
}

void AnswerDialog::SetupWindow() {
  TDialog::SetupWindow();
  LayOut(HWindow, kAnswerText, OpenFile().AnswerText, 196, kAnswerPlacements);
}

void AnswerDialog::ShowQuestionAgain() { EndDlg(kShowAgain); }

void AnswerDialog::AddToPriorityList() {
  OpenFileState& file = OpenFile();
  if (char* status = StatusOfAnsweredQuestion()) *status = '1';
  file.CommittedSettings.LastQuestionAdded = static_cast<std::int16_t>(file.CurrentEntry - 1);
  // The verdict is not needed: the question stays on the list whatever it says.
  (void)ValidatePrioritySettings();
  EndDlg(kAddToList);
}

void AnswerDialog::DisableQuestion() {
  OpenFileState& file = OpenFile();
  char* status = StatusOfAnsweredQuestion();
  const char before = status ? *status : '\0';
  if (before == '0') *status = '2';
  if (before == '1') *status = '3';
  file.QuietCheck = 1;
  const int valid = ValidatePrioritySettings();
  file.QuietCheck = 0;
  if (valid != 1) {
    win::MessageBox(win::GetActiveWindow(), kDisableRefused);
    if (status) *status = before;
  }
  EndDlg(kDisable);
}

void OpenInEditor(win::HWND owner) {
  if (win::OpenInTextEditor(OpenFile().QuestionFileName) == 0) {
    win::MessageBox(owner, kNoTextEditor);
  }
}

void ShowQuestion(const char* text, win::TWindowsObject* owner) {
  Show<QuestionDialog>(text, owner);
}

void ShowAnswer(const char* text, win::TWindowsObject* owner) { Show<AnswerDialog>(text, owner); }

}  // namespace recallix
