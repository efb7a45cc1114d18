// Runs one of the built command-line programs as a process of its own, as a shell would, for
// the tests of what it prints and the status it exits with.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "saved_environment.h"

namespace recallix::testing {

struct ProgramRun {
  int status = -1;  ///< The exit status; -1 when the program did not exit by itself.
  std::string out;
  std::string err;
};

/// Moves what a child wrote to `outFile` and `errFile` into `run`, and removes the files.
inline void TakeOutput(ProgramRun& run, const std::filesystem::path& outFile,
                       const std::filesystem::path& errFile) {
  auto slurp = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  run.out = slurp(outFile);
  run.err = slurp(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
}

/// Runs `program` with `args` in the folder `cwd` (the test's own when empty), its standard
/// output and error caught in two files of `scratch`, which are removed again.
inline ProgramRun RunProgram(const std::string& program, std::vector<std::string> args,
                             const std::filesystem::path& cwd,
                             const std::filesystem::path& scratch) {
  const std::filesystem::path outFile = scratch / ".stdout", errFile = scratch / ".stderr";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  ProgramRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  TakeOutput(run, outFile, errFile);
  return run;
}

/// What a child may spend. Under AddressSanitizer, whose shadow memory no address-space limit
/// leaves room for, the memory bound is its resident-set limit instead.
struct Limits {
  std::size_t memoryMiB = 2048;
  unsigned cpuSeconds = 30;
  unsigned wallSeconds = 120;  ///< A child that blocks is killed by an alarm.
};

/// RunProgram in a child bound by `limits`; `input` (when given) is fed to it through a pipe on
/// its standard input. `signal` is the signal that ended it, 0 when it exited.
struct LimitedRun : ProgramRun {
  int signal = 0;
};

inline LimitedRun RunProgramLimited(const std::string& program, std::vector<std::string> args,
                                    const std::filesystem::path& scratch, const Limits& limits,
                                    const std::string* input = nullptr,
                                    const std::vector<std::string>& environment = {}) {
  const std::filesystem::path outFile = scratch / ".stdout", errFile = scratch / ".stderr";
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
#if defined(__SANITIZE_ADDRESS__)
  const bool asan = true;
#else
  const bool asan = false;
#endif
  if (asan) {
    std::string options = "ASAN_OPTIONS=hard_rss_limit_mb=" + std::to_string(limits.memoryMiB);
    for (auto it = env.begin(); it != env.end(); ++it) {
      if (it->starts_with("ASAN_OPTIONS=")) {
        options += ":" + it->substr(13);
        env.erase(it);
        break;
      }
    }
    env.push_back(options);
  }
  for (const std::string& e : environment) env.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  if (input != nullptr && pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  LimitedRun run;
  const pid_t pid = fork();
  if (pid == 0) {
    if (input != nullptr) dup2(pipeFds[0], 0);
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    if (!asan) {
      const rlim_t bytes = static_cast<rlim_t>(limits.memoryMiB) << 20;
      const struct rlimit memory { bytes, bytes };
      setrlimit(RLIMIT_AS, &memory);
    }
    const struct rlimit cpu { limits.cpuSeconds, limits.cpuSeconds + 1 };
    setrlimit(RLIMIT_CPU, &cpu);
    alarm(limits.wallSeconds);  // survives exec
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  if (input != nullptr) {
    close(pipeFds[0]);
    // A child that stops reading (one that reads only the start) must not block this write.
    signal(SIGPIPE, SIG_IGN);
    for (std::size_t done = 0; done < input->size();) {
      const ssize_t n = write(pipeFds[1], input->data() + done, input->size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(pipeFds[1]);
  }
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  }
  TakeOutput(run, outFile, errFile);
  return run;
}

/// The locale variables a program started now sees (null: unset), restored at the end of the
/// scope: the language the programs speak is chosen from them.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* language, const char* lcAll, const char* lcMessages,
                    const char* lang) {
    const std::array<const char*, 4> values = {language, lcAll, lcMessages, lang};
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (values[i]) {
        ::setenv(kNames[i], values[i], 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }

 private:
  static constexpr std::array<const char*, 4> kNames = {"LANGUAGE", "LC_ALL", "LC_MESSAGES",
                                                        "LANG"};
  const SavedEnvironment saved_{kNames};
};

}  // namespace recallix::testing
