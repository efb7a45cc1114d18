// Two machines, one deck, the real sync tool: two Syncthing instances on the loopback address,
// each with its own home, share a folder. Both review the deck while the link is down; when it
// comes up Syncthing keeps one version under the deck's name and makes a conflict copy of the
// other (and of the review log); Recallix merges the copy, and every grade of both machines is
// in the deck and its log. Nothing leaves the machine: global and local discovery, relays, NAT
// traversal, STUN, crash and usage reporting and upgrades are off, and each device knows the
// other only by 127.0.0.1. The test starts and stops both instances and bounds every wait.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "history/reviewlog.h"
#include "platform/files/profile.h"
#include "question_file_fixture.h"
#include "review/deck.h"
#include "review/schedule.h"
#include "sync/conflictname.h"
#include "sync/merge.h"

extern char** environ;

namespace recallix::sync {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using recallix::testing::ReadBytes;
using recallix::testing::WriteBytes;

// A port nothing listens on now, on the loopback address.
int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  close(s);
  return ntohs(address.sin_port);
}

// Runs syncthing with `args` and HOME set to `home`; its output goes to `log`.
pid_t Spawn(const fs::path& home, std::vector<std::string> args, const fs::path& log) {
  args.insert(args.begin(), "syncthing");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = {"HOME=" + home.string(), "STNOUPGRADE=1",
                                        "STNORESTART=1", "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  for (std::string& v : variables) env.push_back(v.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  if (posix_spawnp(&pid, "syncthing", &actions, nullptr, argv.data(), env.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool WaitUntil(std::chrono::seconds limit, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(100ms);
  }
  return done();
}

struct Machine {
  std::string name;
  fs::path home, folder;
  std::string id;
  int listen = 0, gui = 0;
  pid_t pid = -1;
};

std::string Config(const Machine& self, const Machine& other) {
  const auto device = [](const Machine& m) {
    return "  <device id=\"" + m.id + "\" name=\"" + m.name +
           "\" compression=\"metadata\" introducer=\"false\">\n    <address>tcp://127.0.0.1:" +
           std::to_string(m.listen) + "</address>\n    <paused>false</paused>\n  </device>\n";
  };
  return "<configuration version=\"36\">\n"
         "  <folder id=\"decks\" label=\"decks\" path=\"" + self.folder.string() +
         "\" type=\"sendreceive\" rescanIntervalS=\"1\" fsWatcherEnabled=\"false\" "
         "ignorePerms=\"false\" autoNormalize=\"true\">\n"
         "    <device id=\"" + self.id + "\"></device>\n    <device id=\"" + other.id +
         "\"></device>\n    <minDiskFree unit=\"%\">0</minDiskFree>\n"
         "    <maxConflicts>10</maxConflicts>\n  </folder>\n" +
         device(self) + device(other) +
         "  <gui enabled=\"true\" tls=\"false\">\n    <address>127.0.0.1:" + std::to_string(self.gui) +
         "</address>\n    <apikey>recallix-test-" + self.name + "</apikey>\n  </gui>\n"
         "  <options>\n"
         "    <listenAddress>tcp://127.0.0.1:" + std::to_string(self.listen) + "</listenAddress>\n"
         "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
         "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
         "    <relaysEnabled>false</relaysEnabled>\n"
         "    <natEnabled>false</natEnabled>\n"
         "    <stunKeepaliveStartS>0</stunKeepaliveStartS>\n"
         "    <urAccepted>-1</urAccepted>\n"
         "    <crashReportingEnabled>false</crashReportingEnabled>\n"
         "    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
         "    <announceLANAddresses>false</announceLANAddresses>\n"
         "    <startBrowser>false</startBrowser>\n"
         "    <reconnectionIntervalS>1</reconnectionIntervalS>\n"
         "    <minHomeDiskFree unit=\"%\">0</minHomeDiskFree>\n"
         "  </options>\n</configuration>\n";
}

