// Runs one of the built command-line programs as a process of its own, as a shell would, for
// the tests of what it prints and the status it exits with.
#pragma once

#include <fcntl.h>
#include <spawn.h>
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

namespace recallix::testing {

struct ProgramRun {
  int status = -1;  ///< The exit status; -1 when the program did not exit by itself.
  std::string out;
  std::string err;
};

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
  auto slurp = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  run.out = slurp(outFile);
  run.err = slurp(errFile);
  std::filesystem::remove(outFile);
  std::filesystem::remove(errFile);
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
      if (const char* old = std::getenv(kNames[i])) saved_[i] = old;
      if (values[i]) {
        ::setenv(kNames[i], values[i], 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
      if (saved_[i]) {
        ::setenv(kNames[i], saved_[i]->c_str(), 1);
      } else {
        ::unsetenv(kNames[i]);
      }
    }
  }
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

 private:
  static constexpr std::array<const char*, 4> kNames = {"LANGUAGE", "LC_ALL", "LC_MESSAGES",
                                                        "LANG"};
  std::array<std::optional<std::string>, 4> saved_;
};

}  // namespace recallix::testing
