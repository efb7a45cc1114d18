#include "app/mainwindow.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "drill/drillloop.h"
#include "filedialog/questionfiledialog.h"
#include "platform/windows/statswindow/statswindow.h"
#include "platform/windows/user.h"
#include "questionfile/openfile.h"
#include "resources/resources.h"
#include "review/deck.h"
#include "review/deckinview.h"
#include "review/schedule.h"

namespace recallix {

namespace {

ReviewCounts OutlookOf(const std::string& fileName) {
  const review::Outlook outlook = review::ReviewOutlook(fileName.c_str(), review::Now());
  return {outlook.dueToday, outlook.nextDue, outlook.newToday, outlook.neverReviewed};
}

}  // namespace

MainWindow::MainWindow(win::TWindowsObject* parent, const char* title, FileCommand runQuestionFile)
    : TWindow(parent, title), runQuestionFile_(std::move(runQuestionFile)) {
  Attr.Menu = win::LoadMenu(Instance(), "MENU_MAIN");
  BindCommand(CM_RUNQUESTIONFILE, [this] { RunQuestionFile(); });
  BindCommand(CM_RUNREVIEW, [this] { RunReview(); });
  BindCommand(CM_REVIEWANOTHERDECK, [this] { ReviewAnotherDeck(); });
  BindCommand(CM_EDITQUESTIONFILE, [this] {
    if (editQuestionFile_) editQuestionFile_(*this);
  });
  BindCommand(CM_SHOWSTATISTICS, [this] { ShowStatistics(); });
  BindCommand(CM_EXITPROGRAM, [this] { ExitProgram(); });
  BindCommand(CM_SHOWABOUT, [this] { ShowAbout(); });
  BindCommand(CM_SHOWHELPINDEX, [this] { ShowHelpIndex(); });
}

const char* MainWindow::GetClassName() { return "Recallix"; }

void MainWindow::GetWindowClass(win::WNDCLASS& wndClass) {
  TWindow::GetWindowClass(wndClass);
  wndClass.style = win::CS_HREDRAW | win::CS_VREDRAW;
  wndClass.hIcon = win::LoadIcon(Instance(), "RECALLIX");
  wndClass.hCursor = 0;
  wndClass.hbrBackground = win::COLOR_APPWORKSPACE + 1;
}

void MainWindow::SetupWindow() {
  TWindow::SetupWindow();
  win::SetWindowPos(HWindow, nullptr, 40, 40, 540, 240, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  win::SetWindowText(HWindow, "Recallix [tm] 2.0");
  win::CreateClientStatic(HWindow, ID_STANDINGNAME, win::SS_LEFT);
  win::CreateClientStatic(HWindow, ID_STANDINGFOLDER, win::SS_LEFT | win::SS_PATHELLIPSIS);
  win::CreateClientStatic(HWindow, ID_STANDINGCOUNTS, win::SS_LEFT);
  ShowStanding(Standing{});
}

void MainWindow::DrillQuestionFile(MainWindow& window) {
  recallix::RunQuestionFile(window, window.DrillReport());
}

void MainWindow::DrillQuestionFileAt(MainWindow& window, const char* path) {
  recallix::OpenQuestionFile(window, path, window.DrillReport());
}

std::function<void(const Standing&)> MainWindow::DrillReport() {
  // The outlook reads the whole file, and the drill does not change the schedule: read at the
  // load and at the end, not before every question.
  return [this, outlook = std::optional<ReviewCounts>()](const Standing& standing) mutable {
    Standing shown = standing;
    if (standing.stage != Standing::Stage::kNoFile) {
      if (!outlook || standing.stage == Standing::Stage::kDrilled)
        outlook = OutlookOf(standing.fileName);
      shown.deck.review = outlook;
    }
    ShowStanding(shown);
  };
}

std::string MainWindow::ExamplesFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path examples =
      program.parent_path().parent_path() / "share" / "recallix" / "examples";
  return std::filesystem::is_directory(examples, error) ? examples.string() : std::string();
}

void MainWindow::ShowStanding(const Standing& standing) {
  static const std::string examples = ExamplesFolder();
  shown_ = standing;
  // The file shown is the one File | Review reviews.
  if (standing.stage != Standing::Stage::kNoFile) review::SetDeckInView(standing.fileName);
  const StandingText text = TextOf(standing, examples);
  win::SetWindowText(win::GetDlgItem(HWindow, ID_STANDINGNAME), text.name.c_str());
  win::HWND folder = win::GetDlgItem(HWindow, ID_STANDINGFOLDER);
  win::SetWindowText(folder, text.folder.c_str());
  // No empty line for a screen reader to stop at.
  win::ShowWindow(folder, text.folder.empty() ? win::SW_HIDE : win::SW_SHOW);
  win::SetWindowText(win::GetDlgItem(HWindow, ID_STANDINGCOUNTS), text.body.c_str());
}

void MainWindow::RunQuestionFile() {
  if (runQuestionFile_) runQuestionFile_(*this);
}

void MainWindow::RunReview() { ReviewWith(runReview_); }

void MainWindow::ReviewAnotherDeck() { ReviewWith(reviewAnother_); }

void MainWindow::ReviewWith(const ReviewCommand& command) {
  if (!command) return;
  bool told = false;
  command(*this, [this, &told](const Standing& standing) {
    told = true;
    ShowStanding(standing);
  });
  if (!told) ShowReviewedOutlook();
}

void MainWindow::ShowReviewedOutlook() {
  // No review ran, or one of several decks: one may still have changed the schedule of the
  // file shown.
  if (shown_.stage == Standing::Stage::kNoFile) return;
  Standing standing = shown_;
  standing.deck.review = OutlookOf(standing.fileName);
  // The deck just reviewed stays the one File | Review reviews, whichever file is shown.
  const std::string reviewed = review::DeckInView();
  ShowStanding(standing);
  review::SetDeckInView(reviewed);
}

void MainWindow::ShowStatistics() {
  win::TApplication* application = win::GetApplication();
  if (application == nullptr) return;
  std::string name(kFileNameSize, '\0');
  auto* dialog = new QuestionFileDialog(this, win::OFN_FILEMUSTEXIST, 0, name.data(),
                                        static_cast<win::WORD>(kFileNameSize - 1));
  if (application->ExecDialog(dialog) != 1) return;
  name.resize(std::char_traits<char>::length(name.c_str()));
  win::ShowStatistics(HWindow, {name});
}

void MainWindow::ExitProgram() { DestroyWindow(); }

void MainWindow::ShowAbout() {
  if (win::TApplication* application = win::GetApplication()) {
    application->ExecDialog(new win::TDialog(this, "DIALOG_ABOUT"));
  }
}

void MainWindow::ShowHelpIndex() {
  win::WinHelp(win::GetActiveWindow(), "RECALX20.HLP", win::HELP_INDEX, 0);
}

}  // namespace recallix
