// Faults of real processes and file systems while the profile service saves: a writer killed
// at random moments, a file system that runs out of space or inodes, and files far larger
// than anyone writes by hand.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/profile.h"
#include "platform/files/profile_testing.h"
#include "question_file_fixture.h"

namespace {

using recallix::testing::ReadBytes;
using recallix::testing::TempDirectory;
using recallix::testing::WriteBytes;
namespace fs = std::filesystem;

std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

std::string Read(const fs::path& file, const char* key, unsigned size = 1024) {
  std::vector<char> buffer(size);
  const unsigned n =
      win::GetPrivateProfileString("RECALLIX", key, "!", buffer.data(), size, file.c_str());
  return std::string(buffer.data(), n);
}

bool Write(const fs::path& file, const char* key, const std::string& value) {
  return win::WritePrivateProfileString("RECALLIX", key, value.c_str(), file.c_str()) == 1;
}

int IterationsFromEnvironment(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int n = text != nullptr ? std::atoi(text) : 0;
  return n > 0 ? n : fallback;
}

// --- a writer killed at random moments -----------------------------------------------------

// The temporary files of the profile service: hidden, named after the file, ending in .tmp.
const std::regex kTemporaryName(R"(\.q\.rcq\.[0-9a-f]+-[0-9a-f]+-[0-9a-f]+\.tmp)");

// A child saves PriorityList over and over, alternating two large values of different
// lengths, and is killed with SIGKILL after a random delay. The file must then hold exactly
// the old content or one of the two new ones. A killed writer may leave its temporary file;
// each must carry the hidden temporary name, never a name the file dialog lists, and hold a
// beginning of a full content. RECALLIX_KILL_ITERATIONS sets the number of kills (200).
TEST(KilledWriterTest, FileIsAlwaysTheOldOrTheNewContent) {
  TempDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "q.rcq";
  const std::string head =
      "; a question file\n[RECALLIX]\nMaximumQuestion=3\n1=Q1\n2=A1\n3=Q3\n4=A3\nNoPriority=  1\n"
      "PriorityList=";
  const std::string tail = "\nFrequency= 50\n; the end\n";
  const std::string values[] = {std::string(300000, '1'), std::string(150000, '2')};
  const std::string initial = head + "0000" + tail;
  const std::string contents[] = {initial, head + values[0] + tail, head + values[1] + tail};

  // The kills are spread over about one and a half rounds of the child's loop, however fast
  // this machine writes at the moment.
  WriteBytes(file, initial);
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < 2; ++round) {
    for (const std::string& value : values) ASSERT_TRUE(Write(file, "PriorityList", value));
  }
  const auto round = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - start) /
                     2;
  const int longest = std::clamp(static_cast<int>(round.count() * 3 / 2), 2000, 200000);

  const int iterations = IterationsFromEnvironment("RECALLIX_KILL_ITERATIONS", 200);
  std::random_device device;
  const unsigned seed = device();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delayMicroseconds(0, longest);
  int seen[3] = {};
  int leftovers = 0;
  for (int i = 0; i < iterations; ++i) {
    WriteBytes(file, initial);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(20);  // Never outlive a parent that failed to kill.
      for (;;) {
        for (const std::string& value : values) Write(file, "PriorityList", value);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    const std::string now = ReadBytes(file);
    int which = -1;
    for (int c = 0; c < 3; ++c) {
      if (now == contents[c]) which = c;
    }
    ASSERT_NE(which, -1) << "kill " << i << " left a file of " << now.size() << " bytes";
    ++seen[which];
    const std::string value = Read(file, "PriorityList", 400000);
    EXPECT_EQ(value, which == 0 ? "0000" : values[which - 1]);

    for (const std::string& name : Listing(dir.Path())) {
      if (name == "q.rcq") continue;
      ++leftovers;
      EXPECT_TRUE(std::regex_match(name, kTemporaryName)) << name;
      const std::string partial = ReadBytes(dir.Path() / name);
      bool isBeginning = false;
      for (const std::string& c : contents)
        isBeginning |= c.compare(0, partial.size(), partial) == 0;
      EXPECT_TRUE(isBeginning) << name << " holds " << partial.size() << " unexpected bytes";
      fs::remove(dir.Path() / name);
    }
  }
  // The kills must have landed all over the loop, or the test proved nothing.
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
  std::printf(
      "%d kills within %d us: old content %d, first value %d, second value %d; %d "
      "temporary files left by killed writers\n",
      iterations, longest, seen[0], seen[1], seen[2], leftovers);

  // A leftover temporary file does not disturb the next save.
  WriteBytes(dir.Path() / ".q.rcq.1-1-1.tmp", "partial");
  EXPECT_TRUE(Write(file, "PriorityList", "0101"));
  EXPECT_EQ(ReadBytes(file), head + "0101" + tail);
}

