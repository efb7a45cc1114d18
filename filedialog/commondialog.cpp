#include "filedialog/commondialog.h"

#include <limits>

namespace recallix {

CommonDialog::CommonDialog(win::TWindowsObject* parent) : TDialog(parent, nullptr) {
  // The common dialog ends itself; these handlers only take part in its decision.
  BindCommand(win::IDOK, [this] { OkCommand(); });
  BindCommand(win::IDCANCEL, [this] { CancelCommand(); });
}

int CommonDialog::RunModal() {
  if (Status != 0) return Status;
  int result = win::IDOK;
  if (!RunCommonDialog()) {
    const win::DWORD code = win::CommDlgExtendedError();
    if (code == 0) {
      result = win::IDCANCEL;
    } else {
      // Every failure must come out negative, also a code without a 31-bit negation.
      result = code > 0x7FFFFFFF ? std::numeric_limits<int>::min() : -static_cast<int>(code);
      Status = result;
    }
  }
  HWindow = nullptr;
  return result;
}

win::LPOFNHOOKPROC CommonDialog::MessageEntry() {
  return [this](win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    if (message == win::WM_INITDIALOG) {
      HWindow = dialog;
      SetupWindow();
      return win::UINT{0};
    }
    if (message != win::WM_COMMAND) return win::UINT{0};
    hookAnswer_ = 0;
    Command(static_cast<int>(win::LOWORD(static_cast<win::DWORD>(wParam))));
    return hookAnswer_;
  };
}

void CommonDialog::OkCommand() {
  if (!CanClose()) {
    hookAnswer_ = 1;
    return;
  }
  TransferData(win::TransferDirection::Get);
}

void CommonDialog::CancelCommand() { Cancelled = 1; }

}  // namespace recallix
