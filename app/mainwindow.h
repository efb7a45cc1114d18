// The main window: the frame with the main menu, from which every command starts, and in its
// client area where the student stands.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "collectionview/collectionview.h"
#include "drill/standing.h"
#include "platform/windows/owl.h"

namespace recallix {

// Menu commands of the main window.
constexpr int CM_RUNQUESTIONFILE = 110;
constexpr int CM_EXITPROGRAM = 111;
constexpr int CM_SHOWABOUT = 112;
constexpr int CM_SHOWHELPINDEX = 113;
constexpr int CM_RUNREVIEW = 114;
constexpr int CM_EDITQUESTIONFILE = 115;
constexpr int CM_REVIEWANOTHERDECK = 117;
constexpr int CM_SHOWSTATISTICS = 116;
constexpr int CM_OPENFOLDER = 118;
constexpr int CM_REVIEWALL = 119;
constexpr int CM_DRILLSELECTED = 121;

// The static texts of the client area: the file's name, its folder, and the counts.
constexpr int ID_STANDINGNAME = 201;
constexpr int ID_STANDINGFOLDER = 202;
constexpr int ID_STANDINGCOUNTS = 203;

class MainWindow : public win::TWindow {
 public:
  /// What File | Open runs, given the main window as the owner of everything it shows.
  using FileCommand = std::function<void(MainWindow&)>;
  /// What File | Review runs: the same, and where the student stands is told to the window.
  using ReviewCommand = std::function<void(MainWindow&, const StandingReport&)>;

  /// File | Open as the program runs it: the drill, with the client area following its
  /// progress.
  static void DrillQuestionFile(MainWindow& window);
  /// The same for the file `path` named on the command line.
  static void DrillQuestionFileAt(MainWindow& window, const char* path);

  /// The folder of the example question files beside the installed program, or empty.
  static std::string ExamplesFolder();

  /// A top-level window titled `title` that carries the menu MENU_MAIN. File | Open runs
  /// `runQuestionFile`; when that is empty, File | Open does nothing.
  MainWindow(win::TWindowsObject* parent, const char* title, FileCommand runQuestionFile = {});
  ~MainWindow() override;
  /// What File | Review runs (the deck in view, review/deckinview.h, which the window sets to
  /// each file it shows); until it is given, File | Review does nothing.
  void SetReviewCommand(ReviewCommand runReview) { runReview_ = std::move(runReview); }
  /// What File | Review Another Deck runs; empty: nothing.
  void SetReviewAnotherCommand(ReviewCommand reviewAnother) {
    reviewAnother_ = std::move(reviewAnother);
  }
  /// What File | Edit Question File runs; empty: nothing.
  void SetEditCommand(FileCommand editQuestionFile) {
    editQuestionFile_ = std::move(editQuestionFile);
  }

  /// "Recallix".
  const char* GetClassName() override;
  /// Redrawn on resizing, the program's icon, the arrow cursor, and the application-workspace
  /// colour as background.
  void GetWindowClass(win::WNDCLASS& wndClass) override;
  /// Places the window at 40, 40 sized 540 x 240 (or where the user left it the last time, as
  /// the settings keep it), gives it the product title as caption, and shows in its client
  /// area how to begin. The list of a collection stands above the texts, hidden until one is
  /// opened; a folder dropped on the window opens it.
  void SetupWindow() override;
  /// Keeps the window's place for the next start before it closes.
  bool CanClose() override;

  /// Shows `standing` in the client area, as text a screen reader reads.
  void ShowStanding(const Standing& standing);
  /// What a drill reports its standing to: shown with the review's outlook of the file added,
  /// read from the file once the drill has loaded it and again when the drill has ended.
  std::function<void(const Standing&)> DrillReport();

  /// Command 110, File | Open.
  void RunQuestionFile();
  /// Command 114, File | Review (Ctrl+R), and 116, File | Review Another Deck: the window shows
  /// the file reviewed as the review tells it, during the review and after it. When no review
  /// ran, the review's outlook of the file shown is read again.
  void RunReview();
  void ReviewAnotherDeck();
  /// Command 116, File | Statistics: the file dialog, then the statistics window of the file
  /// chosen and its review log.
  void ShowStatistics();
  /// Command 111, File | Exit: keeps the window's place, then destroys the window at once,
  /// without asking, which ends the program.
  void ExitProgram();
  /// Command 118, File | Open Folder...: the folder dialog, starting in the collection's folder
  /// (else the last one remembered, the folder of the last file opened or the examples), and
  /// the folder chosen opened as the collection.
  void OpenFolder();
  /// Opens `folder` as the collection in the client area; false when it cannot be read.
  bool OpenCollection(const char* folder);
  /// Command 119, File | Review All (Ctrl+Shift+R): every deck of the collection in one review; without a
  /// collection, File | Open Folder... first.
  void ReviewAll();
  /// Command 121, File | Drill Selected Deck: the deck selected in the collection drilled as
  /// File | Open drills a file.
  void DrillSelected();
  /// The collection shown in the client area.
  CollectionView& Collection() { return *collection_; }
  /// Where the window stands and whether it is maximized, kept in the settings.
  void KeepPlacement();
  /// Command 112, Help | About: the About box, modal.
  void ShowAbout();
  /// Command 113, Help | Index: the help file opened at its index, in the help viewer.
  void ShowHelpIndex();

 private:
  void ReviewWith(const ReviewCommand& command);
  void ShowReviewedOutlook();

  FileCommand runQuestionFile_;
  ReviewCommand runReview_;
  ReviewCommand reviewAnother_;
  FileCommand editQuestionFile_;
  Standing shown_;
  std::unique_ptr<CollectionView> collection_;
};

}  // namespace recallix
