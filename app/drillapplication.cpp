#include "app/drillapplication.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "drill/drillloop.h"
#include "resources/resources.h"

namespace recallix {

namespace {

// The first File | Open starts in the current directory: where a shell leaves the user, and
// the home folder when a desktop launcher starts the program. Some launchers start it in the
// root folder, and a folder can be removed under a running shell; the home folder is where
// the user is then.
void StartWhereTheUserIs() {
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (!error && current != current.root_path()) return;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return;
  std::filesystem::current_path(home, error);
}

}  // namespace

DrillApplication::DrillApplication(MainWindow::FileCommand runQuestionFile,
                                   MainWindow::FileCommand runReview)
    : TApplication("Recallix", recallix::Instance()),
      runQuestionFile_(std::move(runQuestionFile)),
      runReview_(std::move(runReview)) {
  StartWhereTheUserIs();
}

void DrillApplication::CommitData() { SaveRunningDrill(); }

void DrillApplication::InitMainWindow() {
  auto* window = new recallix::MainWindow(nullptr, "Recallix Main Window", runQuestionFile_);
  window->SetReviewCommand(runReview_);
  MainWindow = window;
}

}  // namespace recallix
