// The file dialog that chooses a question file.
#pragma once

#include "filedialog/fileopendialog.h"
#include "util/uitext.h"

namespace recallix {

/// One filter entry: "Recallix Files", pattern "*.rcq".
inline constexpr char kQuestionFileFilter[] = N_("Recallix Files") "\0*.rcq\0";

class QuestionFileDialog : public FileOpenDialog {
 public:
  /// As FileOpenDialog, with the question-file filter in the record.
  QuestionFileDialog(win::TWindowsObject* parent, win::DWORD flags, win::BYTE mode,
                     char* callerBuffer, win::WORD callerCapacity);

  const char* FilterText() override;
};

}  // namespace recallix