// --- a file system without space or inodes -------------------------------------------------

// Runs `body` in a child process that has mounted a small memory file system of its own, with
// `options`, at `mountPoint`. The mount lives in the child's own mount namespace and goes
// with it. Returns the child's report: empty when every check passed, "skip: ..." when no
// file system can be mounted here.
std::string InSmallFileSystem(const fs::path& mountPoint, const char* options,
                              const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(pipeEnds[0]);
    auto report = [&](const std::string& text) {
      if (::write(pipeEnds[1], text.data(), text.size()) < 0) ::_exit(3);
      ::_exit(0);
    };
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
      // Without privileges, a user namespace of its own gives the child the right to mount.
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) report("skip: no mount namespace");
      WriteBytes("/proc/self/setgroups", "deny");
      WriteBytes("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      WriteBytes("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    // Nothing mounted here may reach the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) {
      report(std::string("skip: cannot mount a file system: ") + std::strerror(errno));
    }
    report(body());
  }
  ::close(pipeEnds[1]);
  std::string report;
  char chunk[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) report.append(chunk, n);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report += " (child failed)";
  return report;
}

// Takes what the file system has left: all of its space in one file, or all of its inodes in
// empty files.
void Exhaust(const fs::path& dir, bool inodes) {
  const std::string block(4096, 'f');
  for (int i = 0;; ++i) {
    const std::string name = (dir / ("filler" + std::to_string(i))).string();
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return;
    if (!inodes) {
      while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
      }
    }
    ::close(fd);
    if (!inodes) return;
  }
}

struct FullCase {
  const char* name;
  const char* options;  // of the memory file system
  bool inodes;          // whether the inodes run out rather than the space
};

class FullFileSystemTest : public ::testing::TestWithParam<FullCase> {};

// A save into a file system without room for the temporary file fails and leaves the old
// file and nothing else; once there is room again, the same save succeeds.
TEST_P(FullFileSystemTest, SaveFailsAndLeavesTheOldFile) {
  TempDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path mount = dir.Path() / "small";
  fs::create_directory(mount);
  const std::string report = InSmallFileSystem(mount, GetParam().options, [&]() -> std::string {
    const fs::path file = mount / "q.rcq";
    const std::string original =
        "[RECALLIX]\n1=Q\n2=A\nPriorityList=0000\n" + std::string(8000, ';') + "\n";
    WriteBytes(file, original);
    if (ReadBytes(file) != original) return "could not make the file";
    const fs::path fillers = mount / "fillers";
    fs::create_directory(fillers);
    Exhaust(fillers, GetParam().inodes);
    std::string failures;
    const std::string probe = (mount / "probe").string();
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0 && ::write(fd, original.data(), 4096) == 4096) failures += "room was left; ";
    if (fd >= 0) ::close(fd);
    ::unlink(probe.c_str());
    if (Write(file, "PriorityList", "0101")) failures += "the save reported success; ";
    if (ReadBytes(file) != original) failures += "the file changed; ";
    if (Listing(mount) != std::set<std::string>{"q.rcq", "fillers"}) {
      failures += "something was left beside the file; ";
    }
    std::error_code ignored;
    fs::remove_all(fillers, ignored);
    if (!Write(file, "PriorityList", "0101")) failures += "the save failed with room again; ";
    std::string expected = original;
    expected.replace(expected.find("0000"), 4, "0101");
    if (ReadBytes(file) != expected) failures += "the save with room again went wrong; ";
    return failures;
  });
  if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
  EXPECT_EQ(report, "");
}

