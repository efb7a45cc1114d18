// recallix-check: reports the problems of question files as the drill would meet them.
#include <cstdio>

#include "check/check.h"
#include "util/language.h"

int main(int argc, char** argv) {
  recallix::UseMessageCatalogue();
  return recallix::check::RunCheckCommand(argc, argv, stdout, stderr);
}
