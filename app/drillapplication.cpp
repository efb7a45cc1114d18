#include "app/drillapplication.h"

#include <utility>

#include "resources/resources.h"

namespace recallix {

DrillApplication::DrillApplication(MainWindow::FileCommand runQuestionFile)
    : TApplication("Recallix", recallix::Instance()),
      runQuestionFile_(std::move(runQuestionFile)) {}

void DrillApplication::InitMainWindow() {
  MainWindow = new recallix::MainWindow(nullptr, "Recallix Main Window", runQuestionFile_);
}

}  // namespace recallix
