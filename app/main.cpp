// Recallix: the application object lives for the whole run of the program.
#include "app/drillapplication.h"
#include "drill/drillloop.h"

namespace {
recallix::DrillApplication application(recallix::RunQuestionFile);
}

int main(int argc, char** argv) { return win::WinMain(argc, argv, application); }