// The review's grades of `questions` at `now`, as the review loop gives them: the log line
// first, then the schedule.
void Review(const fs::path& deckPath, const std::vector<int>& questions, review::Grade grade,
            review::UnixTime now) {
  review::SetClock([now] { return now; });
  review::Deck deck = review::LoadDeck(deckPath.c_str());
  const review::Scheduler scheduler = review::DeckScheduler(deck);
  for (review::ReviewQuestion& q : deck.questions) {
    if (std::find(questions.begin(), questions.end(), q.number) == questions.end()) continue;
    const review::Outcome outcome = scheduler.Next(q.memory, now, grade);
    history::LoggedReview line;
    line.moment = now * 1000 + q.number;
    line.question = q.number;
    line.digest = q.digest;
    line.grade = static_cast<int>(grade);
    line.before = q.memory;
    line.after = outcome.state;
    ASSERT_TRUE(history::AppendToLog(history::LogPathOf(deckPath.string()), line));
    if (q.memory.state == review::CardState::kNew) ++deck.newSeenUnsaved;
    q.memory = outcome.state;
    q.changed = true;
  }
  ASSERT_TRUE(review::SaveDeck(deck, review::ReviewDayOf(now)));
  review::SetClock({});
}

class SyncthingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"laptop", "desktop"}) {
      Machine m;
      m.name = name;
      m.home = dir_.Path() / name / "home";
      m.folder = dir_.Path() / name / "decks";
      fs::create_directories(m.home);
      fs::create_directories(m.folder);
      const fs::path log = dir_.Path() / name / "syncthing.log";
      int status = 0;
      pid_t pid = Spawn(m.home, {"generate", "--home=" + m.home.string(), "--no-default-folder",
                                 "--skip-port-probing"}, log);
      ASSERT_GT(pid, 0) << "syncthing is not installed";
      waitpid(pid, &status, 0);
      ASSERT_EQ(status, 0) << ReadBytes(log);
      const fs::path idFile = dir_.Path() / name / "id";
      pid = Spawn(m.home, {"serve", "--home=" + m.home.string(), "--device-id"}, idFile);
      waitpid(pid, &status, 0);
      m.id = ReadBytes(idFile);
      while (!m.id.empty() && (m.id.back() == '\n' || m.id.back() == '\r')) m.id.pop_back();
      ASSERT_EQ(m.id.size(), 63u) << m.id;
      m.listen = FreePort();
      m.gui = FreePort();
      machines_.push_back(m);
    }
    for (int i = 0; i < 2; ++i)
      WriteBytes(machines_[i].home / "config.xml", Config(machines_[i], machines_[1 - i]));
  }
  void TearDown() override { StopAll(); }

  void StartAll() {
    for (Machine& m : machines_) {
      const fs::path log = m.home.parent_path() / "syncthing.log";
      m.pid = Spawn(m.home, {"serve", "--home=" + m.home.string(), "--no-browser", "--no-restart",
                             "--no-upgrade", "--logfile=" + log.string(), "--logflags=0"},
                    "/dev/null");
      ASSERT_GT(m.pid, 0);
    }
  }
  void StopAll() {
    for (Machine& m : machines_) {
      if (m.pid <= 0) continue;
      kill(m.pid, SIGTERM);
      int status = 0;
      if (!WaitUntil(20s, [&] { return waitpid(m.pid, &status, WNOHANG) == m.pid; })) {
        kill(m.pid, SIGKILL);
        waitpid(m.pid, &status, 0);
      }
      m.pid = -1;
    }
  }
  std::string Logs(bool whole = false) const {
    std::string all;
    for (const Machine& m : machines_)
      all += "--- " + m.name + "\n" + ReadBytes(m.home.parent_path() / "syncthing.log");
    return whole || all.size() <= 6000 ? all : all.substr(all.size() - 6000);
  }

  testing::TempDirectory dir_;
  std::vector<Machine> machines_;
};

