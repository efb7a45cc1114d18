#include "app/mainwindow.h"

#include <utility>

#include "platform/windows/user.h"
#include "resources/resources.h"

namespace recallix {

MainWindow::MainWindow(win::TWindowsObject* parent, const char* title, FileCommand runQuestionFile,
                       FileCommand editQuestionFile)
    : TWindow(parent, title),
      runQuestionFile_(std::move(runQuestionFile)),
      editQuestionFile_(std::move(editQuestionFile)) {
  Attr.Menu = win::LoadMenu(Instance(), "MENU_MAIN");
  BindCommand(CM_RUNQUESTIONFILE, [this] { RunQuestionFile(); });
  BindCommand(CM_EXITPROGRAM, [this] { ExitProgram(); });
  BindCommand(CM_SHOWABOUT, [this] { ShowAbout(); });
  BindCommand(CM_SHOWHELPINDEX, [this] { ShowHelpIndex(); });
  BindCommand(CM_EDITQUESTIONFILE, [this] {
    if (editQuestionFile_) editQuestionFile_(*this);
  });
}

const char* MainWindow::GetClassName() { return "Recallix"; }

void MainWindow::GetWindowClass(win::WNDCLASS& wndClass) {
  TWindow::GetWindowClass(wndClass);
  wndClass.style = win::CS_HREDRAW | win::CS_VREDRAW;
  wndClass.hIcon = win::LoadIcon(Instance(), "RECALLIX");
  wndClass.hCursor = 0;
  wndClass.hbrBackground = win::COLOR_APPWORKSPACE + 1;
}

void MainWindow::SetupWindow() {
  TWindow::SetupWindow();
  win::SetWindowPos(HWindow, nullptr, 40, 40, 540, 240, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  win::SetWindowText(HWindow, "Recallix [tm] 2.0");
}

void MainWindow::RunQuestionFile() {
  if (runQuestionFile_) runQuestionFile_(*this);
}

void MainWindow::ExitProgram() { DestroyWindow(); }

void MainWindow::ShowAbout() {
  if (win::TApplication* application = win::GetApplication()) {
    application->ExecDialog(new win::TDialog(this, "DIALOG_ABOUT"));
  }
}

void MainWindow::ShowHelpIndex() {
  win::WinHelp(win::GetActiveWindow(), "RECALX20.HLP", win::HELP_INDEX, 0);
}

}  // namespace recallix
