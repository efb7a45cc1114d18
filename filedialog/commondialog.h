// A system common dialog run as a dialog object of the class library, so that it goes through
// the application's modal-dialog service like every other dialog and yields a command result.
#pragma once

#include "platform/windows/commdlg.h"
#include "platform/windows/owl.h"

namespace recallix {

class CommonDialog : public win::TDialog {
 public:
  explicit CommonDialog(win::TWindowsObject* parent);

  /// 1 once the common dialog's cancel command (2) has passed through this object; never reset.
  win::BYTE Cancelled = 0;

  /// Returns the status at once when it is not 0. Otherwise runs the common dialog: 1 when it
  /// succeeded, 2 when the user cancelled, and -e when it failed with code e, which also
  /// becomes the status.
  int RunModal() override;

 protected:
  /// Calls the system's common-dialog function; true when it succeeded.
  virtual bool RunCommonDialog() = 0;

  /// This object's message entry, for the common dialog's hook: commands reach the handlers
  /// bound by id, and the answer tells the dialog whether to go on (0) or ignore the command.
  win::LPOFNHOOKPROC MessageEntry();

 private:
  void OkCommand();
  void CancelCommand();
  win::UINT hookAnswer_ = 0;
};

}  // namespace recallix
