// Recallix: the application object lives for the whole run of the program.
#include "app/drillapplication.h"
#include "drill/drillloop.h"
#include "platform/windows/user.h"
#include "review/reviewloop.h"

namespace {
recallix::DrillApplication application(recallix::MainWindow::DrillQuestionFile,
                                       recallix::MainWindow::DrillQuestionFileAt,
                                       recallix::review::RunReview, recallix::EditQuestionFile,
                                       recallix::review::RunReviewOfAnotherDeck);
}

int main(int argc, char** argv) {
  win::ShowMessagesInBoxes();
  // The one argument the program takes: a question file, drilled as if chosen in File | Open.
  application.SetQuestionFile(recallix::QuestionFileArgument(argc, argv));
  return win::WinMain(argc, argv, application);
}