INSTANTIATE_TEST_SUITE_P(Table, FullFileSystemTest,
                         ::testing::Values(FullCase{"NoSpace", "size=64k", false},
                                           FullCase{"NoInode", "size=1m,nr_inodes=8", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- files far larger than anyone writes ----------------------------------------------------

// Real bytes of 50 MB, no sparse file: reads give their defaults, writes are refused, and
// nothing is left beside the file.
TEST(LargeFileTest, FileAboveTheLimitIsNeitherReadNorWritten) {
  TempDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "q.rcq";
  std::string content = "[RECALLIX]\nMaximumQuestion=1\n1=Q\n2=A\nNoPriority=  1\n";
  const std::string line = "; " + std::string(98, 'x') + "\n";
  while (content.size() < 50'000'000) content += line;
  WriteBytes(file, content);
  EXPECT_EQ(win::GetPrivateProfileInt("RECALLIX", "NoPriority", 2, file.c_str()), 2);
  EXPECT_EQ(Read(file, "  1"), "!");
  EXPECT_FALSE(Write(file, "NoPriority", "  1"));
  EXPECT_FALSE(Write(file, "PriorityList", "0000"));
  EXPECT_TRUE(ReadBytes(file) == content) << "the file changed";
  EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"q.rcq"});
}

// Lines of 10 MB and 5 MB inside the limit: values are read cut to the buffer, and a save
// changes nothing but its own value.
TEST(LargeFileTest, LongLinesWithinTheLimitReadAndSave) {
  TempDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "q.rcq";
  const std::string question(10'000'000, 'q');
  const std::string comment = ";" + std::string(5'000'000, 'c') + "\n";
  const std::string head = "[RECALLIX]\nMaximumQuestion=1\n1=" + question + "\n2=A\n" + comment;
  WriteBytes(file, head + "PriorityList=0000\n");
  EXPECT_EQ(Read(file, "  1"), question.substr(0, 1023));
  EXPECT_EQ(Read(file, "  2"), "A");
  EXPECT_TRUE(Write(file, "PriorityList", "0101"));
  EXPECT_TRUE(Write(file, "Frequency", " 50"));
  EXPECT_TRUE(ReadBytes(file) == head + "PriorityList=0101\nFrequency= 50\n")
      << "bytes outside the two keys changed";
  EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"q.rcq"});
}

// --- other programs writing the file ---------------------------------------------------------

// A directory in $TMPDIR (else /tmp): the races below are about the order of renames and
// looks, not the disk; TMPDIR on a memory file system lets them run many times a second.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = fs::temp_directory_path() / "recallix-race-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

