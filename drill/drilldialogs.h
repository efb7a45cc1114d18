// The question and answer dialogs: each shows one text in a dialog sized to it, with the open
// file's name in the caption.
#pragma once

#include "platform/windows/owl.h"

namespace recallix {

/// Shows `text` (a 1024-byte buffer, copied whole) as the question, owned by `owner`.
/// Sets LastDialogResult: 1 from "Display The Answer" or Enter, 2 from Escape or a dialog that
/// cannot be run.
void ShowQuestion(const char* text, win::TWindowsObject* owner);

/// Shows `text` (a 1024-byte buffer, copied whole) as the answer, owned by `owner`.
/// Sets LastDialogResult: 1 "Next Question", 2 "Exit This Question File" or Escape,
/// 105 "Show The Question Again", 106 "Add Question To Priority List",
/// 109 "Disable This Question".
void ShowAnswer(const char* text, win::TWindowsObject* owner);

class QuestionDialog : public win::TDialog {
 public:
  explicit QuestionDialog(win::TWindowsObject* owner);
  void SetupWindow() override;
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
