// Recallix: the application object lives for the whole run of the program.
#include "app/drillapplication.h"
#include "drill/drillloop.h"
#include "review/reviewloop.h"

namespace {
recallix::DrillApplication application(recallix::RunQuestionFile, recallix::review::RunReview);
}

int main(int argc, char** argv) { return win::WinMain(argc, argv, application); }
