// The application object: names the program and makes its main window.
#pragma once

#include "app/mainwindow.h"
#include "platform/windows/owl.h"

namespace recallix {

class DrillApplication : public win::TApplication {
 public:
  /// The application "Recallix" on the program's own resources. `runQuestionFile` is what the
  /// main window's File | Open runs, `runReview` what File | Review runs. A program started in the
  /// root folder or in a folder that has gone moves to the home folder, where the first File | Open
  /// then starts.
  explicit DrillApplication(MainWindow::FileCommand runQuestionFile = {},
                            MainWindow::FileCommand runReview = {});

 protected:
  /// Makes the main window: no parent, title "Recallix Main Window".
  void InitMainWindow() override;
  /// Saves what a running drill has changed and not yet saved.
  void CommitData() override;

 private:
  MainWindow::FileCommand runQuestionFile_;
  MainWindow::FileCommand runReview_;
};

}  // namespace recallix
