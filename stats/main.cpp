// recallix-stats: the statistics of question files from their review logs.
#include <cstdio>

#include "stats/command.h"
#include "util/language.h"

int main(int argc, char** argv) {
  recallix::UseMessageCatalogue();
  return recallix::stats::RunStatsCommand(argc, argv, stdout, stderr);
}
