// Recallix: the application object lives for the whole run of the program.
#include "app/drillapplication.h"

namespace {
recallix::DrillApplication application(recallix::MainWindow::DrillQuestionFile);
}

int main(int argc, char** argv) { return win::WinMain(argc, argv, application); }
