// The file dialog objects on the real Qt file dialog, driven through the test seam, each test
// in a fresh temporary directory that is also the current directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "deep_path.h"
#include "filedialog/fileopendialog.h"
#include "filedialog/questionfiledialog.h"
#include "platform/windows/commdlg.h"
#include "platform/windows/owl.h"
#include "platform/windows/testseam.h"

namespace {

namespace fs = std::filesystem;
using recallix::FileOpenDialog;
using recallix::QuestionFileDialog;
using win::testing::Modal;
using win::testing::ModalKind;
using win::testing::Seam;

// Checks the file dialog objects at three points: the record the constructor fills, what the user
// meets while the dialog is open, and the result with the text left in the caller's buffer. A test
// queues a handler with seam_.Expect for each window it foresees, in order of appearance, and only
// then calls ExecDialog, which returns 1 for a chosen file and 2 for a cancelled or failed run.
// The process's current directory is shared state: the dialog starts there and also moves it, so
// the fixture gives each test its own folder.
constexpr win::ResourceModule kModule{{}, {}, {}};

// The file buffer, and the longest path it holds, which File | Open asks for.
constexpr std::size_t kPathSize = FileOpenDialog::kFileBufferSize;
// One less than the buffer, because the last byte belongs to the terminating NUL.
constexpr win::WORD kLongest = FileOpenDialog::kFileBufferSize - 1;

// Anything that Qt would keep for the user lands in this process's own folder, never in the
// home directory; a test checks that nothing lands at all. Set before the QApplication exists.
struct PrivateConfigHome {
  // mkdtemp replaces the X's in place, so the pattern has to be a mutable string. If it fails,
  // path stays empty, which the destructor and LeavesNoSettingsFileBehind both test for.
  PrivateConfigHome() {
    std::string pattern = (fs::temp_directory_path() / "fd-config-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    setenv("XDG_CONFIG_HOME", path.c_str(), 1);
  }
  // Runs at program exit, when g_configHome is destroyed. The error_code overload keeps a failed
  // removal from throwing out of a destructor.
  ~PrivateConfigHome() {
    std::error_code error;
    if (!path.empty()) fs::remove_all(path, error);
  }
  std::string path;
} g_configHome;

// The application object whose ExecDialog runs the dialogs. InitMainWindow is empty because the
// fixture makes its own owner window instead.
class TestApplication : public win::TApplication {
 public:
  TestApplication() : TApplication("Test", &kModule) {}
  void InitMainWindow() override {}
};

// File | Open passes exactly these.
QuestionFileDialog* MakeQuestionDialog(win::TWindowsObject* owner, char* buffer) {
  return new QuestionFileDialog(owner, win::OFN_FILEMUSTEXIST, 0, buffer, kLongest);
}

// A type of its own that adds a default extension.
class RcqByDefaultDialog : public QuestionFileDialog {
 public:
  // ApplyTypeTexts has to be called from this constructor: while the base constructor runs,
  // virtual calls do not yet reach this class's DefaultExtension, so a text taken then would be
  // the base type's.
  RcqByDefaultDialog(win::TWindowsObject* owner, char* buffer)
      : QuestionFileDialog(owner, win::OFN_FILEMUSTEXIST, 0, buffer, kLongest) {
    ApplyTypeTexts();
  }
  const char* DefaultExtension() override { return "rcq"; }
};

// The member order matters: app_ is built before the owner window and the seam, and outlives both,
// since members are destroyed in reverse. Each test gets new objects and an empty root_.
class FileDialogTest : public ::testing::Test {
 protected:
  // The current directory is saved before anything can fail, because TearDown runs even after a
  // fatal failure here and goes back to previous_.
  void SetUp() override {
    previous_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "fd-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The cases below count on short paths; a long temporary directory cannot give them.
    ASSERT_LT(root_.size(), 40u) << root_;
    // Changed before any dialog is made, since a dialog constructed with empty text takes its
    // initial directory from the current one.
    fs::current_path(root_);
    owner_.Create();
    owner_.Show(win::SW_SHOWNORMAL);
  }
  // Failures that the seam collected during modal runs surface here, so the tests need not look at
  // them. A handler still pending means that a window the test expected never appeared, which also
  // fails the test.
  void TearDown() override {
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << failure;
    EXPECT_EQ(seam_.Pending(), 0u);
    std::error_code error;
    // The process leaves the folder before deleting it; otherwise the next test's SetUp would ask
    // for a current directory that no longer exists.
    fs::current_path(previous_, error);
    fs::remove_all(root_, error);
  }