TEST_F(SyncthingTest, BothMachinesReviewWhileApartAndTheMergeKeepsEveryGrade) {
  Machine& laptop = machines_[0];
  Machine& desktop = machines_[1];
  std::string deck = "[RECALLIX]\nMaximumQuestion=11\n";
  for (int q = 1; q <= 11; q += 2)
    deck += std::to_string(q) + "=question " + std::to_string(q) + "\n" + std::to_string(q + 1) +
            "=answer " + std::to_string(q) + "\n";
  const fs::path here = laptop.folder / "deck.rcq";
  const fs::path there = desktop.folder / "deck.rcq";
  WriteBytes(here, deck);

  // The deck reaches the second machine.
  StartAll();
  ASSERT_TRUE(WaitUntil(90s, [&] { return fs::exists(there) && ReadBytes(there) == deck; }))
      << Logs();
  StopAll();

  // Apart: the laptop grades 1, 3 and 5; the desktop, an hour later, 5 (again) and 7.
  const review::UnixTime t = 1767600000;
  Review(here, {1, 3, 5}, review::Grade::kGood, t);
  Review(there, {5, 7}, review::Grade::kEasy, t + 3600);
  // Syncthing keeps the later file under the name: the desktop's.
  const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 30, 0}};
  utimensat(AT_FDCWD, there.c_str(), later, 0);
  utimensat(AT_FDCWD, history::LogPathOf(there.string()).c_str(), later, 0);
  const std::string laptopLog = ReadBytes(history::LogPathOf(here.string()));
  const std::string desktopLog = ReadBytes(history::LogPathOf(there.string()));

  // Together again: Syncthing leaves a conflict copy of the deck and of its log on the laptop.
  StartAll();
  const auto copies = [&] {
    return FindConflictCopies(here.string()).size() == 1 &&
           FindConflictCopies(history::LogPathOf(here.string())).size() == 1 &&
           ReadBytes(here) == ReadBytes(there);
  };
  ASSERT_TRUE(WaitUntil(120s, copies)) << Logs();
  StopAll();

  const std::string copy = FindConflictCopies(here.string()).front();
  const MergeResult result = MergeConflictCopy(here.string(), copy);
  ASSERT_TRUE(result.ok) << result.failedFile;
  EXPECT_TRUE(result.notes.empty());
  EXPECT_EQ(result.copy, CopyAfterMerge::kRemoved);
  EXPECT_TRUE(FindConflictCopies(here.string()).empty());
  EXPECT_TRUE(FindConflictCopies(history::LogPathOf(here.string())).empty());

  // Every grade of both machines: the laptop's 1 and 3, the desktop's later 5 and its 7.
  const review::Deck merged = review::LoadDeck(here.c_str());
  for (const review::ReviewQuestion& q : merged.questions) {
    SCOPED_TRACE(q.number);
    const bool desktopGraded = q.number == 5 || q.number == 7;
    const bool laptopGraded = q.number == 1 || q.number == 3;
    if (desktopGraded) {
      EXPECT_EQ(q.memory.lastReview, t + 3600);
    } else if (laptopGraded) {
      EXPECT_EQ(q.memory.lastReview, t);
    } else {
      EXPECT_EQ(q.memory.state, review::CardState::kNew);
    }
  }
  // Nothing was tried beyond the loopback address: the instances' logs tell of no discovery,
  // relay, port mapping, STUN, usage or crash report.
  std::string logs = Logs(true);
  std::transform(logs.begin(), logs.end(), logs.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* word : {"discover", "relay", "upnp", "nat-pmp", "stun", "usage report", "crash"})
    EXPECT_EQ(logs.find(word), std::string::npos) << word;
  EXPECT_NE(logs.find("established secure connection"), std::string::npos);

  // And every line of both logs, once.
  const history::LogContents log = history::ReadLog(history::LogPathOf(here.string()));
  EXPECT_TRUE(log.unreadable.empty());
  EXPECT_EQ(log.reviews.size(), 5u);
  const std::string joined = ReadBytes(history::LogPathOf(here.string()));
  for (const std::string* part : {&laptopLog, &desktopLog}) {
    std::size_t start = 0;
    for (std::size_t end; (end = part->find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_NE(joined.find(part->substr(start, end - start + 1)), std::string::npos);
  }
}

}  // namespace
}  // namespace recallix::sync
