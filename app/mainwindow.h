// The main window: an empty frame with the main menu, from which every command starts.
#pragma once

#include <functional>

#include "platform/windows/owl.h"

namespace recallix {

// Menu commands of the main window.
constexpr int CM_RUNQUESTIONFILE = 110;
constexpr int CM_EXITPROGRAM = 111;
constexpr int CM_SHOWABOUT = 112;
constexpr int CM_SHOWHELPINDEX = 113;
constexpr int CM_EDITQUESTIONFILE = 114;

class MainWindow : public win::TWindow {
 public:
  /// What File | Open runs, given the main window as the owner of everything it shows.
  using FileCommand = std::function<void(MainWindow&)>;

  /// A top-level window titled `title` that carries the menu MENU_MAIN. File | Open runs
  /// `runQuestionFile`, File | Edit Question File `editQuestionFile`; an empty one does
  /// nothing.
  MainWindow(win::TWindowsObject* parent, const char* title, FileCommand runQuestionFile = {},
             FileCommand editQuestionFile = {});

  /// "Recallix".
  const char* GetClassName() override;
  /// Redrawn on resizing, the program's icon, the arrow cursor, and the application-workspace
  /// colour as background.
  void GetWindowClass(win::WNDCLASS& wndClass) override;
  /// Places the window at 40, 40 sized 540 x 240 and gives it the product title as caption.
  void SetupWindow() override;

  /// Command 110, File | Open.
  void RunQuestionFile();
  /// Command 111, File | Exit: destroys the window at once, without asking, which ends the
  /// program.
  void ExitProgram();
  /// Command 112, Help | About: the About box, modal.
  void ShowAbout();
  /// Command 113, Help | Index: the help file opened at its index, in the help viewer.
  void ShowHelpIndex();

 private:
  FileCommand runQuestionFile_;
  FileCommand editQuestionFile_;
};

}  // namespace recallix
