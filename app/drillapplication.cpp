#include "app/drillapplication.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>
#include <utility>

#include "collection/settings.h"
#include "drill/drillloop.h"
#include "resources/resources.h"

namespace recallix {

namespace {

// The command that drills the file of the command line, posted once the main window shows.
constexpr int CM_OPENQUESTIONFILE = 120;

// Qt's options that take the next argument as their value.
constexpr std::string_view kQtOptionsWithValue[] = {
    "-platform",     "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
    "-qwindowicon",  "-qwindowtitle",       "-session",       "-style",  "-stylesheet",
    "-display",      "-geometry",           "-title",         "-name",   "-visual",
    "-qmljsdebugger"};

// The first File | Open starts in the current directory: where a shell leaves the user, and
// the home folder when a desktop launcher starts the program. Some launchers start it in the
// root folder, and a folder can be removed under a running shell; the home folder is where
// the user is then. Gives the folder the program was started in, empty when it has gone.
std::filesystem::path StartWhereTheUserIs() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) current.clear();
  if (!current.empty() && current != current.root_path()) return current;
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') std::filesystem::current_path(home, error);
  return current;
}

}  // namespace

const char* QuestionFileArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") return i + 1 < argc ? argv[i + 1] : nullptr;
    if (argument.empty() || argument.front() != '-') return argv[i];
    // "-style=fusion" carries its value; Qt takes "--style" as "-style".
    std::string_view option = argument.substr(argument.starts_with("--") ? 1 : 0);
    if (option.find('=') != std::string_view::npos) continue;
    if (std::find(std::begin(kQtOptionsWithValue), std::end(kQtOptionsWithValue), option) !=
        std::end(kQtOptionsWithValue)) {
      ++i;
    }
  }
  return nullptr;
}

DrillApplication::DrillApplication(MainWindow::FileCommand runQuestionFile,
                                   OpenCommand openQuestionFile,
                                   MainWindow::ReviewCommand runReview,
                                   MainWindow::FileCommand editQuestionFile,
                                   MainWindow::ReviewCommand reviewAnotherDeck)
    : TApplication("Recallix", recallix::Instance()),
      runQuestionFile_(std::move(runQuestionFile)),
      openQuestionFile_(std::move(openQuestionFile)),
      runReview_(std::move(runReview)),
      editQuestionFile_(std::move(editQuestionFile)),
      reviewAnotherDeck_(std::move(reviewAnotherDeck)),
      startDirectory_(StartWhereTheUserIs()) {}

void DrillApplication::SetQuestionFile(const char* path) {
  questionFile_.clear();
  if (path == nullptr || *path == '\0') return;
  const std::filesystem::path file(path);
  // Lexical only: whether the file is there is for the open to say, in its own words.
  questionFile_ =
      file.is_relative() && !startDirectory_.empty() ? (startDirectory_ / file).string() : path;
}

void DrillApplication::CommitData() { SaveRunningDrill(); }

void DrillApplication::InitMainWindow() {
  auto* window = new recallix::MainWindow(nullptr, "Recallix Main Window", runQuestionFile_);
  window->SetReviewCommand(runReview_);
  window->SetEditCommand(editQuestionFile_);
  window->SetReviewAnotherCommand(reviewAnotherDeck_);
  MainWindow = window;
}

void DrillApplication::InitInstance(int showState) {
  // Maximized as the user left it.
  if (showState == win::SW_SHOWNORMAL &&
      collection::ReadSettingNumber(collection::kMainWindowSection, "Maximized", 0) == 1) {
    showState = win::SW_SHOWMAXIMIZED;
  }
  TApplication::InitInstance(showState);
  if (Status != 0 || MainWindow == nullptr) return;
  auto* window = static_cast<recallix::MainWindow*>(MainWindow);
  // A folder named on the command line, else the collection of the last run.
  std::error_code error;
  std::string folder;
  if (!questionFile_.empty() && std::filesystem::is_directory(questionFile_, error)) {
    folder = questionFile_;
  } else if (questionFile_.empty()) {
    folder = collection::RememberedFolder();
    if (!folder.empty() && !std::filesystem::is_directory(folder, error)) folder.clear();
  }
  if (!folder.empty()) {
    window->BindCommand(CM_OPENQUESTIONFILE,
                        [window, folder] { window->OpenCollection(folder.c_str()); });
    window->PostCommand(CM_OPENQUESTIONFILE);
    return;
  }
  if (questionFile_.empty() || !openQuestionFile_) return;
  window->BindCommand(CM_OPENQUESTIONFILE,
                      [this, window] { openQuestionFile_(*window, questionFile_.c_str()); });
  window->PostCommand(CM_OPENQUESTIONFILE);
}

}  // namespace recallix
