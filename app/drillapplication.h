// The application object: names the program and makes its main window.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "app/mainwindow.h"
#include "platform/windows/owl.h"

namespace recallix {

/// The question file named on the command line, or null: the first argument that is not an
/// option. Every argument that begins with '-' is an option, and the program takes none: they
/// are passed over, with the value that follows each of Qt's own options that take one
/// ("-platform offscreen", "-style fusion"); "--" ends the options. Arguments after the file
/// are passed over too.
const char* QuestionFileArgument(int argc, char** argv);

class DrillApplication : public win::TApplication {
 public:
  /// Drills the file at `path` as File | Open drills the one chosen in it.
  using OpenCommand = std::function<void(recallix::MainWindow&, const char* path)>;

  /// The application "Recallix" on the program's own resources. `runQuestionFile` is what the
  /// main window's File | Open runs, `openQuestionFile` what drills a file named on the
  /// command line, `runReview` what File | Review runs, `editQuestionFile` what File | Edit
  /// Question File runs. A program started in the root folder or in a folder that has gone moves to
  /// the home folder, where the first File | Open then starts.
  explicit DrillApplication(MainWindow::FileCommand runQuestionFile = {},
                            OpenCommand openQuestionFile = {},
                            MainWindow::ReviewCommand runReview = {},
                            MainWindow::FileCommand editQuestionFile = {},
                            MainWindow::ReviewCommand reviewAnotherDeck = {});

  /// A question file to drill as soon as the main window shows; a relative path is taken in
  /// the folder the program was started in. Null or empty: none.
  void SetQuestionFile(const char* path);
  const std::string& QuestionFile() const { return questionFile_; }

 protected:
  /// Makes the main window: no parent, title "Recallix Main Window".
  void InitMainWindow() override;
  /// Saves what a running drill has changed and not yet saved.
  void CommitData() override;
  /// Shows the main window; the file of SetQuestionFile is then opened from the message loop.
  void InitInstance(int showState) override;

 private:
  MainWindow::FileCommand runQuestionFile_;
  OpenCommand openQuestionFile_;
  MainWindow::ReviewCommand runReview_;
  MainWindow::FileCommand editQuestionFile_;
  MainWindow::ReviewCommand reviewAnotherDeck_;
  std::filesystem::path startDirectory_;
  std::string questionFile_;
};

}  // namespace recallix
