#include "drill/drillloop.h"

#include <bitset>

#include "conflicts/conflictprompt.h"
#include "drill/drilldialogs.h"
#include "drill/drillmessages.h"
#include "drill/selection.h"
#include "filedialog/questionfiledialog.h"
#include "platform/files/filelock.h"
#include "platform/files/profile.h"
#include "platform/files/random.h"
#include "platform/windows/commdlg.h"
#include "platform/windows/user.h"
#include "questionfile/format.h"
#include "questionfile/openfile.h"
#include "questionfile/settings.h"

namespace recallix {

namespace {

// Reads entry n into `target` under its three-character key; an absent entry reads as "!".
void ReadEntry(int n, char* target) {
  win::GetPrivateProfileString(kSection, EntryKey(static_cast<std::int16_t>(n)).c_str(), "!",
                               target, kEntryTextSize, OpenFile().QuestionFileName);
}

// The questions found missing since the file was opened. When every question the picking can
// reach is among them, no pick can ever show anything, and the drill must stop picking.
class MissingQuestions {
 public:
  void Add(int q) {
    if (q >= 0 && q < static_cast<int>(missing_.size())) missing_.set(static_cast<std::size_t>(q));
  }
  bool CoverEverything() const {
    const OpenFileState& file = OpenFile();
    for (int q = 1; q <= file.MaximumQuestion && q < static_cast<int>(missing_.size()); q += 2) {
      if (!missing_.test(static_cast<std::size_t>(q)) && CanBePicked(q)) return false;
    }
    return true;
  }

 private:
  std::bitset<kStatusPositions> missing_;
};

bool OnList(char status) { return status == kStatusOnList || status == kStatusDisabledOnList; }

// What the answer's buttons did to question q, added to the drill's counts.
void CountChange(int q, char before, DrillCounts& drill) {
  const char* status = StatusAt(q);
  if (status == nullptr) return;
  if (!OnList(before) && OnList(*status)) ++drill.added;
  if (!IsDisabledStatus(before) && IsDisabledStatus(*status)) ++drill.disabled;
}

// One pass: pick, show the question, show its answer, and again while the user asks for it.
// Returns false when no question can be asked at all.
bool RunPass(win::TWindow& mainWindow, MissingQuestions& missing, DrillCounts& drill) {
  OpenFileState& file = OpenFile();
  if (missing.CoverEverything() || !PickQuestion()) return false;
  ReadEntry(file.CurrentEntry, file.QuestionText);
  if (IsMissingEntry(file.QuestionText)) {
    missing.Add(file.CurrentEntry);
    return true;
  }
  const int q = file.CurrentEntry;
  const char* status = StatusAt(q);
  const char before = status ? *status : '\0';
  ++drill.asked;
  ShowQuestion(file.QuestionText, &mainWindow);
  file.CurrentEntry = static_cast<std::int16_t>(file.CurrentEntry + 1);
  ReadEntry(file.CurrentEntry, file.AnswerText);
  if (!IsMissingEntry(file.AnswerText)) {
    ShowAnswer(file.AnswerText, &mainWindow);
  } else {
    win::MessageBox(mainWindow.HWindow, kMissingAnswer);
  }
  while (file.LastDialogResult == 105) {
    ShowQuestion(file.QuestionText, &mainWindow);
    ShowAnswer(file.AnswerText, &mainWindow);
  }
  CountChange(q, before, drill);
  return true;
}

Standing StandingNow(Standing::Stage stage, const DrillCounts& drill) {
  const OpenFileState& file = OpenFile();
  Standing standing;
  standing.stage = stage;
  standing.fileName = file.QuestionFileName;
  standing.readOnly = file.ReadOnly == 1;
  standing.deck = CountDeck();
  standing.drill = drill;
  return standing;
}

// Whether a drill runs, for SaveRunningDrill.
bool g_drilling = false;

}  // namespace

void SaveRunningDrill() {
  const OpenFileState& file = OpenFile();
  if (!g_drilling || file.ReadOnly == 1 || !HasUnsavedChanges()) return;
  (void)WriteOpenFile(true);
}

void OpenQuestionFile(win::TWindow& mainWindow, const char* path, const StandingReport& report) {
  auto tell = [&report](const Standing& standing) {
    if (report) report(standing);
  };
  OpenFileState& file = OpenFile();
  file.QuestionFileName[0] = '\0';
  auto* dialog = new QuestionFileDialog(&mainWindow, win::OFN_FILEMUSTEXIST, 0,
                                        file.QuestionFileName, kFileNameSize - 1);
  if (path != nullptr) {
    // The open dialog's own record and checks, without showing it; the object hands the path
    // over as after a run.
    const bool taken = win::CheckOpenFileName(&dialog->OpenFileRecord, path) != 0;
    if (!taken) dialog->Cancelled = 1;
    delete dialog;
    if (!taken) return;
  } else if (win::GetApplication()->ExecDialog(dialog) != 1) {
    return;
  }

  // What a sync tool kept apart comes in before the file is loaded.
  conflicts::OfferMerge(mainWindow.HWindow, file.QuestionFileName);
  file.FileUsable = 1;
  file.LastDialogResult = 1;
  // Held until the settings are saved; another copy that opens the file meanwhile drills it
  // read-only. Where no lock can be had at all, the drill goes on as before locks.
  win::FileLock lock;
  file.OpenElsewhere =
      lock.Acquire(file.QuestionFileName) == win::FileLockResult::kHeldElsewhere ? 1 : 0;
  LoadPrioritySettings();
  // A refused file keeps its own stored settings: the settings in force belong to another file.
  if (file.FileUsable != 1) {
    tell(Standing{});
    return;
  }

  win::Randomize();
  MissingQuestions missing;
  DrillCounts drill;
  tell(StandingNow(Standing::Stage::kDrilling, drill));
  g_drilling = true;
  while (file.LastDialogResult != 2) {
    // What the last answer changed reaches the file before the next question comes up.
    SaveDrillChanges();
    if (!RunPass(mainWindow, missing, drill)) {
      win::MessageBox(mainWindow.HWindow, kNoQuestions);
      break;
    }
    tell(StandingNow(Standing::Stage::kDrilling, drill));
  }
  g_drilling = false;
  SavePrioritySettings();
  tell(StandingNow(Standing::Stage::kDrilled, drill));
}

void RunQuestionFile(win::TWindow& mainWindow, const StandingReport& report) {
  OpenQuestionFile(mainWindow, nullptr, report);
}

void EditQuestionFile(win::TWindow& mainWindow) {
  OpenFileState& file = OpenFile();
  if (file.QuestionFileName[0] == '\0') {
    auto* dialog = new QuestionFileDialog(&mainWindow, win::OFN_FILEMUSTEXIST, 0,
                                          file.QuestionFileName, kFileNameSize - 1);
    if (win::GetApplication()->ExecDialog(dialog) != 1) {
      file.QuestionFileName[0] = '\0';
      return;
    }
  }
  OpenInEditor(mainWindow.HWindow);
}

}  // namespace recallix