// Waits for a child and gives its exit code, or -1 when it did not exit.
int ExitCodeOf(pid_t child) {
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string EditorContent(int lines) {
  std::string content = "; kept in an editor\n[RECALLIX]\nMaximumQuestion=9\nPriorityList=0000\n";
  for (int i = 0; i < lines; ++i) content += "; line " + std::to_string(i) + " of the deck\n";
  return content;
}

// An editor that saves in place: it truncates the file, writes half of its text, pauses for
// 0.3 s and writes the rest. A save that starts in the pause (told through `started`) must
// wait for the file to settle, so that no line of the editor is lost and the save lands too.
// Each run is a pair of processes on a file of its own; the runs go on at the same time.
// RECALLIX_EDITOR_RUNS sets their number (50).
TEST(EditorSavingInPlaceTest, NoLineIsLost) {
  ScratchDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  const int runs = IterationsFromEnvironment("RECALLIX_EDITOR_RUNS", 50);
  const std::string content = EditorContent(6000);
  const std::string before = EditorContent(10);
  std::vector<pid_t> savers;
  for (int run = 0; run < runs; ++run) {
    const fs::path file = dir.Path() / ("q" + std::to_string(run) + ".rcq");
    WriteBytes(file, before);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      ::alarm(30);
      win::profile_detail::SetWriteSettleTimeForTesting(-1);  // The program's own wait.
      int started[2];
      if (::pipe(started) != 0) ::_exit(10);
      const pid_t editor = ::fork();
      if (editor == 0) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
        const std::size_t half = content.size() / 2;
        if (fd < 0 || ::write(fd, content.data(), half) != static_cast<ssize_t>(half)) ::_exit(11);
        if (::write(started[1], "s", 1) != 1) ::_exit(12);
        ::usleep(300'000);
        const std::size_t rest = content.size() - half;
        if (::write(fd, content.data() + half, rest) != static_cast<ssize_t>(rest)) ::_exit(13);
        ::_exit(::close(fd) == 0 ? 0 : 14);
      }
      char byte = 0;
      if (editor < 0 || ::read(started[0], &byte, 1) != 1) ::_exit(15);
      const bool saved = Write(file, "PriorityList", "0101");
      if (ExitCodeOf(editor) != 0) ::_exit(16);
      ::_exit(saved ? 0 : 17);
    }
    savers.push_back(saver);
  }
  int failedSaves = 0;
  for (const pid_t saver : savers) {
    const int code = ExitCodeOf(saver);
    ASSERT_TRUE(code == 0 || code == 17) << "a run went wrong: " << code;
    failedSaves += code == 17;
  }
  std::string expected = content;
  expected.replace(expected.find("PriorityList=0000"), 17, "PriorityList=0101");
  int linesLost = 0;
  for (int run = 0; run < runs; ++run) {
    const std::string now = ReadBytes(dir.Path() / ("q" + std::to_string(run) + ".rcq"));
    if (now != expected) {
      ADD_FAILURE() << "run " << run << ": " << now.size()
                    << " bytes, not the editor's text with the save";
      linesLost += static_cast<int>(std::count(content.begin(), content.end(), '\n') -
                                    std::count(now.begin(), now.end(), '\n'));
    }
  }
  EXPECT_EQ(failedSaves, 0);
  std::printf("%d editor runs: %d lines lost, %d saves failed\n", runs, linesLost, failedSaves);
  EXPECT_EQ(Listing(dir.Path()).size(), static_cast<std::size_t>(runs)) << "temporary files left";
}

// A file that never settles: the save gives up with kBusy after its time and writes nothing,
// so the editor's last text stands.
TEST(EditorSavingInPlaceTest, FileThatNeverSettlesIsNotWritten) {
  ScratchDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "q.rcq";
  const std::string texts[] = {EditorContent(100), EditorContent(200)};
  WriteBytes(file, texts[0]);
  const pid_t editor = ::fork();
  ASSERT_GE(editor, 0);
  if (editor == 0) {
    // Saves in place every 50 ms for 1.5 s.
    for (int i = 0; i < 30; ++i) {
      const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
      const std::string& text = texts[i % 2];
      if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::_exit(1);
      }
      ::close(fd);
      ::usleep(50'000);
    }
    ::_exit(0);
  }
  ::usleep(20'000);
  win::profile_detail::SetWriteSettleTimeForTesting(200'000'000, 600'000'000);
  const auto start = std::chrono::steady_clock::now();
  const bool saved = Write(file, "PriorityList", "0101");
  const auto waited = std::chrono::steady_clock::now() - start;
  const win::ProfileWriteError cause = win::GetLastProfileWriteError();
  win::profile_detail::SetWriteSettleTimeForTesting(0);
  ASSERT_EQ(ExitCodeOf(editor), 0);
  EXPECT_FALSE(saved);
  EXPECT_EQ(cause, win::ProfileWriteError::kBusy);
  EXPECT_LT(waited, std::chrono::seconds(2)) << "the wait is bounded";
  EXPECT_EQ(ReadBytes(file), texts[1]);
  EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"q.rcq"});
}

