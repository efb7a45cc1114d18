// The conflict copies a file-sync tool left beside the file: the reviews and edits made on the
// other machine are in the copy, not in the file, until Recallix merges it.
#include <string>

#include "check/checker.h"
#include "history/reviewlog.h"
#include "sync/conflictname.h"

namespace recallix::check {

namespace {

const char* ToolName(sync::SyncTool tool) {
  switch (tool) {
    case sync::SyncTool::kSyncthing:
      return "Syncthing";
    case sync::SyncTool::kNextcloud:
      return "Nextcloud/ownCloud";
    case sync::SyncTool::kDropbox:
      return "Dropbox";
  }
  return "";
}

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void CheckConflictCopies(CheckedFile& file) {
  for (const std::string& copy : sync::FindConflictCopies(file.fileName)) {
    const std::string name = BaseName(copy);
    file.Add(Severity::kWarning, 0,
             Formatted(_("a conflict copy of %s stands beside the file (%s): what was done on the "
                         "other machine is not in this file until Recallix merges it (open or "
                         "review the file)"),
                       ToolName(sync::ParseConflictCopyName(name)->tool), name.c_str()));
  }
  for (const std::string& copy : sync::FindConflictCopies(history::LogPathOf(file.fileName))) {
    const std::string name = BaseName(copy);
    file.Add(Severity::kWarning, 0,
             Formatted(_("a conflict copy of %s stands beside the review log (%s): its reviews "
                         "are not in the log until Recallix merges it (open or review the file)"),
                       ToolName(sync::ParseConflictCopyName(name)->tool), name.c_str()));
  }
}

}  // namespace recallix::check
