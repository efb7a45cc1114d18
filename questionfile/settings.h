// Reading the priority settings of the chosen question file, writing the defaults into a file
// that has none, and writing the settings in force back.
#pragma once

namespace recallix {

/// Reads the settings and the status string of QuestionFileName (writing the default
/// settings first into a file whose NoPriority is absent or 2), validates them and, when they
/// pass, makes them CommittedSettings. A file that fails, one into which the defaults cannot
/// be written, or one above the profile service's size limit (which is neither read nor
/// written) is reported and FileUsable becomes 0; otherwise FileUsable is left alone.
/// The status positions after the value read hold NUL, so nothing of a file read before
/// stays in the status string.
void LoadPrioritySettings();

/// Writes CommittedSettings, each right-aligned in three characters, and the status string
/// into QuestionFileName, when either differs from what the drill last saw of the file: a
/// drill that changed nothing writes nothing. When any write fails the user is told once, in words
/// that say whether the file has been moved, deleted or replaced by a non-file; a file that is gone
/// is not made again.
void SavePrioritySettings();

/// The save while a drill goes on, before each question is shown: writes what has changed
/// as SavePrioritySettings does, and nothing when nothing has changed or the file is drilled
/// read-only. The first failure of a drill is told once (kSaveFailedDuringDrill) and the
/// changes stay in memory; after a failure the save is tried again only once something else
/// has changed. SavePrioritySettings at the end tries again whatever happened before.
void SaveDrillChanges();

}  // namespace recallix
