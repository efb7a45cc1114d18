// A helper process that holds the lock of a question file until the test kills it.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace recallix::testing {

class LockHolderProcess {
 public:
  /// Starts the helper on `fileName` and waits for its word: "held", "elsewhere" or
  /// "unavailable" (empty when it never said anything).
  explicit LockHolderProcess(const std::string& fileName) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* const argv[] = {const_cast<char*>(RECALLIX_LOCK_HOLDER),
                          const_cast<char*>(fileName.c_str()), nullptr};
    if (posix_spawn(&pid_, RECALLIX_LOCK_HOLDER, &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char c;
    while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') word_ += c;
    ::close(out[0]);
  }
  ~LockHolderProcess() { Kill(); }
  LockHolderProcess(const LockHolderProcess&) = delete;
  LockHolderProcess& operator=(const LockHolderProcess&) = delete;

  const std::string& Word() const { return word_; }
  /// SIGKILL, as a crash or the task manager would, and waits until it is gone.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string word_;
};

}  // namespace recallix::testing
