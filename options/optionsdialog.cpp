/*
 * Runs the priority options dialog and applies its result. The controls exchange values with
 * OptionsTransfer in the shared OpenFile() state, and RunPriorityOptions copies that record into
 * CommittedSettings only after OK and a passed validation. The two list buttons take another path:
 * they change the statuses in memory and write them at once, so Cancel does not undo them.
 */
#include "options/optionsdialog.h"

#include "options/optionsmessages.h"
#include "platform/windows/user.h"
#include "questionfile/format.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "questionfile/validation.h"

namespace recallix {

namespace {

constexpr int kClearList = 126;
constexpr int kReenableAll = 127;

// Rewrites the status of every question of the file by `from` -> `to` pairs and writes the
// status string at once.
FileWrite RewriteStatuses(const char (&from)[2], const char (&to)[2]) {
  OpenFileState& file = OpenFile();
  for (int n = 1; n <= file.MaximumQuestion; ++n) {
    char* status = StatusAt(n);
    if (status == nullptr) break;
    for (int i = 0; i < 2; ++i) {
      if (*status == from[i]) {
        *status = to[i];
        break;
      }
    }
  }
  return WriteStatusString();
}

// Call only after ValidatePrioritySettings has returned 1: the parsed values are used without a
// further check.
void CommitTransfer() {
  OpenFileState& file = OpenFile();
  PrioritySettings& s = file.CommittedSettings;
  const OptionsTransferRecord& t = file.OptionsTransfer;
  s.NoPriority = static_cast<std::int16_t>(t.NoPriorityChoice);
  s.UseList = static_cast<std::int16_t>(t.UseListChoice);
  s.UseRange = static_cast<std::int16_t>(t.UseRangeChoice);
  // The validation has accepted these texts, so each is a number.
  s.LowRange = TextToNumber(t.LowRangeText).value;
  s.HighRange = TextToNumber(t.HighRangeText).value;
  s.Frequency = TextToNumber(t.FrequencyText).value;
}

}  // namespace

PriorityOptionsDialog::PriorityOptionsDialog(win::TWindowsObject* questionDialog)
    : TDialog(questionDialog, "DIALOG_SETUPPRIORITY") {
  // OWL transfers controls in the order of their construction, so this order has to match the
  // fields of OptionsTransferRecord.
  new win::TRadioButton(this, 120);
  new win::TRadioButton(this, 121);
  new win::TRadioButton(this, 122);
  new win::TEdit(this, 123, 4);
  new win::TEdit(this, 124, 4);
  new win::TEdit(this, 125, 3);
  SetTransferBuffer(&OpenFile().OptionsTransfer);
  BindCommand(kClearList, [this] { ClearPriorityList(); });
  BindCommand(kReenableAll, [this] { ReenableAllQuestions(); });
}

void PriorityOptionsDialog::ClearPriorityList() {
  // '1' is listed, '2' disabled, '3' both and '0' neither. '3' therefore becomes '2', and a
  // disabled question stays disabled.
  const FileWrite write = RewriteStatuses({'1', '3'}, {'0', '2'});
  win::MessageBox(
      HWindow, MessageAfterWrite(write, kListCleared, kListClearedNotKept, kListClearedNotWritten));
}

void PriorityOptionsDialog::ReenableAllQuestions() {
  // '3' becomes '1', so a question that was also listed keeps its place on the list.
  const FileWrite write = RewriteStatuses({'2', '3'}, {'0', '1'});
  win::MessageBox(HWindow, MessageAfterWrite(write, kQuestionsReenabled, kQuestionsReenabledNotKept,
                                             kQuestionsReenabledNotWritten));
}

void RunPriorityOptions(win::TDialog& questionDialog) {
  for (;;) {
    // Refilled on each pass, so a rejected entry is not carried into the next showing.
    FillOptionsTransfer(OpenFile().OptionsTransfer, OpenFile().CommittedSettings);
    const int result =
        win::GetApplication()->ExecDialog(new PriorityOptionsDialog(&questionDialog));
    if (result != win::IDOK) {
      win::MessageBox(questionDialog.HWindow, kSettingsRetained);
      break;
    }
    if (ValidatePrioritySettings() == 1) {
      CommitTransfer();
      break;
    }
  }
  win::SetFocus(win::GetDlgItem(questionDialog.HWindow, win::IDOK));
}

}  // namespace recallix