  // Builds the absolute path by plain joining, without resolving dots or links, so it can serve as
  // the exact text a dialog should return.
  std::string At(const std::string& relative) const { return root_ + "/" + relative; }
  // Creates the parent folders as well, so Touch("sub/deep.rcq") needs no Folder call first.
  void Touch(const std::string& relative) const {
    fs::create_directories(fs::path(At(relative)).parent_path());
    std::ofstream(At(relative)) << "[RECALLIX]\n";
  }
  void Folder(const std::string& relative) const { fs::create_directories(At(relative)); }

  TestApplication app_;
  win::TWindow owner_{nullptr, "Owner"};
  Seam seam_;
  std::string root_;
  fs::path previous_;
};

TEST_F(FileDialogTest, TheConstructorFillsTheRecord) {
  // `make` hides the concrete type, so one loop checks base, question file and derived dialogs.
  // maxFile is always the capacity plus one for the NUL: a caller holding 20 characters gives 21,
  // and kLongest gives kPathSize.
  struct Case {
    const char* name;
    std::function<FileOpenDialog*(win::TWindowsObject*, char*)> make;
    bool owned;
    win::DWORD flags;
    bool questionFilter;
    const char* title;
    const char* defaultExtension;
    win::DWORD maxFile;
    win::BYTE mode;
    win::WORD capacity;
  };
  // The expected flags are the caller's flags with 0x20 added: 0x1000 becomes 0x1020, and 0
  // becomes 0x0020. That bit goes with the hook function, which the loop below expects to be set
  // in each case.
  const Case cases[] = {
      {"as File | Open makes it", MakeQuestionDialog, true, 0x1020, true, "Open File", nullptr,
       kPathSize, 0, kLongest},
      {"save mode without owner or filter",
       [](win::TWindowsObject*, char* b) { return new FileOpenDialog(nullptr, 0, 1, b, kLongest); },
       false, 0x0020, false, "Save File As", nullptr, kPathSize, 1, kLongest},
      {"caller holding 20 characters",
       [](win::TWindowsObject* o, char* b) { return new QuestionFileDialog(o, 0x1000, 0, b, 20); },
       true, 0x1020, true, "Open File", nullptr, 21, 0, 20},
      {"derived type's default extension",
       [](win::TWindowsObject* o, char* b) { return new RcqByDefaultDialog(o, b); }, true, 0x1020,
       true, "Open File", "rcq", kPathSize, 0, kLongest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[kPathSize] = "";
    FileOpenDialog* dialog = c.make(&owner_, buffer);
    const win::OPENFILENAME& r = dialog->OpenFileRecord;
    EXPECT_EQ(r.lStructSize, sizeof(win::OPENFILENAME));
    EXPECT_EQ(r.hwndOwner, c.owned ? owner_.HWindow : nullptr);
    EXPECT_EQ(r.hInstance, &kModule);
    if (c.questionFilter) {
      ASSERT_NE(r.lpstrFilter, nullptr);
      // The length is given because the filter contains NULs and a C string comparison would stop
      // at the first. "Recallix Files" with its NUL is 15 bytes, "*.rcq" with its NUL is 6, and
      // the final NUL that ends the list makes 22.
      EXPECT_EQ(std::string(r.lpstrFilter, 22), std::string("Recallix Files\0*.rcq\0", 22));
    } else {
      EXPECT_EQ(r.lpstrFilter, nullptr);
    }
    EXPECT_EQ(r.lpstrCustomFilter, nullptr);
    EXPECT_EQ(r.nMaxCustFilter, 0u);
    EXPECT_EQ(r.nFilterIndex, 1u);
    // The record points into the dialog's own buffers, not the caller's, so the caller's text can
    // stay untouched while the dialog runs.
    EXPECT_EQ(r.lpstrFile, dialog->FileBuffer().data());
    EXPECT_EQ(r.nMaxFile, c.maxFile);
    EXPECT_STREQ(r.lpstrFile, "");
    EXPECT_EQ(r.lpstrFileTitle, nullptr);
    EXPECT_EQ(r.nMaxFileTitle, 0u);
    EXPECT_EQ(r.lpstrInitialDir, dialog->DirectoryBuffer().data());
    EXPECT_EQ(std::string(r.lpstrInitialDir), root_ + "/");
    EXPECT_STREQ(r.lpstrTitle, c.title);
    EXPECT_EQ(r.Flags, c.flags);
    EXPECT_EQ(r.nFileOffset, 0u);
    EXPECT_EQ(r.nFileExtension, 0u);
    if (c.defaultExtension) {
      EXPECT_STREQ(r.lpstrDefExt, c.defaultExtension);
    } else {
      EXPECT_EQ(r.lpstrDefExt, nullptr);
    }
    EXPECT_EQ(r.lCustData, 0);
    EXPECT_TRUE(static_cast<bool>(r.lpfnHook));
    EXPECT_EQ(r.lpTemplateName, nullptr);
    EXPECT_EQ(dialog->Cancelled, 0);
    EXPECT_EQ(dialog->Mode, c.mode);
    EXPECT_EQ(dialog->CallerBuffer, buffer);
    EXPECT_EQ(dialog->CallerCapacity, c.capacity);
    // Never run, so the test deletes it itself, while the buffer that CallerBuffer points to is
    // still in scope.
    delete dialog;
  }
}

TEST_F(FileDialogTest, TheCallersTextBecomesInitialDirectoryAndName) {
  // A folder that leaves room for "n.rcq" and no more, and one too long for the directory
  // buffer.
  const std::string dirsFit = "/" + std::string(kPathSize - 8, 'd') + "/";
  // dirsFit has kPathSize - 6 characters, so with the five of "n.rcq" the path is exactly
  // kLongest. This one has kPathSize characters, which leaves no byte for the NUL.
  const std::string dirsTooLong = "/" + std::string(kPathSize - 2, 'd') + "/";
  struct Case {
    std::string text;
    std::string directory;
    std::string name;
  };
  // Dots are resolved on the text alone: none of the named folders is created, yet "./Sub/.."
  // disappears. Directory and name together are cut to kLongest: "/x/" takes 3 characters, so
  // kPathSize - 4 of the name remain. A directory that does not fit is dropped whole rather than
  // cut, and the name then has all of kLongest to itself.
  const Case cases[] = {
      {"", root_ + "/", ""},
      {"Quiz.RCQ", root_ + "/", "Quiz.RCQ"},
      {"./Sub/../LongQuestionName.Extension", root_ + "/", "LongQuestionName.Extension"},
      {"sub/deeper/", root_ + "/sub/deeper/", ""},
      {"../x.rcq", fs::path(root_).parent_path().string() + "/", "x.rcq"},
      {"/", "/", ""},
      {"/a/./b/../c.rcq", "/a/", "c.rcq"},
      {dirsFit + "n.rcq", dirsFit, "n.rcq"},
      {"/x/" + std::string(kPathSize - 3, 'n'), "/x/", std::string(kPathSize - 4, 'n')},
      {dirsTooLong + "n.rcq", "", "n.rcq"},
      {dirsTooLong + std::string(kPathSize + 10, 'n'), "", std::string(kLongest, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string buffer = c.text;
    // Pads with NULs, so the text is terminated and the dialog has its full capacity to write to.
    // The longest text, 2 * kPathSize + 10 characters, fits within the three buffers' worth.
    buffer.resize(3 * kPathSize);
    FileOpenDialog dialog(&owner_, win::OFN_FILEMUSTEXIST, 0, buffer.data(), kLongest);
    EXPECT_EQ(std::string(dialog.DirectoryBuffer().data()), c.directory);
    EXPECT_EQ(std::string(dialog.FileBuffer().data()), c.name);
    dialog.Cancelled = 1;  // Not run: leave the caller's text alone.
  }
}

TEST_F(FileDialogTest, OpensInTheCurrentDirectoryListingQuestionFilesOfAnyCase) {
  for (const char* name : {"QUIZ.RCQ", "a.rcq", "Mixed.Rcq", "b.txt", "notes", "rcq"}) {
    Touch(name);
  }
  Folder("sub");
  char buffer[kPathSize] = "";
  // Queued before ExecDialog, which does not return until the dialog has closed; the handler is
  // what closes it.
  seam_.Expect([&](Modal& m) {
    EXPECT_EQ(m.Kind(), ModalKind::FileDialog);
    EXPECT_EQ(m.Caption(), "Open File");
    EXPECT_EQ(m.Owner(), owner_.HWindow);
    EXPECT_EQ(m.Directory(), root_);
    EXPECT_EQ(m.ControlText(win::cmb1), "Recallix Files");
    EXPECT_EQ(m.ControlText(win::edt1), "");
    std::vector<std::string> names = m.ListedNames();
    // Sorted so that the test does not depend on the dialog's own order; in byte order capitals
    // come before small letters. The folder is listed beside the matches, while "rcq", which has
    // no dot, does not match "*.rcq".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Mixed.Rcq", "QUIZ.RCQ", "a.rcq", "sub"}));
    m.Click(win::IDCANCEL);
  });
  EXPECT_EQ(app_.ExecDialog(MakeQuestionDialog(&owner_, buffer)), 2);
}

TEST_F(FileDialogTest, AChosenFileLandsAsItsFullPath) {
  // "notes" and "quiz" exist both with and without the extension, so a dialog that wrongly added
  // or left out ".rcq" would still find a file, and only the returned path would tell.
  for (const char* name : {"a.rcq", "QUIZ.RCQ", "notes", "notes.rcq", "quiz", "quiz.rcq"}) {
    Touch(name);
  }
  Touch("sub/deep.rcq");
  struct Case {
    const char* name;
    std::function<FileOpenDialog*(win::TWindowsObject*, char*)> make;
    std::function<void(Modal&)> act;
    std::string path;
  };
  const Case cases[] = {
      {"typed name", MakeQuestionDialog, [](Modal& m) { m.ChooseFile("a.rcq"); }, At("a.rcq")},
      {"name in capitals", MakeQuestionDialog, [](Modal& m) { m.ChooseFile("QUIZ.RCQ"); },
       At("QUIZ.RCQ")},
      {"name without extension gets none added", MakeQuestionDialog,
       [](Modal& m) { m.ChooseFile("notes"); }, At("notes")},
      {"full path into another folder", MakeQuestionDialog,
       [&](Modal& m) { m.ChooseFile(At("sub/deep.rcq")); }, At("sub/deep.rcq")},
      {"relative path with dots", MakeQuestionDialog,
       [](Modal& m) { m.ChooseFile("sub/./../sub/deep.rcq"); }, At("sub/deep.rcq")},
      {"typed, then the OK button", MakeQuestionDialog,
       [](Modal& m) {
         m.Type(win::edt1, "a.rcq");
         m.Click(win::IDOK);
       },
       At("a.rcq")},
      {"the derived type's default extension",
       [](win::TWindowsObject* o, char* b) { return new RcqByDefaultDialog(o, b); },
       [](Modal& m) { m.ChooseFile("quiz"); }, At("quiz.rcq")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A run that ends in sub moves the current directory there, and the relative names of the next
    // case would then be looked up in the wrong folder.
    fs::current_path(root_);
    char buffer[kPathSize] = "";
    seam_.Expect([&](Modal& m) { c.act(m); });
    EXPECT_EQ(app_.ExecDialog(c.make(&owner_, buffer)), 1);
    EXPECT_EQ(std::string(buffer), c.path);
    EXPECT_LE(std::strlen(buffer), std::size_t{kLongest});
  }
}

TEST_F(FileDialogTest, CancelLeavesTheCallersTextAsItWas) {
  Touch("a.rcq");
  struct Case {
    const char* name;
    std::function<void(Modal&)> act;
  };
  const Case cases[] = {
      {"Cancel button", [](Modal& m) { m.Click(win::IDCANCEL); }},
      {"Escape", [](Modal& m) { m.PressEscape(); }},
      {"close request", [](Modal& m) { m.RequestClose(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog gets the name alone; a copy back would lose the "./".
    char buffer[kPathSize] = "./keep.rcq";
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.ControlText(win::edt1), "keep.rcq");
      // Types the name of a file that exists, so the unchanged buffer below shows that cancelling
      // discards a valid entry as well.
      m.Type(win::edt1, "a.rcq");
      c.act(m);
    });
    EXPECT_EQ(app_.ExecDialog(MakeQuestionDialog(&owner_, buffer)), 2);
    EXPECT_STREQ(buffer, "./keep.rcq");
  }
}

TEST_F(FileDialogTest, TheNextOpenStartsWhereTheUserLastWent) {
  Touch("sub/deep.rcq");
  struct Case {
    const char* name;
    std::function<void(Modal&)> act;
    int result;
  };
  // Both ways of leaving count: the current directory follows the user into sub whether the file
  // is accepted or the dialog is cancelled after browsing.
  const Case cases[] = {
      {"a file chosen there", [&](Modal& m) { m.ChooseFile(At("sub/deep.rcq")); }, 1},
      {"the folder opened, then cancelled",
       [](Modal& m) {
         // Choosing a folder enters it instead of ending the dialog, so the dialog is still open
         // and Escape is needed to close it.
         m.ChooseFile("sub");
         EXPECT_TRUE(m.IsOpen());
         m.PressEscape();
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::current_path(root_);
    char buffer[kPathSize] = "";
    seam_.Expect([&](Modal& m) { c.act(m); });
    EXPECT_EQ(app_.ExecDialog(MakeQuestionDialog(&owner_, buffer)), c.result);
    EXPECT_EQ(fs::current_path().string(), At("sub"));
    std::vector<std::string> listed;
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.Directory(), At("sub"));
      listed = m.ListedNames();
      m.PressEscape();
    });
    // After the first case the buffer holds the full path of deep.rcq, which would itself set the
    // initial directory. Emptied, it leaves the current directory as the only thing that can lead
    // the second run to sub.
    buffer[0] = '\0';
    EXPECT_EQ(app_.ExecDialog(MakeQuestionDialog(&owner_, buffer)), 2);
    EXPECT_EQ(listed, std::vector<std::string>{"deep.rcq"});
  }
}

TEST_F(FileDialogTest, LeavesNoSettingsFileBehind) {
  // Without the private folder there would be nothing to look into, and is_empty would throw for
  // the empty path.
  ASSERT_FALSE(g_configHome.path.empty());
  Touch("sub/deep.rcq");
  char buffer[kPathSize] = "";
  seam_.Expect([&](Modal& m) { m.ChooseFile("sub/deep.rcq"); });
  EXPECT_EQ(app_.ExecDialog(MakeQuestionDialog(&owner_, buffer)), 1);
  EXPECT_TRUE(fs::is_empty(g_configHome.path));
}

// Breaks the record on purpose before the run.
class BrokenDialog : public QuestionFileDialog {
 public:
  // breakIt runs after the base constructors have filled the record, so nothing overwrites its
  // damage. The reference is used only during construction and need not outlive it.
  BrokenDialog(win::TWindowsObject* owner, char* buffer,
               const std::function<void(FileOpenDialog&)>& breakIt)
      : QuestionFileDialog(owner, win::OFN_FILEMUSTEXIST, 0, buffer, kLongest) {
    breakIt(*this);
  }
};

// Each fault is run twice, on separate objects. RunModal called directly returns the raw code and
// leaves it in Status without counting as cancelled; ExecDialog turns the same code into a message
// box and returns 2.
TEST_F(FileDialogTest, EveryFailureGoesThroughTheErrorBoxAndGivesTwo) {
  struct Case {
    const char* name;
    std::function<void(FileOpenDialog&)> breakIt;
    int code;
  };
  const Case cases[] = {
      {"the 16-bit record size", [](FileOpenDialog& d) { d.OpenFileRecord.lStructSize = 72; }, -1},
      {"no file buffer", [](FileOpenDialog& d) { d.OpenFileRecord.lpstrFile = nullptr; }, -2},
      {"hook flag without a hook", [](FileOpenDialog& d) { d.OpenFileRecord.lpfnHook = nullptr; },
       -0x000B},
      {"initial name without its NUL",
       [](FileOpenDialog& d) { std::memset(d.OpenFileRecord.lpstrFile, 'x', kPathSize); }, -0x3002},
      {"a file buffer of no size", [](FileOpenDialog& d) { d.OpenFileRecord.nMaxFile = 0; },
       -0x3003},
      {"a status set before the run", [](FileOpenDialog& d) { d.Status = win::EM_INVALIDCHILD; },
       win::EM_INVALIDCHILD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[kPathSize] = "";
    {
      BrokenDialog direct(&owner_, buffer, c.breakIt);
      EXPECT_EQ(direct.RunModal(), c.code);
      EXPECT_EQ(direct.Status, c.code);
      EXPECT_EQ(direct.Cancelled, 0);
    }
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.Kind(), ModalKind::MessageBox);
      EXPECT_EQ(m.Caption(), "Application Error");
      // The code is shown in decimal: -0x3002 appears as -12290.
      EXPECT_EQ(m.Text(), "Error code = " + std::to_string(c.code) + ". Continue?");
      m.Click(win::IDYES);
    });
    EXPECT_EQ(app_.ExecDialog(new BrokenDialog(&owner_, buffer, c.breakIt)), 2);
  }
  // Each box was answered with Yes, to continue, so none of the failures may have started to end
  // the application.
  EXPECT_FALSE(app_.Ending());
}

// The dialog's refusal: a message box over the dialog, which stays open.
void ExpectRefusal(Seam& seam, const std::string& subject, const std::string& words) {
  // The strings are captured by value because the handler runs later, inside ExecDialog, when this
  // function's parameters are gone.
  seam.Expect([subject, words](Modal& m) {
    EXPECT_EQ(m.Kind(), ModalKind::MessageBox);
    EXPECT_EQ(m.Caption(), "Open File");
    EXPECT_EQ(m.Style(), 48u);
    // Comparing the line break too makes the first line exactly the subject, not merely a text
    // that starts with it.
    EXPECT_EQ(m.Text().substr(0, subject.size() + 1), subject + "\n") << m.Text();
    EXPECT_NE(m.Text().find(words), std::string::npos) << m.Text();
    m.Click(win::IDOK);
  });
}

TEST_F(FileDialogTest, APathLongerThanTheCallerHoldsIsRefusedWhileTheDialogStaysOpen) {
  // File | Open takes the longest path the system takes; this file's path has one character
  // more, so no single system call could even look it up.
  const recallix::testing::DeepFile tooDeep(root_, kPathSize, "[RECALLIX]\n");
  ASSERT_TRUE(tooDeep.Ok());
  ASSERT_EQ(tooDeep.Path().size(), kLongest + 1u);
  Touch("sub/thirty-one.rcq");
  Touch("a.rcq");
  const std::string limit = "longer than " + std::to_string(kLongest) + " characters";
  struct Case {
    const char* name;
    win::WORD capacity;
    std::string tooLong;
    std::string words;
  };
  const Case cases[] = {
      {"the longest path of File | Open", kLongest, tooDeep.Path(), limit},
      {"a caller holding 30", 30, At("sub/thirty-one.rcq"), "longer than 30 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With /tmp as the temporary directory root_ has 14 characters, so the path under sub has 33
    // and is refused at a capacity of 30, while At("a.rcq") has 20 and fits.
    ASSERT_GT(c.tooLong.size(), c.capacity);
    char buffer[kPathSize] = "";
    // Two windows are queued, the dialog first. The refusal opens while this handler is still
    // inside ChooseFile, takes the second expectation and is answered there; ChooseFile then
    // returns with the dialog still open for another try.
    seam_.Expect([&](Modal& m) {
      m.ChooseFile(c.tooLong);
      EXPECT_TRUE(m.IsOpen());
      m.ChooseFile("a.rcq");
    });
    ExpectRefusal(seam_, c.tooLong, c.words);
    EXPECT_EQ(app_.ExecDialog(
                  new QuestionFileDialog(&owner_, win::OFN_FILEMUSTEXIST, 0, buffer, c.capacity)),
              1);
    EXPECT_EQ(std::string(buffer), At("a.rcq"));
  }
}

TEST_F(FileDialogTest, AFileThatDoesNotExistIsRefusedWhileTheDialogStaysOpen) {
  Touch("a.rcq");
  struct Case {
    std::string typed;
    std::string subject;
    const char* words;
  };
  // The subject is the full path even when a bare name was typed. A missing folder has its own
  // wording, and "A.RCQ" is refused although a.rcq exists, because names are matched by exact
  // case.
  const Case cases[] = {
      {"missing.rcq", At("missing.rcq"), "no file of this name"},
      {"nodir/a.rcq", At("nodir/a.rcq"), "no folder of this name"},
      {"A.RCQ", At("A.RCQ"), "no file of this name"},
      // No extension is added, so "a" is not "a.rcq".
      {"a", At("a"), "no file of this name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    char buffer[kPathSize] = "";
    seam_.Expect([&](Modal& m) {
      m.ChooseFile(c.typed);
      EXPECT_TRUE(m.IsOpen());
      m.PressEscape();
    });
    ExpectRefusal(seam_, c.subject, c.words);
    EXPECT_EQ(app_.ExecDialog(MakeQuestionDialog(&owner_, buffer)), 2);
    EXPECT_STREQ(buffer, "");
  }
}

TEST_F(FileDialogTest, AnObjectThatMayNotCloseMakesTheDialogIgnoreOk) {
  Touch("a.rcq");
  class Reluctant : public QuestionFileDialog {
   public:
    Reluctant(win::TWindowsObject* owner, char* buffer, int* asked)
        : QuestionFileDialog(owner, win::OFN_FILEMUSTEXIST, 0, buffer, kLongest), asked_(asked) {}
    // Says no to the first OK and yes from the second on. The count lives in the test because it
    // is read after the dialog has been handed to ExecDialog.
    bool CanClose() override { return ++*asked_ > 1; }

   private:
    int* asked_;
  };
  int asked = 0;
  char buffer[kPathSize] = "";
  seam_.Expect([&](Modal& m) {
    m.ChooseFile("a.rcq");
    EXPECT_TRUE(m.IsOpen());
    EXPECT_EQ(asked, 1);
    m.ChooseFile("a.rcq");
  });
  EXPECT_EQ(app_.ExecDialog(new Reluctant(&owner_, buffer, &asked)), 1);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(std::string(buffer), At("a.rcq"));
  // A refusal by CanClose is silent: unlike a missing file or an overlong path, it shows no
  // message box.
  EXPECT_TRUE(seam_.Messages().empty());
}

TEST_F(FileDialogTest, TheSaveDialogTakesANewNameAndAsksBeforeReplacing) {
  Touch("old.rcq");
  struct Case {
    const char* name;
    const char* typed;
    int answer;  // to the replace question; 0 when none is asked
    int result;
  };
  const Case cases[] = {
      {"a new name", "new.rcq", 0, 1},
      {"an existing file, replaced", "old.rcq", win::IDYES, 1},
      {"an existing file, kept", "old.rcq", win::IDNO, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    char buffer[kPathSize] = "";
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.Caption(), "Save File As");
      m.ChooseFile(c.typed);
      // Only the answer No leaves the dialog open. Escape then ends it, which is why that case
      // expects 2 and an empty buffer.
      if (m.IsOpen()) m.PressEscape();
    });
    // Queued only when a question is due; for a new name the unused handler would stay pending and
    // fail the test in TearDown.
    if (c.answer != 0) {
      seam_.Expect([&](Modal& m) {
        EXPECT_EQ(m.Caption(), "Save File As");
        EXPECT_EQ(m.Text(), At(c.typed) + "\nThis file exists already. Replace it?");
        m.Click(c.answer);
      });
    }
    EXPECT_EQ(
        app_.ExecDialog(new FileOpenDialog(&owner_, win::OFN_OVERWRITEPROMPT, 1, buffer, kLongest)),
        c.result);
    EXPECT_EQ(std::string(buffer), c.result == 1 ? At(c.typed) : "");
  }
}

}  // namespace
