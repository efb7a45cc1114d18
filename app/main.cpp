// Recallix: the application object lives for the whole run of the program.
#include "app/drillapplication.h"
#include "platform/windows/user.h"
#include "review/reviewloop.h"

namespace {
recallix::DrillApplication application(recallix::MainWindow::DrillQuestionFile,
                                       recallix::review::RunReview);
}

int main(int argc, char** argv) {
  win::ShowMessagesInBoxes();
  return win::WinMain(argc, argv, application);
}
