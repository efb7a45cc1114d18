// The state of the open question file: one record with one owner, living from start-up to
// exit. A new file overwrites it; nothing clears it when the user leaves a file.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "platform/files/profile.h"
#include "questionfile/format.h"

namespace recallix {

/// Every path the system takes: PATH_MAX counts the NUL.
inline constexpr std::size_t kFileNameSize = PATH_MAX;
inline constexpr std::size_t kEntryTextSize = 1024;

/// Every member holds its start-up value as its initialiser, so `OpenFile() = {}` returns
/// the program to the state it starts in. Flags hold 0 or 1.
struct OpenFileState {
  char QuestionFileName[kFileNameSize] = {};
  std::int16_t FileUsable = 0;
  std::int16_t MaximumQuestion = 0;
  PrioritySettings LoadedSettings = {};
  PrioritySettings CommittedSettings = DefaultPrioritySettings;
  char StatusString[kStatusPositions] = {};
  std::int16_t CurrentEntry = 0;
  std::int16_t LastDialogResult = 0;
  char QuestionText[kEntryTextSize] = {};
  char AnswerText[kEntryTextSize] = {};
  char DialogTextBuffer[kEntryTextSize] = {};
  OptionsTransferRecord OptionsTransfer = {};
  std::int16_t CheckingLoadedValues = 0;
  std::int16_t QuietCheck = 0;

  /// 1 when another copy of the program holds the file's lock; set before the load.
  std::int16_t OpenElsewhere = 0;
  /// 1 while nothing may be written to the file: it cannot be written, or another copy drills
  /// it. The drill then keeps every change in memory only.
  std::int16_t ReadOnly = 0;
  /// The file as this drill last saw it, at the load or at its own last write: the version of
  /// its content, its settings and its status string. What the drill has changed since is
  /// what differs from these.
  win::ProfileVersion SeenVersion = {};
  PrioritySettings SeenSettings = {};
  char SeenStatus[kStatusPositions] = {};
  /// 1 once a write found that someone else had written the file since the drill last saw it;
  /// from then on every write of this drill merges.
  std::int16_t WrittenElsewhere = 0;
  /// 1 once a write during this drill failed and the user was told; later failures of the
  /// saves before each question are not told again, only the one at the end is.
  std::int16_t SaveFailureTold = 0;
  /// What the drill held at its last failed save: it is tried again only once this changes.
  PrioritySettings TriedSettings = {};
  char TriedStatus[kStatusPositions] = {};
  /// Where the file's name led when it was loaded: every write goes there or nowhere, so a
  /// link to another question file put in its place receives nothing.
  win::ProfilePlace Place = {};
};

/// The one open-file state of the program.
OpenFileState& OpenFile();

/// The status character of entry n, or null when n lies outside positions 0 to 1023.
char* StatusAt(int n);

/// How a write of the open file ended.
enum class FileWrite {
  kWritten,  ///< In the file.
  kNotKept,  ///< Not tried: the file is drilled read-only; the change stays in memory.
  kFailed,   ///< Tried and failed (win::GetLastProfileWriteError tells why); the file is as it
             ///< was and the change stays in memory.
};

/// Writes StatusString as the value of PriorityList of the open file, and with `settings`
/// also the seven settings of CommittedSettings, as one atomic replace into a file that still
/// holds the section; a file that is gone is not made again. When the file is still the
/// version this drill last saw, every key is written as the drill holds it (the characters of
/// StatusString up to the first NUL, or all 1024). When someone else wrote it meanwhile, only
/// what this drill changed since it last saw the file is written onto the values the file
/// holds now: a setting only if it changed, and in PriorityList only the positions that
/// changed; where both changed the same, the drill's value wins.
/// A failed write leaves what the drill held then in TriedSettings and TriedStatus; one of the
/// status string alone counts as told (SaveFailureTold), since its callers always say so.
FileWrite WriteOpenFile(bool settings);

/// The status string alone, as WriteOpenFile(false).
inline FileWrite WriteStatusString() { return WriteOpenFile(false); }

/// The question file's MaximumQuestion and status string as they stand once the drill's
/// changes are in: read from the file as it is now (another program's changes included), with
/// the positions this drill changed since it last saw the file laid on it as a merging write
/// lays them. Where the file cannot be read or no longer holds the section: the drill's own.
struct FileStatus {
  std::int16_t maximumQuestion = 0;
  std::string status;  ///< Position n for entry n; may be shorter than MaximumQuestion.
};
FileStatus StatusOnceSaved();

/// Whether CommittedSettings or StatusString differ from what the drill last saw of the file
/// (at the load or at its own last write): whether a save would have anything to write.
bool HasUnsavedChanges();

/// Takes the file as it is now as what this drill has seen: SeenVersion, and SeenSettings
/// and SeenStatus from LoadedSettings and StatusString.
void MarkFileSeen(const win::ProfileVersion& version);

}  // namespace recallix
