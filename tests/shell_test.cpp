// The application shell on the real widgets: start-up, the main window with its menu and
// commands, the About box, the help launch, and the help viewer's file lookup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../bench/simulated_student.h"
#include "app/drillapplication.h"
#include "app/mainwindow.h"
#include "collection/settings.h"
#include "drill/drillloop.h"
#include "platform/files/profile.h"
#include "platform/windows/clientlist.h"
#include "platform/windows/helpviewer/helpfile.h"
#include "platform/windows/owl.h"
#include "platform/windows/statswindow/statswindow.h"
#include "platform/windows/testseam.h"
#include "platform/windows/user.h"
#include "program_run.h"
#include "question_file_fixture.h"
#include "resources/resources.h"
#include "review/deck.h"
#include "review/deckinview.h"
#include "review/schedule.h"
#include "saved_environment.h"
#include "stats/fitting.h"
#include "util/language.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using recallix::DrillApplication;
using recallix::MainWindow;
using win::testing::MenuEntry;
using win::testing::Modal;
using win::testing::Seam;

// No path of the program ends its loop with this code; the guard timer does.
constexpr int kLoopLeftRunning = 99;

void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh directory for one test, made the current directory while the test runs.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "recallix-shell-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
  fs::path previous_;
};

// The stand-in text editor, `bin`/editor: it writes the arguments it got, one a line, to
// `record` (whole, by a rename). Beside it a terminal as Debian's x-terminal-emulator is
// called: -e and the command's own words.
void WriteStandInEditor(const fs::path& bin, const fs::path& record) {
  fs::create_directories(bin);
  auto writeScript = [](const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
  };
  writeScript(bin / "editor", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >'" +
                                  record.string() + ".part'\nmv '" + record.string() + ".part' '" +
                                  record.string() + "'\n");
  writeScript(bin / "x-terminal-emulator", "[ \"$1\" = -e ] && shift\nexec \"$@\"\n");
}

// The stand-in editor's arguments from its record; the editor is a process of its own, so
// the record comes when it has run (empty when it never does).
std::vector<std::string> EditorArguments(const fs::path& record) {
  for (int i = 0; i < 1000 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(record);
  std::vector<std::string> got;
  for (std::string line; std::getline(in, line);) got.push_back(line);
  return got;
}

// The arguments the stand-in viewer beside this test binary was started with, once it has
// written them; empty when it has not done so in good time.
std::optional<std::vector<std::string>> ViewerArguments(const fs::path& directory) {
  const fs::path record = directory / "help-probe.args";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(record)) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const std::string bytes = ReadFile(record);
  fs::remove(record);
  std::vector<std::string> arguments;
  std::size_t start = 0;
  for (std::size_t nul; (nul = bytes.find('\0', start)) != std::string::npos; start = nul + 1) {
    arguments.push_back(bytes.substr(start, nul - start));
  }
  return arguments;
}

// A main window that counts the may-close queries and can refuse them. The count lives in
// the application, as the window is released when the program ends.
class ProbeWindow : public MainWindow {
 public:
  ProbeWindow(bool refuseClose, int& closeQueries, FileCommand runQuestionFile)
      : MainWindow(nullptr, "Recallix Main Window", std::move(runQuestionFile)),
        refuseClose_(refuseClose),
        closeQueries_(closeQueries) {}
  bool CanClose() override {
    ++closeQueries_;
    return !refuseClose_ && MainWindow::CanClose();
  }

 private:
  bool refuseClose_;
  int& closeQueries_;
};

class ProbeApplication : public DrillApplication {
 public:
  explicit ProbeApplication(bool refuseClose = false, recallix::MainWindow::FileCommand run = {})
      : refuseClose_(refuseClose), run_(std::move(run)) {}
  int closeQueries = 0;

 protected:
  void InitMainWindow() override { MainWindow = new ProbeWindow(refuseClose_, closeQueries, run_); }

 private:
  bool refuseClose_;
  recallix::MainWindow::FileCommand run_;
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override { win::SetDialogBaseUnits(8, 16); }
  void TearDown() override {
    EXPECT_TRUE(seam_.Failures().empty()) << seam_.Failures().front();
    EXPECT_EQ(seam_.Pending(), 0u);
    win::SetDialogBaseUnits(0, 0);
  }

  // Runs the program with `inside` queued to run once its message loop has started and
  // returns the exit code. A loop that nothing ends is left with kLoopLeftRunning.
  static int Run(win::TApplication& application, std::function<void()> inside,
                 int showState = win::SW_SHOWNORMAL) {
    win::testing::RunInLoop(std::move(inside));
    const win::testing::LoopGuard guard(60, kLoopLeftRunning);
    return application.Run(showState);
  }

  static win::HWND Main() { return win::GetApplication()->MainWindow->HWindow; }

  TemporaryDirectory directory_;
  Seam seam_;
};

