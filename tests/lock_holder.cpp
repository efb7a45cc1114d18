// Another copy of the program, as far as the question-file lock goes: takes the lock of the
// file named by its argument, says on its output whether it got it ("held", "elsewhere" or
// "unavailable"), and keeps it until it is killed.
#include <unistd.h>

#include <cstdio>

#include "platform/files/filelock.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  win::FileLock lock;
  const win::FileLockResult result = lock.Acquire(argv[1]);
  std::puts(result == win::FileLockResult::kHeld            ? "held"
            : result == win::FileLockResult::kHeldElsewhere ? "elsewhere"
                                                            : "unavailable");
  std::fflush(stdout);
  for (;;) ::pause();
}
