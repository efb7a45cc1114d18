/*
 * Gives the file dialog its question-file filter.
 */
#include "filedialog/questionfiledialog.h"

namespace recallix {

QuestionFileDialog::QuestionFileDialog(win::TWindowsObject* parent, win::DWORD flags,
                                       win::BYTE mode, char* callerBuffer, win::WORD callerCapacity)
    : FileOpenDialog(parent, flags, mode, callerBuffer, callerCapacity) {
  // Needed here: while the base constructor runs, virtual calls cannot reach this class's
  // FilterText.
  ApplyTypeTexts();
}

const char* QuestionFileDialog::FilterText() { return kQuestionFileFilter; }

}  // namespace recallix