TEST_F(ShellTest, StartUpMakesTheMainWindowAndSetsItUpBeforeShowingIt) {
  DrillApplication application;
  EXPECT_EQ(application.Name, "Recallix");
  EXPECT_EQ(application.Instance, recallix::Instance());
  const win::testing::ShowWatch watch;
  const int code = Run(application, [&] {
    MainWindow* window = dynamic_cast<MainWindow*>(application.MainWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Parent, nullptr);
    EXPECT_EQ(window->Attr.Title, "Recallix Main Window");
    EXPECT_EQ(window->Attr.Style, win::WS_OVERLAPPEDWINDOW);
    EXPECT_NE(window->Attr.Menu, nullptr);
    EXPECT_EQ(window->Attr.Menu, win::LoadMenu(recallix::Instance(), "MENU_MAIN"));

    EXPECT_TRUE(win::IsWindowVisible(Main()));
    win::RECT frame;
    ASSERT_TRUE(win::GetWindowRect(Main(), &frame));
    EXPECT_EQ(frame.left, 40);
    EXPECT_EQ(frame.top, 40);
    EXPECT_EQ(frame.right - frame.left, 540);
    EXPECT_EQ(frame.bottom - frame.top, 240);
    char caption[64];
    win::GetWindowText(Main(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Recallix [tm] 2.0");
    window->Command(recallix::CM_EXITPROGRAM);
  });
  EXPECT_EQ(code, 0);
  // Set up before it was shown: the user never sees it move or change its caption.
  ASSERT_EQ(watch.Shown().size(), 1u);
  const win::testing::ShownWindow& shown = watch.Shown().front();
  EXPECT_EQ(shown.caption, "Recallix [tm] 2.0");
  EXPECT_EQ(shown.frame.left, 40);
  EXPECT_EQ(shown.frame.top, 40);
  EXPECT_EQ(shown.frame.right - shown.frame.left, 540);
  EXPECT_EQ(shown.frame.bottom - shown.frame.top, 240);
}

// The one argument the program takes is a question file; options, the program's none and
// Qt's with their values, are passed over, and so is everything after the file.
TEST(QuestionFileArgument, TheFirstArgumentThatIsNoOptionIsTheFile) {
  struct Case {
    std::vector<std::string> arguments;  // after the program's name
    const char* file;                    // nullptr: none
  };
  const Case cases[] = {
      {{}, nullptr},
      {{"deck.rcq"}, "deck.rcq"},
      {{"/home/u/My Decks/deck.rcq", "other.rcq"}, "/home/u/My Decks/deck.rcq"},
      {{"-platform", "offscreen", "-qwindowtitle", "Taken", "-reverse"}, nullptr},
      {{"-style", "fusion", "deck.rcq", "-reverse"}, "deck.rcq"},
      {{"--style", "fusion", "deck.rcq"}, "deck.rcq"},
      {{"-style=fusion", "deck.rcq"}, "deck.rcq"},
      {{"-reverse", "deck.rcq"}, "deck.rcq"},
      {{"--", "-deck.rcq"}, "-deck.rcq"},
      {{"--"}, nullptr},
      {{"-platform"}, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv{const_cast<char*>("recallix")};
    std::string shown;
    for (const std::string& a : c.arguments) {
      argv.push_back(const_cast<char*>(a.c_str()));
      shown += " " + a;
    }
    argv.push_back(nullptr);
    const char* file =
        recallix::QuestionFileArgument(static_cast<int>(argv.size() - 1), argv.data());
    EXPECT_EQ(file ? std::string(file) : "(none)", c.file ? c.file : "(none)") << shown;
  }
}

// The file is opened once the main window shows, from the message loop, as File | Open would
// open it; a relative path is taken in the folder the program was started in, also when that
// is the root folder the program then leaves for the home folder.
TEST_F(ShellTest, AQuestionFileGivenIsOpenedOnceTheMainWindowShows) {
  const std::filesystem::path saved = std::filesystem::current_path();
  const char* savedHome = std::getenv("HOME");
  const std::string home = savedHome ? savedHome : "";
  setenv("HOME", directory_.Path().c_str(), 1);
  std::filesystem::current_path("/");
  std::vector<std::string> opened;
  bool shown = false;
  DrillApplication application({}, [&](MainWindow& window, const char* path) {
    opened.push_back(path);
    shown = win::IsWindowVisible(window.HWindow);
    window.Command(recallix::CM_EXITPROGRAM);
  });
  application.SetQuestionFile("decks/capitals.rcq");
  EXPECT_EQ(application.QuestionFile(), "/decks/capitals.rcq");
  EXPECT_EQ(std::filesystem::current_path(), directory_.Path());
  const int code = Run(application, [] {});
  std::filesystem::current_path(saved);
  if (savedHome) {
    setenv("HOME", home.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(opened, std::vector<std::string>{"/decks/capitals.rcq"});
  EXPECT_TRUE(shown);
}

// File | Edit Question File starts the user's text editor on the file, as its own process:
// the desktop's default application for text/plain (this program's own entry passed over),
// else $VISUAL (then $EDITOR) in a terminal; the file name reaches the editor as one argument,
// never read by a shell; with neither, nothing is started. The stand-in editor writes the
// arguments it got, one a line, to a record.
TEST_F(ShellTest, EditQuestionFileStartsTheUsersTextEditorOnTheFile) {
  const fs::path root = directory_.Path();
  const fs::path bin = root / "bin", data = root / "data", config = root / "config";
  fs::create_directories(bin);
  fs::create_directories(data / "applications");
  fs::create_directories(config);
  const fs::path record = root / "record";
  WriteStandInEditor(bin, record);
  auto writeEntry = [&](const char* id, const char* name, const char* flag) {
    std::ofstream(data / "applications" / id)
        << "[Desktop Entry]\nType=Application\nName=" << name
        << "\nExec=" << (bin / "editor").string() << " " << flag << " %f\nMimeType=text/plain;\n";
  };
  const std::string deck = (root / "my deck 'x' $(touch pwned); -.rcq").string();
  std::ofstream(deck) << "[RECALLIX]\n";

  const char* names[] = {"PATH",
                         "XDG_DATA_HOME",
                         "XDG_DATA_DIRS",
                         "XDG_CONFIG_HOME",
                         "XDG_CONFIG_DIRS",
                         "XDG_CURRENT_DESKTOP",
                         "VISUAL",
                         "EDITOR"};
  const recallix::testing::SavedEnvironment restore(names);
  setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  setenv("XDG_DATA_DIRS", (root / "none").c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (root / "none").c_str(), 1);
  unsetenv("XDG_CURRENT_DESKTOP");

  struct Case {
    const char* name;
    const char* defaultApplication;  // for text/plain; nullptr: none
    std::string visual;              // empty: unset
    std::string editor;
    std::vector<std::string> expected;  // the editor's arguments; empty: nothing started
  };
  const std::string editor = (bin / "editor").string();
  const Case cases[] = {
      {"the desktop's default", "fake-editor.desktop", "", "vi", {"--from-desktop", deck}},
      {"this program is the default",
       "org.recallix.Recallix.desktop",
       editor + " --visual",
       "",
       {"--visual", deck}},
      {"no default, VISUAL", nullptr, editor + " --visual", "vi", {"--visual", deck}},
      {"no default, EDITOR", nullptr, "", editor + " --editor", {"--editor", deck}},
      {"nothing", nullptr, "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(record);
    // The desktop knows only the default's entry: with none, no application opens text.
    fs::remove_all(data / "applications");
    fs::create_directories(data / "applications");
    if (c.defaultApplication && std::string(c.defaultApplication) == "fake-editor.desktop") {
      writeEntry("fake-editor.desktop", "Fake Editor", "--from-desktop");
    } else if (c.defaultApplication) {
      writeEntry(c.defaultApplication, "Recallix", "--recallix");
    }
    {
      std::ofstream list(config / "mimeapps.list");
      list << "[Default Applications]\n";
      if (c.defaultApplication) list << "text/plain=" << c.defaultApplication << "\n";
    }
    c.visual.empty() ? unsetenv("VISUAL") : setenv("VISUAL", c.visual.c_str(), 1);
    c.editor.empty() ? unsetenv("EDITOR") : setenv("EDITOR", c.editor.c_str(), 1);
    EXPECT_EQ(win::OpenInTextEditor(deck.c_str()), c.expected.empty() ? 0 : 1);
    if (c.expected.empty()) continue;
    EXPECT_EQ(EditorArguments(record), c.expected);
  }
  EXPECT_FALSE(fs::exists(root / "pwned")) << "a shell read the file name";
}

// Ctrl+E in a drill's question dialog is File | Edit Question File, which the main window
// cannot take under the modal dialog: it starts the user's text editor on the open file and
// leaves the question up, to be answered as before.
TEST_F(ShellTest, CtrlEInAQuestionStartsTheTextEditorOnTheOpenFileAndTheQuestionStaysUp) {
  const fs::path root = directory_.Path();
  const fs::path record = root / "record";
  WriteStandInEditor(root / "bin", record);
  const std::string deck = (root / "my deck 'x' $(touch pwned); -.rcq").string();
  // Question 3 is disabled: question 1 is the one asked.
  std::ofstream(deck) << "[RECALLIX]\nMaximumQuestion=3\n1=Question 1\n2=Answer 1\n"
                         "3=Question 3\n4=Answer 3\nNoPriority=  1\nUseList=  0\nUseRange=  0\n"
                         "LowRange=  1\nHighRange=  3\nFrequency= 50\nLastQuestionAdded=  1\n"
                         "PriorityList=0002\n";

  const char* names[] = {
      "PATH",   "XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
      "VISUAL", "EDITOR"};
  const recallix::testing::SavedEnvironment restore(names);
  // No desktop default for text: the user's VISUAL is the editor.
  setenv("PATH", ((root / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  for (const char* name :
       {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"}) {
    setenv(name, (root / "none").c_str(), 1);
  }
  setenv("VISUAL", ((root / "bin" / "editor").string() + " --visual").c_str(), 1);
  unsetenv("EDITOR");

  DrillApplication application([](MainWindow& window) { recallix::RunQuestionFile(window); });
  seam_.Expect([&](Modal& m) { m.ChooseFile(deck); });
  std::vector<std::string> arguments;
  bool stillUp = false;
  std::string shown;
  seam_.Expect([&](Modal& m) {
    ASSERT_EQ(m.TemplateName(), "DIALOG_QUESTION");
    win::testing::PressKey(m.Handle(), 'E', true);
    arguments = EditorArguments(record);
    stillUp = m.IsOpen();
    shown = m.ControlText(20);
    m.PressEscape();
  });
  seam_.Expect([](Modal& m) {
    ASSERT_EQ(m.TemplateName(), "DIALOG_ANSWER");
    m.Click(win::IDCANCEL);
  });
  const int code = Run(application, [&] {
    application.MainWindow->Command(recallix::CM_RUNQUESTIONFILE);
    application.MainWindow->Command(recallix::CM_EXITPROGRAM);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(arguments, (std::vector<std::string>{"--visual", deck}));
  EXPECT_TRUE(stillUp);
  EXPECT_EQ(shown, "Question 1");
  EXPECT_TRUE(seam_.Messages().empty());
  EXPECT_FALSE(fs::exists(root / "pwned")) << "a shell read the file name";
}

TEST_F(ShellTest, StartedInTheRootFolderOrAGoneOneTheProgramStandsInTheHomeFolder) {
  const fs::path home = directory_.Path() / "home";
  fs::create_directories(home / "decks");
  fs::create_directories(directory_.Path() / "gone");
  const char* savedHome = std::getenv("HOME");
  const std::string saved = savedHome ? savedHome : "";
  struct Case {
    fs::path current;
    bool remove;        // the folder is removed while the program stands in it
    const char* home;   // nullptr: no HOME
    fs::path expected;  // where the program then stands, so where File | Open starts
  };
  const Case cases[] = {
      {home / "decks", false, home.c_str(), home / "decks"},
      {"/", false, home.c_str(), home},
      {directory_.Path() / "gone", true, home.c_str(), home},
      {"/", false, nullptr, "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current.string() + (c.home ? "" : ", no HOME"));
    if (c.home) {
      setenv("HOME", c.home, 1);
    } else {
      unsetenv("HOME");
    }
    fs::current_path(c.current);
    if (c.remove) fs::remove(c.current);
    { DrillApplication application; }
    std::error_code error;
    EXPECT_EQ(fs::current_path(error), c.expected);
  }
  if (savedHome) {
    setenv("HOME", saved.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST_F(ShellTest, WindowClassAttributes) {
  DrillApplication application;
  MainWindow window(nullptr, "Recallix Main Window");
  win::WNDCLASS wc;
  window.GetWindowClass(wc);
  EXPECT_STREQ(window.GetClassName(), "Recallix");
  EXPECT_STREQ(wc.lpszClassName, "Recallix");
  EXPECT_EQ(wc.style, 3u);
  EXPECT_EQ(wc.style, win::CS_HREDRAW | win::CS_VREDRAW);
  ASSERT_NE(wc.hIcon, nullptr);
  EXPECT_EQ(wc.hIcon, win::LoadIcon(recallix::Instance(), "RECALLIX"));
  EXPECT_EQ(wc.hCursor, 0);  // the arrow
  EXPECT_EQ(wc.hbrBackground, 13);
}

TEST_F(ShellTest, TheMenuIsExactlyAsTabledWithItsKeysBound) {
  DrillApplication application;
  std::vector<MenuEntry> entries;
  Run(application, [&] {
    entries = win::testing::MenuEntries(Main());
    application.MainWindow->Command(recallix::CM_EXITPROGRAM);
  });
  struct Item {
    const char* popup;
    const char* text;  // null for a separator
    const char* shortcut = "";
  };
  const Item expected[] = {
      {"&File", "&Open...", "Ctrl+O"},
      {"&File", "Open &Folder..."},
      {"&File", "&Edit Question File", "Ctrl+E"},
      {"&File", "&Review", "Ctrl+R"},
      {"&File", "Review A&ll", "Ctrl+Shift+R"},
      {"&File", "Review &Another Deck..."},
      {"&File", "&Drill Selected Deck"},
      {"&File", "&Statistics..."},
      {"&File", nullptr},
      {"&File", "E&xit"},
      {"&Help", "&Index", "F1"},
      {"&Help", nullptr},
      {"&Help", "&About Recallix..."},
  };
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuEntry& e = entries[i];
    EXPECT_EQ(e.popup, expected[i].popup) << i;
    EXPECT_EQ(e.separator, expected[i].text == nullptr) << i;
    EXPECT_EQ(e.text, expected[i].text ? expected[i].text : "") << i;
    EXPECT_TRUE(e.enabled) << i;
    EXPECT_FALSE(e.checked) << i;
    EXPECT_EQ(e.shortcut, expected[i].shortcut) << i;
  }
}

TEST_F(ShellTest, FileOpenHandsTheMainWindowToTheDrill) {
  std::vector<MainWindow*> owners;
  DrillApplication application([&](MainWindow& owner) { owners.push_back(&owner); });
  const int code = Run(application, [&] {
    ASSERT_TRUE(win::testing::ChooseMenuItem(Main(), "&File", "&Open..."));
    ASSERT_EQ(owners.size(), 1u);
    EXPECT_EQ(owners[0], application.MainWindow);
    EXPECT_TRUE(win::IsWindowVisible(Main()));  // the program goes on after the drill
    application.MainWindow->Command(recallix::CM_EXITPROGRAM);
  });
  EXPECT_EQ(code, 0);
}

// File | Statistics: a question file chosen, then its statistics window, whose every chart
// has its table, read as a screen reader reads it.
TEST_F(ShellTest, FileStatisticsShowsTheChosenFilesFiguresAsTables) {
  const recallix::review::UnixTime now = 1773135000;  // 2026-03-10T09:30:00Z
  recallix::review::SetClock([now] { return now; });
  const recallix::testing::SimulatedDeck deck =
      recallix::testing::SimulateStudent(40, 60, now - 60 * 86400, 3);
  const fs::path path = directory_.Path() / "spanish.rcq";
  {
    std::ofstream(path) << deck.text;
    std::ofstream(path.string() + ".log") << deck.log;
  }
  DrillApplication application;
  seam_.Expect([&](Modal& m) {
    ASSERT_EQ(m.Kind(), win::testing::ModalKind::FileDialog);
    m.ChooseFile(path.string());
  });
  seam_.Expect([&](Modal& m) {
    EXPECT_EQ(m.TemplateName(), "STATISTICS");
    EXPECT_EQ(m.Caption(), "Statistics - spanish.rcq");
    EXPECT_EQ(m.Owner(), Main());
    EXPECT_TRUE(
        m.ControlText(win::kStatisticsSummaryId)
            .starts_with("Reviews " + std::to_string(deck.reviews) + " - In The Last 30 Days"))
        << m.ControlText(win::kStatisticsSummaryId);
    EXPECT_EQ(m.ControlText(win::kStatisticsPagesId),
              "Reviews\tDue\tRetention\tQuestions\tStability\tDifficulty\tCalendar\tTime");
    // The last year day by day, today first; the forecast from today.
    const std::string year = m.ControlText(win::kStatisticsFirstTableId);
    EXPECT_TRUE(
        year.starts_with("Date\tReviews\tLearning\tYoung\tMature\tRelearning\n2026-03-10\t0\t"))
        << year.substr(0, 200);
    EXPECT_EQ(std::count(year.begin(), year.end(), '\n'), 365);
    const std::string due = m.ControlText(win::kStatisticsFirstTableId + 1);
    EXPECT_TRUE(due.starts_with("Date\tDue\n2026-03-10\t")) << due.substr(0, 100);
    EXPECT_EQ(std::count(due.begin(), due.end(), '\n'), 30);
    EXPECT_NE(m.ControlText(win::kStatisticsFirstTableId + 3).find("New\t0\n"), std::string::npos)
        << "every question has been seen";
    for (int t = 0; t < win::kStatisticsTables; ++t)
      EXPECT_FALSE(m.ControlText(win::kStatisticsFirstTableId + t).empty()) << t;
    const std::vector<std::string> names = m.AccessibleNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "True Retention Per Week And Month"),
              names.end());
    EXPECT_TRUE(m.CutTexts().empty()) << m.CutTexts().front();
    m.PressEscape();
  });
  Run(application, [&] {
    ASSERT_TRUE(win::testing::ChooseMenuItem(Main(), "&File", "&Statistics..."));
    application.MainWindow->Command(recallix::CM_EXITPROGRAM);
  });
  recallix::review::SetClock({});
}

// Fit Parameters... in the statistics window: the log loss and RMSE before and after, and
// the fitted parameters in the file only when the student says yes.
TEST_F(ShellTest, TheStatisticsWindowFitsAndKeepsTheParametersWhenAccepted) {
  const recallix::review::UnixTime now = 1773135000;  // 2026-03-10T09:30:00Z
  recallix::review::SetClock([now] { return now; });
  const recallix::testing::SimulatedDeck deck =
      recallix::testing::SimulateStudent(150, 120, now - 120 * 86400, 3);
  const fs::path path = directory_.Path() / "spanish.rcq";
  {
    std::ofstream(path) << deck.text;
    std::ofstream(path.string() + ".log") << deck.log;
  }
  const recallix::stats::ParameterFit expected =
      recallix::stats::FitParameters({recallix::stats::ReadDeckHistory(path.string())});
  ASSERT_TRUE(expected.result.has_value());
  DrillApplication application;
  seam_.Expect([&](Modal& m) { m.ChooseFile(path.string()); });
  seam_.Expect([&](Modal& m) {
    EXPECT_EQ(m.MarkedLabel(win::kStatisticsFitId), "&Fit Parameters...");
    m.Click(win::kStatisticsFitId);  // and No
    EXPECT_EQ(recallix::testing::ReadBytes(path), deck.text);
    m.Click(win::kStatisticsFitId);  // and Yes
    m.PressEscape();
  });
  for (int answer : {win::IDNO, win::IDYES}) {
    seam_.Expect([&, answer](Modal& m) {
      EXPECT_EQ(m.Caption(), "Fit Parameters");
      EXPECT_EQ(m.Style() & 0x0F, win::MB_YESNO);
      EXPECT_TRUE(m.Text().starts_with("Log loss: 0.")) << m.Text();
      EXPECT_NE(m.Text().find(" with the parameters in use, 0."), std::string::npos) << m.Text();
      EXPECT_NE(m.Text().find("\nRMSE: 0."), std::string::npos) << m.Text();
      EXPECT_TRUE(m.Text().ends_with("Keep the fitted parameters in this deck?")) << m.Text();
      m.Click(answer);
    });
  }
  Run(application, [&] {
    ASSERT_TRUE(win::testing::ChooseMenuItem(Main(), "&File", "&Statistics..."));
    application.MainWindow->Command(recallix::CM_EXITPROGRAM);
  });
  recallix::review::SetClock({});
  EXPECT_EQ(recallix::stats::ReadDeckHistory(path.string()).deck.parameters,
            expected.result->weights);
}

TEST_F(ShellTest, FileOpenWithoutADrillDoesNothing) {
  DrillApplication application;
  const int code = Run(application, [&] {
    ASSERT_TRUE(win::testing::ChooseMenuItem(Main(), "&File", "&Open..."));
    EXPECT_TRUE(win::IsWindowVisible(Main()));
    application.MainWindow->Command(recallix::CM_EXITPROGRAM);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(seam_.Messages().empty());
}

// The menu's keys send their items' commands from the main window: F1 the index, Ctrl+O,
// Ctrl+E and Ctrl+R their File items; a key without Control sends nothing.
TEST_F(ShellTest, TheMenuKeysSendTheirItemsCommands) {
  DrillApplication application;
  std::vector<int> commands;
  Run(application, [&] {
    // Counted instead of running them: what matters is which command arrives.
    for (int command : {recallix::CM_SHOWHELPINDEX, recallix::CM_RUNQUESTIONFILE,
                        recallix::CM_EDITQUESTIONFILE, recallix::CM_RUNREVIEW}) {
      application.MainWindow->BindCommand(command,
                                          [&commands, command] { commands.push_back(command); });
    }
    const struct {
      win::UINT key;
      bool control;
    } presses[] = {{win::VK_F1, false}, {'O', true}, {'E', true}, {'R', true}, {'R', false}};
    for (const auto& p : presses) {
      win::testing::PressKey(Main(), p.key, p.control);
      win::testing::ProcessPendingEvents();
    }
    ASSERT_TRUE(win::testing::ChooseMenuItem(Main(), "&Help", "&Index"));
    application.MainWindow->Command(recallix::CM_EXITPROGRAM);
  });
  EXPECT_EQ(commands, (std::vector<int>{recallix::CM_SHOWHELPINDEX, recallix::CM_RUNQUESTIONFILE,
                                        recallix::CM_EDITQUESTIONFILE, recallix::CM_RUNREVIEW,
                                        recallix::CM_SHOWHELPINDEX}));
}

// Exit destroys the window at once: no may-close query, so even a window that would refuse to
// close ends, with exit code 0, before any file was opened.
TEST_F(ShellTest, ExitEndsTheProgramAtOnceWithoutAsking) {
  for (bool refuse : {false, true}) {
    int drills = 0;
    ProbeApplication application(refuse, [&](MainWindow&) { ++drills; });
    bool windowGoneAtOnce = false;
    const int code = Run(application, [&] {
      ASSERT_TRUE(win::testing::ChooseMenuItem(Main(), "&File", "E&xit"));
      windowGoneAtOnce = application.MainWindow->HWindow == nullptr;
    });
    EXPECT_EQ(code, 0) << refuse;
    EXPECT_TRUE(windowGoneAtOnce) << refuse;
    EXPECT_EQ(application.closeQueries, 0) << refuse;
    EXPECT_EQ(drills, 0) << refuse;
  }
  EXPECT_TRUE(seam_.Messages().empty());
}

TEST_F(ShellTest, TheWindowManagersCloseGoesThroughTheMayCloseQuery) {
  {
    ProbeApplication application;
    const int code = Run(application, [&] { win::testing::RequestClose(Main()); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(application.closeQueries, 1);
  }
  {
    // A refusal keeps the window; the query is what decides.
    ProbeApplication application(true);
    bool stillThere = false;
    const int code = Run(application, [&] {
      win::testing::RequestClose(Main());
      stillThere = win::IsWindowVisible(Main());
      application.MainWindow->Command(recallix::CM_EXITPROGRAM);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(application.closeQueries, 1);
  }
}

TEST_F(ShellTest, AboutBoxAtBaseUnits8And16AndItsTwoWaysOut) {
  struct Outcome {
    bool mainEnabled;
    bool mainVisible;
    std::size_t messages;
    bool operator==(const Outcome&) const = default;
  };
  struct Case {
    const char* name;
    std::function<void(Modal&)> close;
  };
  const Case cases[] = {
      {"Thank You", [](Modal& m) { m.Click(1); }},
      {"Escape", [](Modal& m) { m.PressEscape(); }},
  };
  std::vector<Outcome> outcomes;
  for (const Case& c : cases) {
    DrillApplication application;
    bool aboutIsActive = false;
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.Kind(), win::testing::ModalKind::Dialog);
      EXPECT_EQ(m.TemplateName(), "DIALOG_ABOUT");
      EXPECT_EQ(m.Owner(), Main());
      EXPECT_EQ(m.Caption(), "About...Recallix");
      EXPECT_EQ(m.ControlText(-1), "Recallix [tm] 2.0");  // the first of the two with id -1
      EXPECT_EQ(m.ControlText(1), "Thank You");
      EXPECT_EQ(m.FocusedId(), 1);
      EXPECT_EQ(m.AccessibleNames(),
                (std::vector<std::string>{"Recallix [tm] 2.0", "Recallix icon", "Thank You"}));

      win::RECT client;
      win::GetClientRect(m.Handle(), &client);
      EXPECT_EQ(client.right, 328);
      EXPECT_EQ(client.bottom, 244);
      const win::RECT title = m.ControlRect(-1);
      EXPECT_EQ((std::vector<int>{title.left, title.top, title.right, title.bottom}),
                (std::vector<int>{24, 16, 304, 34}));
      const win::RECT button = m.ControlRect(1);
      EXPECT_EQ((std::vector<int>{button.left, button.top, button.right, button.bottom}),
                (std::vector<int>{16, 200, 312, 228}));
      // The client area stands 20, 16 dialog units from the main window's, which lies below
      // the menu. Both frames have the same border.
      const win::RECT frame = m.WindowRect();
      const int border = (frame.right - frame.left - client.right) / 2;
      win::RECT mainFrame, mainClient;
      win::GetWindowRect(Main(), &mainFrame);
      win::GetClientRect(Main(), &mainClient);
      const int menuHeight = (mainFrame.bottom - mainFrame.top) - 2 * border - mainClient.bottom;
      EXPECT_EQ(frame.left + border, mainFrame.left + border + 40);
      EXPECT_EQ(frame.top + border, mainFrame.top + border + menuHeight + 32);

      aboutIsActive = win::GetActiveWindow() == m.Handle();
      c.close(m);
    });
    Outcome outcome{};
    const int code = Run(application, [&] {
      ASSERT_TRUE(win::testing::ChooseMenuItem(Main(), "&Help", "&About Recallix..."));
      outcome = {win::IsWindowEnabled(Main()) != 0, win::IsWindowVisible(Main()) != 0,
                 seam_.Messages().size()};
      application.MainWindow->Command(recallix::CM_EXITPROGRAM);
    });
    EXPECT_EQ(code, 0) << c.name;
    EXPECT_TRUE(aboutIsActive) << c.name;
    outcomes.push_back(outcome);
  }
  EXPECT_EQ(outcomes[0], (Outcome{true, true, 0}));
  EXPECT_EQ(outcomes[1], outcomes[0]);
}

TEST_F(ShellTest, TheShowStateGivenAtStartIsHonouredAndTheRestoredPlacementStays) {
  for (int state : {win::SW_SHOWNORMAL, win::SW_SHOWMINIMIZED, win::SW_SHOWMAXIMIZED}) {
    DrillApplication application;
    win::WINDOWPLACEMENT placement;
    const int code = Run(
        application,
        [&] {
          win::GetWindowPlacement(Main(), &placement);
          application.MainWindow->Command(recallix::CM_EXITPROGRAM);
        },
        state);
    EXPECT_EQ(code, 0) << state;
    EXPECT_EQ(placement.showCmd, state);
    const win::RECT& r = placement.rcNormalPosition;
    EXPECT_EQ((std::vector<int>{r.left, r.top, r.right, r.bottom}),
              (std::vector<int>{40, 40, 580, 280}))
        << state;
  }
}

// Should the main window not be made, the error box reports status -5 instead of the loop;
// the program ends with 1 whichever answer is given, as there is no window to go on with.
TEST_F(ShellTest, NoMainWindowGoesThroughTheErrorBoxAndEndsTheProgram) {
  struct WithoutWindow : DrillApplication {
    void InitMainWindow() override {}
  };
  for (int answer : {win::IDYES, win::IDNO}) {
    WithoutWindow application;
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.Caption(), "Application Error");
      EXPECT_EQ(m.Text(), "Error code = -5. Continue?");
      EXPECT_EQ(m.Style(), 20u);
      m.Click(answer);
    });
    // Had the loop run without a window, only the guard would have ended it.
    EXPECT_EQ(Run(application, [] {}), 1) << answer;
    EXPECT_EQ(application.Status, win::EM_INVALIDMAINWINDOW);
  }
}

// The help file is not in the test's directory: the viewer finds nothing there and says so in
// its own window (see the lookup tests below); the program is not concerned.
TEST_F(ShellTest, HelpIndexStartsTheViewerOnTheIndexAndTheProgramGoesOn) {
  DrillApplication application;
  bool running = false;
  const int code = Run(application, [&] {
    ASSERT_TRUE(win::testing::ChooseMenuItem(Main(), "&Help", "&Index"));
    running = win::IsWindowVisible(Main()) && win::IsWindowEnabled(Main());
    application.MainWindow->Command(recallix::CM_EXITPROGRAM);
  });
  EXPECT_TRUE(running);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ViewerArguments(directory_.Path()),
            (std::vector<std::string>{"RECALX20.HLP", std::to_string(win::HELP_INDEX)}));
  EXPECT_FALSE(fs::exists(directory_.Path() / "RECALX20.HLP"));
}

TEST_F(ShellTest, WinHelpHandsTheFileNameOverAsItIsWithoutAShell) {
  const std::string names[] = {
      "RECALX20.HLP",
      "two words.HLP",
      "a;touch injected;b.HLP",
      "$(touch injected).HLP",
      "`touch injected`.HLP",
      "x|touch injected&>injected",
      "\"quoted\" and 'single'",
      "-platform",
      "caf\xC3\xA9.HLP",
  };
  for (const std::string& name : names) {
    ASSERT_EQ(win::WinHelp(nullptr, name.c_str(), win::HELP_INDEX, 0), 1) << name;
    EXPECT_EQ(ViewerArguments(directory_.Path()), (std::vector<std::string>{name, "3"})) << name;
  }
  EXPECT_FALSE(fs::exists(directory_.Path() / "injected"));
  EXPECT_EQ(win::WinHelp(nullptr, "", win::HELP_INDEX, 0), 0);
  EXPECT_EQ(win::WinHelp(nullptr, nullptr, win::HELP_INDEX, 0), 0);
}

// --- the viewer's side, without a display ---------------------------------------------------

TEST_F(ShellTest, TheViewerLooksInTheCurrentDirectoryThenBesideItselfThenTheDataDirectory) {
  const fs::path root = directory_.Path();
  const fs::path current = root / "work";
  const fs::path bin = root / "prefix" / "bin";
  const fs::path share = root / "prefix" / "share" / "recallix";
  const std::vector<fs::path> dirs = win::help::SearchDirectories(current, bin);
  ASSERT_EQ(dirs, (std::vector<fs::path>{current, bin, share}));

  struct Case {
    const char* name;
    std::vector<fs::path> files;    // each holds its own path as text
    std::vector<fs::path> folders;  // directories in the way
    std::string lookedUp;
    std::optional<fs::path> found;
  };
  const Case cases[] = {
      {"all three",
       {current / "H.HLP", bin / "H.HLP", share / "H.HLP"},
       {},
       "H.HLP",
       current / "H.HLP"},
      {"beside the viewer", {bin / "H.HLP", share / "H.HLP"}, {}, "H.HLP", bin / "H.HLP"},
      {"installed only", {share / "H.HLP"}, {}, "H.HLP", share / "H.HLP"},
      {"nowhere", {}, {}, "H.HLP", std::nullopt},
      {"names are exact", {current / "h.hlp"}, {}, "H.HLP", std::nullopt},
      {"a folder of that name is passed over",
       {bin / "H.HLP"},
       {current / "H.HLP"},
       "H.HLP",
       bin / "H.HLP"},
      {"a directory part is taken as given",
       {current / "sub" / "H.HLP", bin / "sub" / "H.HLP"},
       {},
       "sub/H.HLP",
       current / "sub" / "H.HLP"},
      {"and not searched elsewhere", {bin / "sub" / "H.HLP"}, {}, "sub/H.HLP", std::nullopt},
      {"an absolute name", {share / "H.HLP"}, {}, (share / "H.HLP").string(), share / "H.HLP"},
      {"no name", {current / "H.HLP"}, {}, "", std::nullopt},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(root / "work", ignored);
    fs::remove_all(root / "prefix", ignored);
    fs::create_directories(current);
    for (const fs::path& file : c.files) WriteFile(file, "# Topic\n" + file.string() + "\n");
    for (const fs::path& folder : c.folders) fs::create_directories(folder);

    EXPECT_EQ(win::help::FindHelpFile(c.lookedUp, dirs), c.found) << c.name;
    const win::help::LoadResult loaded = win::help::LoadHelp(c.lookedUp, dirs);
    EXPECT_EQ(loaded.found, c.found.has_value()) << c.name;
    if (c.found) {
      ASSERT_EQ(loaded.document.topics.size(), 1u) << c.name;
      EXPECT_EQ(loaded.document.topics[0].text, c.found->string()) << c.name;
    } else {
      EXPECT_NE(loaded.message.find("Cannot find the help file \"" + c.lookedUp + "\"."),
                std::string::npos)
          << c.name << ": " << loaded.message;
    }
  }
}

// In a language, each folder offers its translation of the file before the file itself.
TEST_F(ShellTest, TheViewerTakesTheManualInTheLanguageOfTheLocale) {
  const fs::path root = directory_.Path();
  const fs::path current = root / "work";
  const fs::path bin = root / "prefix" / "bin";
  const fs::path share = root / "prefix" / "share" / "recallix";
  const std::vector<fs::path> dirs = win::help::SearchDirectories(current, bin);
  struct Case {
    const char* name;
    std::vector<fs::path> files;
    const char* language;
    fs::path found;
  };
  const Case cases[] = {
      {"the translation installed",
       {share / "de" / "H.HLP", share / "H.HLP"},
       "de",
       share / "de" / "H.HLP"},
      {"English where there is no translation", {share / "H.HLP"}, "de", share / "H.HLP"},
      {"a file in the current folder first",
       {current / "H.HLP", share / "de" / "H.HLP"},
       "de",
       current / "H.HLP"},
      {"not another language's", {bin / "fr" / "H.HLP", bin / "H.HLP"}, "de", bin / "H.HLP"},
      {"English takes no translation", {bin / "de" / "H.HLP", bin / "H.HLP"}, "", bin / "H.HLP"},
  };
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(root / "work", ignored);
    fs::remove_all(root / "prefix", ignored);
    fs::create_directories(current);
    for (const fs::path& file : c.files) WriteFile(file, "# Topic\n" + file.string() + "\n");
    EXPECT_EQ(win::help::FindHelpFile("H.HLP", dirs, c.language), c.found) << c.name;
    const win::help::LoadResult loaded = win::help::LoadHelp("H.HLP", dirs, c.language);
    ASSERT_TRUE(loaded.found) << c.name;
    EXPECT_EQ(loaded.document.topics.at(0).text, c.found.string()) << c.name;
  }
}

TEST_F(ShellTest, TheViewerSaysWhereItLookedForAMissingFile) {
  const fs::path root = directory_.Path();
  const auto dirs = win::help::SearchDirectories(root / "work", root / "prefix" / "bin");
  const win::help::LoadResult loaded = win::help::LoadHelp("RECALX20.HLP", dirs);
  EXPECT_FALSE(loaded.found);
  const std::string expected = "Cannot find the help file \"RECALX20.HLP\".\n\nLooked for:\n  " +
                               (root / "work" / "RECALX20.HLP").string() + "\n  " +
                               (root / "prefix" / "bin" / "RECALX20.HLP").string() + "\n  " +
                               (root / "prefix" / "share" / "recallix" / "RECALX20.HLP").string();
  EXPECT_EQ(loaded.message, expected);
}

// The viewer's messages come from the programs' catalogues, in the locale's language.
TEST_F(ShellTest, TheViewerSaysInTheLocalesLanguageThatAFileIsMissing) {
  const auto dirs = win::help::SearchDirectories(directory_.Path() / "work", directory_.Path());
  {
    const recallix::testing::LocaleEnvironment german(nullptr, nullptr, nullptr, "de_DE.UTF-8");
    recallix::UseMessageCatalogue();
    const win::help::LoadResult loaded = win::help::LoadHelp("RECALX20.HLP", dirs, "de");
    EXPECT_EQ(
        loaded.message.rfind("Die Hilfedatei \u201eRECALX20.HLP\u201c wurde nicht gefunden."
                             "\n\nGesucht wurde:\n  " +
                                 (directory_.Path() / "work" / "de" / "RECALX20.HLP").string(),
                             0),
        0u)
        << loaded.message;
  }
  recallix::UseMessageCatalogue();
  EXPECT_EQ(win::help::LoadHelp("RECALX20.HLP", dirs).message.rfind("Cannot find the help file", 0),
            0u);
}

TEST_F(ShellTest, TheViewerRefusesAHelpFileTooLargeToShow) {
  const auto dirs = win::help::SearchDirectories(directory_.Path(), directory_.Path());
  WriteFile(directory_.Path() / "BIG.HLP", std::string(win::help::kMaxHelpFileSize, 'x'));
  EXPECT_TRUE(win::help::LoadHelp("BIG.HLP", dirs).found);
  WriteFile(directory_.Path() / "BIG.HLP", std::string(win::help::kMaxHelpFileSize + 1, 'x'));
  const win::help::LoadResult loaded = win::help::LoadHelp("BIG.HLP", dirs);
  EXPECT_FALSE(loaded.found);
  EXPECT_NE(loaded.message.find("too large"), std::string::npos) << loaded.message;
}

TEST(HelpFormat, TopicsIntroductionAndPlainText) {
  struct Case {
    const char* name;
    std::string text;
    std::string introduction;
    std::vector<std::pair<std::string, std::string>> topics;
  };
  const Case cases[] = {
      {"introduction then topics",
       "Title\n\nIntro line.\n\n# First\n\nOne.\n\nTwo.\n\n# Second\nThree.\n",
       "Title\n\nIntro line.",
       {{"First", "One.\n\nTwo."}, {"Second", "Three."}}},
      {"no topics", "Only text\n", "Only text", {}},
      {"empty file", "", "", {}},
      {"CR LF line ends", "Intro\r\n# Topic\r\nLine\r\n", "Intro", {{"Topic", "Line"}}},
      {"no line end at the end", "# T\nlast", "", {{"T", "last"}}},
      {"blanks around a topic name", "#   Spaced out  \ntext", "", {{"Spaced out", "text"}}},
      {"markup is plain text",
       "# <b>Bold</b> & co\n<i>x</i> &amp; *y* [z](u)\n",
       "",
       {{"<b>Bold</b> & co", "<i>x</i> &amp; *y* [z](u)"}}},
      {"only '# ' and a name open a topic",
       "#1 first\n#\n# \n #  indented\n",
       "#1 first\n#\n# \n #  indented",
       {}},
      {"an empty topic", "# A\n# B\ntext", "", {{"A", ""}, {"B", "text"}}},
      {"indentation and tabs are kept",
       "# T\n    example=1\n\tcolumn\n",
       "",
       {{"T", "    example=1\n\tcolumn"}}},
      {"control characters are dropped", "# T\na\x01\x1b[31mb\x7f\0c\n"s, "", {{"T", "a[31mbc"}}},
  };
  for (const Case& c : cases) {
    const win::help::Document document = win::help::ParseHelp(c.text);
    EXPECT_EQ(document.introduction, c.introduction) << c.name;
    ASSERT_EQ(document.topics.size(), c.topics.size()) << c.name;
    for (std::size_t i = 0; i < c.topics.size(); ++i) {
      EXPECT_EQ(document.topics[i].name, c.topics[i].first) << c.name;
      EXPECT_EQ(document.topics[i].text, c.topics[i].second) << c.name;
    }
  }
}

// --- the manual itself ----------------------------------------------------------------------

win::help::Document Manual() {
  const win::help::LoadResult loaded =
      win::help::LoadHelp("RECALX20.HLP", {fs::path(RECALLIX_SOURCE_DIR) / "resources"});
  EXPECT_TRUE(loaded.found) << loaded.message;
  return loaded.document;
}

const win::help::Topic* FindTopic(const win::help::Document& document, const std::string& name) {
  for (const win::help::Topic& topic : document.topics) {
    if (topic.name == name) return &topic;
  }
  return nullptr;
}

// Every language shipped has the whole manual: found where the viewer looks for it in that
// language, translated, with a topic for each topic of the English one.
TEST_F(ShellTest, EveryLanguageShippedHasTheWholeManual) {
  const fs::path resources = fs::path(RECALLIX_SOURCE_DIR) / "resources";
  const win::help::Document english = Manual();
  for (std::string_view language : recallix::kShippedLanguages) {
    const std::optional<fs::path> file =
        win::help::FindHelpFile("RECALX20.HLP", {resources}, language);
    EXPECT_EQ(file, resources / std::string(language) / "RECALX20.HLP") << language;
    const win::help::LoadResult loaded = win::help::LoadHelp("RECALX20.HLP", {resources}, language);
    ASSERT_TRUE(loaded.found) << loaded.message;
    EXPECT_EQ(loaded.document.topics.size(), english.topics.size()) << language;
    EXPECT_NE(loaded.document.introduction, english.introduction) << language;
  }
}

// The example in the manual must be a question file the program reads as the manual says.
TEST_F(ShellTest, TheManualsExampleIsAWorkingQuestionFile) {
  const win::help::Document manual = Manual();
  const win::help::Topic* topic = FindTopic(manual, "Writing a question file");
  ASSERT_NE(topic, nullptr);
  std::string example;
  std::size_t start = 0;
  while (start < topic->text.size()) {
    std::size_t end = topic->text.find('\n', start);
    if (end == std::string::npos) end = topic->text.size();
    const std::string line = topic->text.substr(start, end - start);
    if (line.rfind("    ", 0) == 0) example += line.substr(4) + "\n";
    start = end + 1;
  }
  const fs::path file = directory_.Path() / "example.rcq";
  WriteFile(file, example);
  const char* path = file.c_str();
  const int maximum = win::GetPrivateProfileInt("RECALLIX", "MaximumQuestion", 0, path);
  EXPECT_GE(maximum, 3);
  EXPECT_EQ(maximum % 2, 1);
  for (int entry = 1; entry <= maximum + 1; ++entry) {
    char key[16];
    std::snprintf(key, sizeof key, "%3d", entry);  // how the program spells an entry's key
    char value[1024];
    win::GetPrivateProfileString("RECALLIX", key, "!", value, sizeof value, path);
    EXPECT_NE(value[0], '!') << "entry " << entry;
  }
  char unused[16];
  std::snprintf(unused, sizeof unused, "%3d", maximum + 2);
  char value[16];
  win::GetPrivateProfileString("RECALLIX", unused, "!", value, sizeof value, path);
  EXPECT_STREQ(value, "!");
}

// Every button, choice and menu item the user meets is named in the manual as it is labelled.
TEST_F(ShellTest, TheManualNamesEveryLabelTheUserSees) {
  const win::help::Document manual = Manual();
  std::string text = manual.introduction;
  for (const win::help::Topic& topic : manual.topics) text += "\n" + topic.name + "\n" + topic.text;
  // Labels may be wrapped across lines in the manual; compare with single blanks.
  std::string flat;
  for (char c : text) {
    const char d = (c == '\n' || c == '\t') ? ' ' : c;
    if (d == ' ' && !flat.empty() && flat.back() == ' ') continue;
    flat.push_back(d);
  }
  std::vector<std::string> labels;
  for (const char* name :
       {"DIALOG_QUESTION", "DIALOG_ANSWER", "DIALOG_SETUPPRIORITY", "DIALOG_ABOUT",
        "DIALOG_REVIEWQUESTION", "DIALOG_REVIEWANSWER", "DIALOG_REVIEWSUMMARY"}) {
    const win::DialogTemplate* tpl = win::FindDialogTemplate(recallix::Instance(), name);
    ASSERT_NE(tpl, nullptr) << name;
    for (const win::ControlTemplate& control : tpl->controls) {
      const win::DWORD kind = control.style & 0x0F;
      if (control.cls == win::ControlClass::Button && kind != win::BS_GROUPBOX) {
        labels.push_back(control.text);
      }
    }
  }
  for (const win::MenuItemTemplate& popup : recallix::MENU_MAIN.items) {
    for (const win::MenuItemTemplate& item : popup.popup) {
      if (item.text == nullptr) continue;
      std::string label = item.text;
      label = label.substr(0, label.find('\t'));
      if (label.size() > 3 && label.ends_with("...")) label.resize(label.size() - 3);
      labels.push_back(label);
    }
  }
  for (std::string label : labels) {
    std::erase(label, '&');
    EXPECT_NE(flat.find(label), std::string::npos) << label;
  }
}

}  // namespace

namespace collection_shell {

std::string Settings() {
  std::ifstream in(recallix::collection::SettingsFile());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteSettings(const std::string& text) {
  fs::create_directories(fs::path(recallix::collection::SettingsFile()).parent_path());
  std::ofstream(recallix::collection::SettingsFile()) << text;
}

// Writes a deck of two questions, without settings, under each of `names` below `folder`;
// returns the folder.
fs::path WriteDecks(const fs::path& folder, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    fs::create_directories((folder / name).parent_path());
    std::ofstream(folder / name) << "[RECALLIX]\nMaximumQuestion=3\n1=a\n2=b\n3=c\n4=d\n";
  }
  return folder;
}

}  // namespace collection_shell

// The window's place is kept when it closes and taken at the next start; a place off every
// screen, or too small to use, gives the classic place instead.
TEST_F(ShellTest, TheMainWindowStartsWhereTheUserLeftIt) {
  using collection_shell::Settings;
  using collection_shell::WriteSettings;
  fs::remove(recallix::collection::SettingsFile());
  {
    DrillApplication application;
    Run(application, [&] {
      win::SetWindowPos(Main(), nullptr, 100, 80, 700, 500, win::SWP_NOZORDER);
      application.MainWindow->Command(recallix::CM_EXITPROGRAM);
    });
  }
  EXPECT_EQ(Settings(), "[MainWindow]\nLeft=100\nTop=80\nWidth=700\nHeight=500\nMaximized=0\n");
  struct Case {
    const char* kept;
    win::RECT frame;
  } cases[] = {
      {"Left=120\nTop=90\nWidth=640\nHeight=480\n", {120, 90, 760, 570}},
      {"Left=30000\nTop=90\nWidth=640\nHeight=480\n", {40, 40, 580, 280}},
      {"Left=120\nTop=90\nWidth=50\nHeight=480\n", {40, 40, 580, 280}},
      {"Width=six hundred\n", {40, 40, 580, 280}},
  };
  for (const Case& c : cases) {
    WriteSettings(std::string("[MainWindow]\n") + c.kept);
    DrillApplication application;
    Run(application, [&] {
      win::RECT frame;
      ASSERT_TRUE(win::GetWindowRect(Main(), &frame));
      EXPECT_EQ(frame.left, c.frame.left) << c.kept;
      EXPECT_EQ(frame.top, c.frame.top) << c.kept;
      EXPECT_EQ(frame.right, c.frame.right) << c.kept;
      EXPECT_EQ(frame.bottom, c.frame.bottom) << c.kept;
      application.MainWindow->DestroyWindow();  // without keeping its place
    });
  }
  fs::remove(recallix::collection::SettingsFile());
}

// File | Open Folder... opens the folder chosen as the collection: the list shows, its deck is
// the one selected and in view, and the folder is kept for the next start.
TEST_F(ShellTest, OpenFolderListsTheDecksAndKeepsTheFolder) {
  const fs::path decks =
      collection_shell::WriteDecks(directory_.Path() / "decks", {"capitals.rcq"});
  DrillApplication application;
  std::string caption;
  seam_.Expect([&](Modal& m) {
    caption = m.Caption();
    m.ChooseFile(decks.string());
  });
  Run(application, [&] {
    auto* window = dynamic_cast<MainWindow*>(application.MainWindow);
    win::HWND list = win::GetDlgItem(Main(), recallix::ID_COLLECTIONLIST);
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(win::IsWindowVisible(list));  // before any folder: how to begin, as before
    window->Command(recallix::CM_OPENFOLDER);
    EXPECT_EQ(caption, "Open Folder");
    EXPECT_TRUE(win::IsWindowVisible(list));
    EXPECT_EQ(window->Collection().Folder(), decks.string());
    EXPECT_EQ(window->Collection().SelectedDeck(), (decks / "capitals.rcq").string());
    EXPECT_EQ(recallix::review::DeckInView(), (decks / "capitals.rcq").string());
    application.MainWindow->DestroyWindow();
  });
  EXPECT_EQ(recallix::collection::RememberedFolder(), decks.string());
  fs::remove(recallix::collection::SettingsFile());
}

// The collection by the keyboard: the arrows move from row to row and the lines below follow
// the row, Left folds a group and Right unfolds it, and Enter reviews the deck selected, its
// question captioned with the deck.
TEST_F(ShellTest, TheCollectionsListIsForTheKeyboard) {
  const fs::path decks = collection_shell::WriteDecks(
      directory_.Path() / "decks",
      {"capitals.rcq", "science/physics.rcq", "science/chemistry.rcq"});
  DrillApplication application;
  std::vector<std::string> captions;
  seam_.Expect([&](Modal& m) {
    captions.push_back(m.Caption());
    m.PressEscape();  // leaves the review at its first question
  });
  seam_.Expect([&](Modal& m) {
    captions.push_back(m.TemplateName());
    m.PressEscape();
  });
  Run(application, [&] {
    auto* window = dynamic_cast<MainWindow*>(application.MainWindow);
    ASSERT_TRUE(window->OpenCollection(decks.c_str()));
    win::HWND list = win::GetDlgItem(Main(), recallix::ID_COLLECTIONLIST);
    const auto selected = [&] { return win::GetListSelection(list); };
    const auto shownName = [&] {
      char text[256];
      win::GetWindowText(win::GetDlgItem(Main(), recallix::ID_STANDINGNAME), text, sizeof text);
      return std::string(text);
    };
    EXPECT_EQ(selected(), (decks / "capitals.rcq").string());
    EXPECT_EQ(shownName(), "Question file: capitals.rcq");
    win::testing::PressKey(Main(), win::VK_DOWN);
    EXPECT_EQ(selected(), "group:science");
    EXPECT_EQ(shownName(), "Collection: decks");
    win::testing::PressKey(Main(), win::VK_DOWN);
    EXPECT_EQ(selected(), (decks / "science" / "chemistry.rcq").string());
    EXPECT_EQ(shownName(), "Question file: chemistry.rcq");
    win::testing::PressKey(Main(), win::VK_UP);
    win::testing::PressKey(Main(), win::VK_LEFT);  // folded: Down passes its decks
    win::testing::PressKey(Main(), win::VK_DOWN);
    EXPECT_EQ(selected(), "total");
    win::testing::PressKey(Main(), win::VK_UP);
    win::testing::PressKey(Main(), win::VK_RIGHT);  // unfolded again
    win::testing::PressKey(Main(), win::VK_DOWN);
    win::testing::PressKey(Main(), win::VK_DOWN);
    EXPECT_EQ(selected(), (decks / "science" / "physics.rcq").string());
    win::testing::PressKey(Main(), win::VK_RETURN);
    win::testing::ProcessPendingEvents();
    application.MainWindow->DestroyWindow();
  });
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_EQ(captions[0],
            "Recallix [tm] 2.0 - [" + (decks / "science" / "physics.rcq").string() + "]");
  EXPECT_EQ(captions[1], "DIALOG_REVIEWSUMMARY");
  fs::remove(recallix::collection::SettingsFile());
}

// The conflict copy a sync tool left beside a deck is offered when the folder is listed, as
// when the deck is opened or reviewed: on Yes it is merged and gone, and the deck lists with
// the grade the other machine gave.
TEST_F(ShellTest, ListingAFolderOffersToMergeTheConflictCopiesBesideItsDecks) {
  const fs::path decks =
      collection_shell::WriteDecks(directory_.Path() / "synced", {"capitals.rcq"});
  const fs::path deck = decks / "capitals.rcq";
  const fs::path copy = decks / "capitals.sync-conflict-20270105-080000-ABCDEFG.rcq";
  const recallix::review::MemoryState reviewed{
      recallix::review::CardState::kReview, 3.5, 5.5, 1, 0, 0, 1767686400, 1767600000};
  std::ofstream(copy) << "[RECALLIX]\nMaximumQuestion=3\n1=a\n2=b\n3=c\n4=d\n"
                      << "[RECALLIX REVIEW]\n1="
                      << recallix::review::FormatStateLine(
                             {reviewed, recallix::review::QuestionDigest("a", "b")})
                      << "\n";
  std::vector<std::string> asked;
  seam_.Expect([&](Modal& m) {
    const std::string offer = "A sync tool left 1 conflict copy beside capitals.rcq:";
    EXPECT_EQ(m.Text().substr(0, offer.size()), offer);
    asked.push_back(m.Caption());
    EXPECT_EQ(m.DefaultButtonId(), win::IDYES);
    m.PressEnter();
  });
  seam_.Expect([&](Modal& m) {  // whether to merge from now on without asking
    asked.push_back(m.Caption());
    m.Click(win::IDNO);
  });
  DrillApplication application;
  Run(application, [&] {
    auto* window = dynamic_cast<MainWindow*>(application.MainWindow);
    ASSERT_TRUE(window->OpenCollection(decks.c_str()));
    application.MainWindow->DestroyWindow();
  });
  EXPECT_EQ(asked, (std::vector<std::string>{"Conflict Copies", "Conflict Copies"}));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(recallix::review::LoadDeck(deck.c_str()).questions[0].memory, reviewed);
  fs::remove(recallix::collection::SettingsFile());
}

// A folder dropped from a file manager opens as the collection; a file dropped is taken as no
// command at all.
TEST_F(ShellTest, AFolderDroppedOnTheWindowOpensAsTheCollection) {
  const fs::path decks =
      collection_shell::WriteDecks(directory_.Path() / "dropped", {"capitals.rcq"});
  DrillApplication application;
  Run(application, [&] {
    auto* window = dynamic_cast<MainWindow*>(application.MainWindow);
    win::testing::DropPaths(Main(), {(decks / "capitals.rcq").string()});
    win::testing::ProcessPendingEvents();
    EXPECT_FALSE(window->Collection().IsOpen());
    EXPECT_TRUE(win::testing::DropPaths(Main(), {decks.string()}));
    win::testing::ProcessPendingEvents();
    EXPECT_TRUE(window->Collection().IsOpen());
    EXPECT_EQ(window->Collection().Folder(), decks.string());
    application.MainWindow->DestroyWindow();
  });
  fs::remove(recallix::collection::SettingsFile());
}

// The classic drill of the selected deck is one command away: File | Drill Selected Deck
// drills it as File | Open would (its first-time message, its question captioned with it).
TEST_F(ShellTest, DrillSelectedDeckDrillsTheDeckSelected) {
  const fs::path decks =
      collection_shell::WriteDecks(directory_.Path() / "decks", {"capitals.rcq"});
  DrillApplication application;
  std::vector<std::string> seen;
  seam_.Expect([&](Modal& m) {  // the defaults written into a file without settings
    seen.push_back(m.Caption());
    m.PressEnter();
  });
  seam_.Expect([&](Modal& m) {
    seen.push_back(m.Caption());
    m.PressEscape();  // from the question to the answer
  });
  seam_.Expect([&](Modal& m) {
    seen.push_back(m.Caption());
    m.PressEscape();  // leaves the file
  });
  Run(application, [&] {
    auto* window = dynamic_cast<MainWindow*>(application.MainWindow);
    ASSERT_TRUE(window->OpenCollection(decks.c_str()));
    window->Command(recallix::CM_DRILLSELECTED);
    application.MainWindow->DestroyWindow();
  });
  const std::string caption = "Recallix [tm] 2.0 - [" + (decks / "capitals.rcq").string() + "]";
  EXPECT_EQ(seen, (std::vector<std::string>{".RCQ File Initialization", caption, caption}));
  fs::remove(recallix::collection::SettingsFile());
}
