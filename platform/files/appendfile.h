// Appending lines to a log that is never rewritten. One open with O_APPEND, one write() for
// everything appended at once: a kill at any moment leaves every line written before it whole
// and at most one torn line at the end, and no later append glues itself to that torn line (a
// newline goes before it when the file does not end in one). A new file gets 0666 less the
// umask; a new file's directory is synced once, so its name survives a crash as its lines do.
// Plain POSIX: no Qt.
#pragma once

#include <string_view>

namespace win {

/// How far the lines are on their way to the disk when AppendLines returns. A kill loses
/// nothing either way (the kernel holds what was written); the difference is a power loss.
enum class AppendDurability {
  kSynced,   ///< fdatasync: on the disk.
  kStarted,  ///< Its writeback started (sync_file_range), not waited for: for a line that a
             ///< synced write follows at once (a grade's, before its schedule is saved).
};

/// Appends `lines` (complete lines, each ending in '\n') to the file at `path`, creating it
/// when absent. A symbolic link is followed. Returns false, with errno's value in `*error`
/// when given, when the file cannot be opened or the write (or its sync) fails; a write cut
/// short (a full disk) leaves at most the one torn line that readers skip.
bool AppendLines(const char* path, std::string_view lines, int* error = nullptr,
                 AppendDurability durability = AppendDurability::kSynced);

}  // namespace win
