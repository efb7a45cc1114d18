/*
 * Runs the program's main window: its menu commands, its saved place on the screen, and the client
 * area that holds a collection's list above three lines of text. The constructor binds menu
 * commands to methods, and SetupWindow creates the controls those methods later write to. Drills,
 * reviews and the collection view report a Standing, and each report ends in ShowStanding, which
 * remembers it, updates the deck in view and fills the texts. DrillReport and ShowReviewedOutlook
 * first add the review counts that OutlookOf reads from the question file.
 */
#include "app/mainwindow.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "collection/settings.h"
#include "drill/drillloop.h"
#include "platform/windows/clientlist.h"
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

// Reads the schedule from the file as of this moment. The braces fill ReviewCounts by position, so
// the four values must stay in the order of its fields.
ReviewCounts OutlookOf(const std::string& fileName) {
  const review::Outlook outlook = review::ReviewOutlook(fileName.c_str(), review::Now());
  return {outlook.dueToday, outlook.nextDue, outlook.newToday, outlook.neverReviewed};
}

}  // namespace

// The handlers look at the command members when a command arrives, not when it is bound, so the
// commands given later through the Set methods take effect without binding again.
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
  BindCommand(CM_OPENFOLDER, [this] { OpenFolder(); });
  BindCommand(CM_REVIEWALL, [this] { ReviewAll(); });
  BindCommand(CM_DRILLSELECTED, [this] { DrillSelected(); });
  // The view gets two ways back into the window: one shows a standing of its own, the other drills
  // a deck by its path with the same reporting as File | Open. Both capture this window, which
  // owns the view.
  collection_ = std::make_unique<CollectionView>(
      *this, [this](const Standing& standing) { ShowStanding(standing); },
      [this](const std::string& path) { DrillQuestionFileAt(*this, path.c_str()); });
}

MainWindow::~MainWindow() = default;

const char* MainWindow::GetClassName() { return "Recallix"; }

void MainWindow::GetWindowClass(win::WNDCLASS& wndClass) {
  TWindow::GetWindowClass(wndClass);
  wndClass.style = win::CS_HREDRAW | win::CS_VREDRAW;
  wndClass.hIcon = win::LoadIcon(Instance(), "RECALLIX");
  wndClass.hCursor = 0;
  // A window class takes a system colour as its index plus one, because zero means no background
  // brush.
  wndClass.hbrBackground = win::COLOR_APPWORKSPACE + 1;
}

void MainWindow::SetupWindow() {
  TWindow::SetupWindow();
  win::SetWindowPos(HWindow, nullptr, 40, 40, 540, 240, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  // Where the user left it, when that is on a screen still: else the classic place.
  using collection::ReadSettingNumber;
  const char* section = collection::kMainWindowSection;
  // With no saved size the width and height read as 0, fail the minimum of 200 by 120 below, and
  // the place set above stays.
  const int width = ReadSettingNumber(section, "Width", 0);
  const int height = ReadSettingNumber(section, "Height", 0);
  const int left = ReadSettingNumber(section, "Left", 40);
  const int top = ReadSettingNumber(section, "Top", 40);
  win::RECT screen;
  // At least 40 pixels must remain reachable inside the work area. On one from 0 to 1920 across, a
  // saved left of 1900 fails 1900 < 1880, and a left of -600 with a width of 540 fails -60 > 40.
  // GetWorkArea stands before the comparisons because it fills the rectangle they read.
  if (width >= 200 && height >= 120 && win::GetWorkArea(HWindow, &screen) &&
      left < screen.right - 40 && top < screen.bottom - 40 && left + width > screen.left + 40 &&
      top >= screen.top - 40) {
    win::SetWindowPos(HWindow, nullptr, left, top, width, height,
                      win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  }
  win::SetWindowText(HWindow, "Recallix [tm] 2.0");
  // The list first, so that a screen reader meets it before the lines about its selection.
  collection_->Create();
  win::CreateClientStatic(HWindow, ID_STANDINGNAME, win::SS_LEFT);
  win::CreateClientStatic(HWindow, ID_STANDINGFOLDER, win::SS_LEFT | win::SS_PATHELLIPSIS);
  win::CreateClientStatic(HWindow, ID_STANDINGCOUNTS, win::SS_LEFT);
  win::AcceptDroppedPaths(HWindow, [this](const std::string& path) {
    std::error_code error;
    // A folder is a collection; a file dropped is no command of the window.
    if (std::filesystem::is_directory(path, error)) OpenCollection(path.c_str());
  });
  // Must come after the three texts are created, since it finds them by their ids.
  ShowStanding(Standing{});
}

bool MainWindow::CanClose() {
  KeepPlacement();
  return TWindow::CanClose();
}

void MainWindow::KeepPlacement() {
  win::WINDOWPLACEMENT placement{};
  if (!win::GetWindowPlacement(HWindow, &placement)) return;
  // The normal position is the restored rectangle even while the window is maximized, so the size
  // to return to is not lost. A left of 40 and a right of 580 are kept as a width of 540.
  const win::RECT& r = placement.rcNormalPosition;
  const char* section = collection::kMainWindowSection;
  const int values[] = {r.left, r.top, r.right - r.left, r.bottom - r.top,
                        placement.showCmd == win::SW_SHOWMAXIMIZED ? 1 : 0};
  const char* keys[] = {"Left", "Top", "Width", "Height", "Maximized"};
  // Values and keys are paired by index. A missing key reads as -99999, which differs from any
  // real place, so it is written; a value already stored is left alone.
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    // A place not kept only costs the next start its classic place.
    if (collection::ReadSettingNumber(section, keys[i], -99999) == values[i]) continue;
    (void)collection::WriteSetting(section, keys[i], std::to_string(values[i]));
  }
}

void MainWindow::OpenFolder() {
  std::string start = collection_->IsOpen() ? collection_->Folder() : collection::RememberedFolder();
  std::error_code error;
  // The remembered folder may have been removed since; with an error code given, is_directory then
  // answers false instead of throwing.
  if (start.empty() || !std::filesystem::is_directory(start, error)) {
    const std::filesystem::path last(OpenFile().QuestionFileName);
    start = last.has_parent_path() ? last.parent_path().string() : ExamplesFolder();
  }
  char folder[kFileNameSize];
  if (!win::ChooseFolder(HWindow, N_("Open Folder"), start.c_str(), folder, sizeof folder)) return;
  OpenCollection(folder);
}

bool MainWindow::OpenCollection(const char* folder) { return collection_->Open(folder); }

void MainWindow::ReviewAll() {
  if (!collection_->IsOpen()) {
    OpenFolder();
    // OpenFolder returns nothing, so a cancelled dialog or an unreadable folder shows only in the
    // collection still being closed.
    if (!collection_->IsOpen()) return;
  }
  collection_->ReviewAll();
}

void MainWindow::DrillSelected() {
  if (collection_->IsOpen()) collection_->DrillSelection();
}

void MainWindow::DrillQuestionFile(MainWindow& window) {
  recallix::RunQuestionFile(window, window.DrillReport());
}

void MainWindow::DrillQuestionFileAt(MainWindow& window, const char* path) {
  recallix::OpenQuestionFile(window, path, window.DrillReport());
}

// Each call gives a report with its own stored outlook, kept between calls by the mutable lambda.
// The outlook is not tied to a file name, so a report serves one drill only: reused for another
// file, it would show the first file's counts until that drill ended.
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
  // The examples are found relative to the running program: /usr/bin/recallix leads to
  // /usr/share/recallix/examples.
  const std::filesystem::path examples =
      program.parent_path().parent_path() / "share" / "recallix" / "examples";
  return std::filesystem::is_directory(examples, error) ? examples.string() : std::string();
}

