// The priority options dialog: the mode, the range and the frequency, and the two commands
// that act on the whole priority list at once.
#pragma once

#include "platform/windows/owl.h"

namespace recallix {

class PriorityOptionsDialog : public win::TDialog {
 public:
  /// Owned by the question dialog; its controls transfer through OptionsTransfer.
  explicit PriorityOptionsDialog(win::TWindowsObject* questionDialog);

  /// Button 126: takes every question off the priority list and writes the list at once.
  void ClearPriorityList();
  /// Button 127: enables every disabled question and writes the list at once.
  void ReenableAllQuestions();
};

/// Runs the options dialog from the question dialog until the user cancels it or it is
/// accepted with valid values (which then become the settings in force), then puts the focus
/// back on "Display The Answer".
void RunPriorityOptions(win::TDialog& questionDialog);

}  // namespace recallix
