// The question and answer dialogs: each shows one text in a dialog sized to it, with the open
// file's name in the caption.
#pragma once

#include <span>

#include "platform/windows/owl.h"

namespace recallix {

/// A control moved by the layout: x in half dialog units, y as 12 N + yOffset.
struct Placement {
  int id;
  double x;
  double yOffset;
};

/// Sizes a drill dialog to the text `measured` shown in control `textId`: N lines of about 65
/// half-units each, the height (12 N + heightBase) half-units or more where the font needs
/// it, the controls of `placements` moved below the text; the caption names the open file.
void LayOut(win::HWND dialog, int textId, const char* measured, double heightBase,
            std::span<const Placement> placements);

/// Puts a dialog `height` pixels high where the drill's stand: the drill's width, on the
/// screen and, where the screen leaves room, below its owner's menu bar.
void PlaceDrillDialog(win::HWND dialog, int height);

/// Shows `text` (a 1024-byte buffer, copied whole) as the question, owned by `owner`.
/// Sets LastDialogResult: 1 from "Display The Answer" or Enter, 2 from Escape or a dialog that
/// cannot be run. Ctrl+E opens the file in the text editor; the question stays up.
void ShowQuestion(const char* text, win::TWindowsObject* owner);

/// Shows `text` (a 1024-byte buffer, copied whole) as the answer, owned by `owner`.
/// Sets LastDialogResult: 1 "Next Question", 2 "Exit This Question File" or Escape,
/// 105 "Show The Question Again", 106 "Add Question To Priority List",
/// 109 "Disable This Question".
void ShowAnswer(const char* text, win::TWindowsObject* owner);

/// Opens the open file (OpenFile().QuestionFileName) in the user's text editor and goes on at
/// once; with no editor to start it says so in a message owned by `owner`.
void OpenInEditor(win::HWND owner);

class QuestionDialog : public win::TDialog {
 public:
  explicit QuestionDialog(win::TWindowsObject* owner);
  void SetupWindow() override;
  /// Ctrl+E (command 115, File | Edit Question File): opens the file in the text editor and
  /// leaves the question up.
  void EditQuestionFile();
};

class AnswerDialog : public win::TDialog {
 public:
  explicit AnswerDialog(win::TWindowsObject* owner);
  void SetupWindow() override;

  /// Button 105: ends with 105; the drill shows the question and this answer again.
  void ShowQuestionAgain();
  /// Button 106: puts the question on the priority list and makes it the last question added.
  void AddToPriorityList();
  /// Button 109: disables the question unless the settings in force then fail.
  void DisableQuestion();
};

}  // namespace recallix