void MainWindow::ShowStanding(const Standing& standing) {
  // Looked up once, at the first standing shown, and reused for every later one.
  static const std::string examples = ExamplesFolder();
  // Kept so that ShowReviewedOutlook can show the same standing again with fresh counts.
  shown_ = standing;
  // The file shown is the one File | Review reviews.
  if (standing.stage != Standing::Stage::kNoFile && !standing.collection) {
    review::SetDeckInView(standing.fileName);
  }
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
  // The callback holds a reference to a local variable, so the command may report only until it
  // returns.
  command(*this, [this, &told](const Standing& standing) {
    told = true;
    ShowStanding(standing);
  });
  // The collection's counts too (its watch would tell them a moment later).
  collection_->Update();
  if (!told) ShowReviewedOutlook();
}

void MainWindow::ShowReviewedOutlook() {
  // No review ran: another program's may still have changed the schedule of the file shown.
  if (shown_.stage == Standing::Stage::kNoFile) return;
  Standing standing = shown_;
  standing.deck.review = OutlookOf(standing.fileName);
  // The deck just reviewed stays the one File | Review reviews, whichever file is shown.
  const std::string reviewed = review::DeckInView();
  // ShowStanding makes the file shown the deck in view, so the name has to be read before this
  // call and put back after it.
  ShowStanding(standing);
  review::SetDeckInView(reviewed);
}

void MainWindow::ShowStatistics() {
  // In a collection, the decks of the row selected.
  if (const std::vector<std::string> decks = collection_->SelectedDecks(); !decks.empty()) {
    win::ShowStatistics(HWindow, decks);
    return;
  }
  win::TApplication* application = win::GetApplication();
  if (application == nullptr) return;
  std::string name(kFileNameSize, '\0');
  // The dialog writes into the string's own buffer. It is told one character less than the buffer
  // holds, so a zero remains at the end for the length count below.
  auto* dialog = new QuestionFileDialog(this, win::OFN_FILEMUSTEXIST, 0, name.data(),
                                        static_cast<win::WORD>(kFileNameSize - 1));
  if (application->ExecDialog(dialog) != 1) return;
  name.resize(std::char_traits<char>::length(name.c_str()));
  win::ShowStatistics(HWindow, {name});
}

void MainWindow::ExitProgram() {
  // Destroying the window does not pass through CanClose, so the place is saved here, while the
  // window still exists to be asked.
  KeepPlacement();
  DestroyWindow();
}

void MainWindow::ShowAbout() {
  if (win::TApplication* application = win::GetApplication()) {
    application->ExecDialog(new win::TDialog(this, "DIALOG_ABOUT"));
  }
}

void MainWindow::ShowHelpIndex() {
  win::WinHelp(win::GetActiveWindow(), "RECALX20.HLP", win::HELP_INDEX, 0);
}

}  // namespace recallix
