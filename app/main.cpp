// Recallix: the application object lives for the whole run of the program.
#include "app/drillapplication.h"
#include "platform/windows/user.h"

namespace {
recallix::DrillApplication application(recallix::MainWindow::DrillQuestionFile);
}

int main(int argc, char** argv) {
  win::ShowMessagesInBoxes();
  return win::WinMain(argc, argv, application);
}