// A file this process wrote last needs no wait: two saves in a row of a drill take no time.
TEST(EditorSavingInPlaceTest, OwnWriteNeedsNoWait) {
  ScratchDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "q.rcq";
  WriteBytes(file, EditorContent(10));
  win::profile_detail::SetWriteSettleTimeForTesting(0);
  ASSERT_TRUE(Write(file, "PriorityList", "0101"));
  win::profile_detail::SetWriteSettleTimeForTesting(-1);
  const auto start = std::chrono::steady_clock::now();
  const bool saved = Write(file, "PriorityList", "0202") && Write(file, "Frequency", " 50");
  const auto took = std::chrono::steady_clock::now() - start;
  win::profile_detail::SetWriteSettleTimeForTesting(0);
  EXPECT_TRUE(saved);
  EXPECT_LT(took, std::chrono::milliseconds(400));
}

// Writers in other processes, each setting its own key over and over in one file. A write
// that reported success must never be undone by another's rename: at the end every key holds
// at least the last value its writer was told had been saved, and no other line is lost.
// RECALLIX_RACE_WRITES sets the writes per writer (2000).
TEST(RenameRaceTest, NoSavedWriteIsUndone) {
  ScratchDirectory dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "q.rcq";
  constexpr int kWriters = 6;
  const int writes = IterationsFromEnvironment("RECALLIX_RACE_WRITES", 2000);
  const std::string head = EditorContent(50);
  WriteBytes(file, head);
  struct Report {
    int lastSaved = 0;
    int failed = 0;
  };
  std::vector<pid_t> children;
  int reports[2];
  ASSERT_EQ(::pipe(reports), 0);
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::alarm(120);
      Report report;
      const std::string key = "Writer" + std::to_string(w);
      for (int i = 1; i <= writes; ++i) {
        if (Write(file, key.c_str(), std::to_string(i))) {
          report.lastSaved = i;
        } else {
          ++report.failed;
        }
      }
      const int message[3] = {w, report.lastSaved, report.failed};
      ::_exit(::write(reports[1], message, sizeof message) == sizeof message ? 0 : 1);
    }
    children.push_back(child);
  }
  ::close(reports[1]);
  Report got[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    int message[3];
    ASSERT_EQ(::read(reports[0], message, sizeof message), static_cast<ssize_t>(sizeof message));
    got[message[0]] = {message[1], message[2]};
  }
  ::close(reports[0]);
  for (const pid_t child : children) EXPECT_EQ(ExitCodeOf(child), 0);
  int undone = 0;
  int failed = 0;
  for (int w = 0; w < kWriters; ++w) {
    const std::string key = "Writer" + std::to_string(w);
    const int value = std::atoi(Read(file, key.c_str()).c_str());
    EXPECT_GE(value, got[w].lastSaved) << key;
    undone += value < got[w].lastSaved;
    failed += got[w].failed;
  }
  // Without the writers' lines the file is what it was.
  std::string others;
  std::istringstream lines(ReadBytes(file));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Writer", 0) != 0) others += line + "\n";
  }
  EXPECT_EQ(others, head) << "lines of the file were lost";
  std::printf("%d writers x %d writes: %d saved writes undone, %d writes failed\n", kWriters,
              writes, undone, failed);
  EXPECT_EQ(Listing(dir.Path()), std::set<std::string>{"q.rcq"});
}

// --- access control lists and extended attributes ----------------------------------------

// The output of a command, or nullopt when it failed.
std::optional<std::string> Output(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char chunk[512];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

std::string Acl(const fs::path& file) {
  return Output("getfacl -cp '" + file.string() + "'").value_or("getfacl failed");
}

std::string Attribute(const fs::path& file, const char* name) {
  char value[256];
  const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
  return n < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(n));
}

class AccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    file_ = dir_.Path() / "q.rcq";
    WriteBytes(file_, "[RECALLIX]\nMaximumQuestion=1\nPriorityList=0000\n");
    ASSERT_EQ(::chmod(file_.c_str(), 0640), 0);
    if (!Output("setfacl -m u:4242:rw '" + file_.string() + "'")) {
      GTEST_SKIP() << "no access control lists here (the acl package, a file system with them)";
    }
  }
  ScratchDirectory dir_;
  fs::path file_;
};

// 0640 with a named user who may write: the mask shows as the group's bits (0660), and a
// save that copied only those bits gave the group write access and took the named user's.
TEST_F(AccessTest, AclAndAttributesAreKept) {
  ASSERT_EQ(::setxattr(file_.c_str(), "user.origin", "deck shop", 9, 0), 0)
      << "no user attributes on this file system";
  const std::string acl = Acl(file_);
  ASSERT_NE(acl.find("user:4242:rw-"), std::string::npos) << acl;
  const mode_t mode = StatOf(file_).st_mode & 07777;
  ASSERT_TRUE(Write(file_, "PriorityList", "0101"));
  EXPECT_EQ(ReadBytes(file_), "[RECALLIX]\nMaximumQuestion=1\nPriorityList=0101\n");
  EXPECT_EQ(Acl(file_), acl);
  EXPECT_EQ(StatOf(file_).st_mode & 07777, mode);
  EXPECT_EQ(Attribute(file_, "user.origin"), "deck shop");
}

// A folder's default list is for new files: a file without a list of its own gets none from
// a save.
TEST_F(AccessTest, FolderDefaultIsNotAddedToAFileWithoutList) {
  ASSERT_TRUE(Output("setfacl -b '" + file_.string() + "'"));
  ASSERT_TRUE(Output("setfacl -d -m u:4343:rwx '" + dir_.Path().string() + "'"));
  const std::string acl = Acl(file_);
  ASSERT_EQ(acl.find("4343"), std::string::npos) << acl;
  ASSERT_TRUE(Write(file_, "PriorityList", "0101"));
  EXPECT_EQ(Acl(file_), acl);
  EXPECT_EQ(StatOf(file_).st_mode & 07777, 0640u);
}

// What cannot be kept makes the save fail, the file as it was: an owner the writer cannot
// give the file to, and an attribute it may not set.
TEST_F(AccessTest, WhatCannotBeKeptFailsTheWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
  const fs::path owned = dir_.Path() / "owned.rcq";
  const fs::path labelled = dir_.Path() / "labelled.rcq";
  const std::string content = "[RECALLIX]\nPriorityList=0000\n";
  WriteBytes(owned, content);
  WriteBytes(labelled, content);
  // Writable by anyone, but owned by another user than the writer.
  ASSERT_EQ(::chown(owned.c_str(), 4242, 4242), 0);
  ASSERT_EQ(::chmod(owned.c_str(), 0666), 0);
  // The writer's own file, with an attribute of the security namespace only root may set.
  ASSERT_EQ(::chown(labelled.c_str(), 65534, 65534), 0);
  const bool label = ::setxattr(labelled.c_str(), "security.recallix", "x", 1, 0) == 0;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    if (Write(owned, "PriorityList", "0101")) ::_exit(11);
    if (win::GetLastProfileWriteError() != win::ProfileWriteError::kAccessNotKept) ::_exit(12);
    if (label && Write(labelled, "PriorityList", "0101")) ::_exit(13);
    if (label && win::GetLastProfileWriteError() != win::ProfileWriteError::kAccessNotKept) {
      ::_exit(14);
    }
    ::_exit(0);
  }
  EXPECT_EQ(ExitCodeOf(child), 0);
  EXPECT_EQ(ReadBytes(owned), content);
  EXPECT_EQ(StatOf(owned).st_uid, 4242u);
  EXPECT_EQ(ReadBytes(labelled), content);
  EXPECT_EQ(Listing(dir_.Path()), (std::set<std::string>{"q.rcq", "owned.rcq", "labelled.rcq"}));
  if (!label) GTEST_SKIP() << "no security attributes here; the owner case passed";
}

}  // namespace
