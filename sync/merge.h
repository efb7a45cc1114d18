// A conflict copy merged into its deck. Two machines that reviewed one deck between two syncs
// leave two versions; the sync tool keeps one under the deck's name and the other as a copy
// beside it (conflictname.h). Merging takes into the deck what the copy knows and the deck
// does not, and changes nothing the deck knows better:
//
// - review states, question by question: the later last review wins. A state is taken from
//   the copy only when it was earned on the text the deck holds now (its digest); a newer
//   state of a question whose text differs in the two stays out, and is said.
// - questions and answers are never merged: the deck's text stays, and every difference is
//   said with the copy's line number, so that the student can compare.
// - the drill's settings and the day's count of new questions: the deck's (the sync tool
//   keeps the later write under the deck's name); settings that differ are said. The status
//   string as the merging save merges it: the copy's disables and list marks of questions the
//   deck left plain join the deck's, unless the result would make the drill refuse the file.
// - the review log: the union of its lines (history/reviewlog.h), the log's own conflict
//   copies included.
//
// Every write goes through the profile service (EditPrivateProfileSection, one atomic replace
// per section, decided from the deck as it is at that moment), so an editor's or another
// copy's change in between is kept. A merge taken twice changes nothing the second time. The
// copy is put away only after everything is written: removed, or, when its text differs from
// the deck's, renamed "NAME (merged copy STAMP).EXT" so the text stays at hand and the copy is
// not offered again. Plain C++: no windowing system.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/files/profile.h"

namespace recallix::sync {

/// Something the student is told about one merge.
struct MergeNote {
  enum class Kind {
    kQuestionDiffers,  ///< question: the entry number; copyLine: its line in the copy (0: absent)
    kAnswerDiffers,
    kStateOfOtherText,  ///< question: its number; the copy's newer state was earned on other text
    kSettingsDiffer,    ///< the copy's drill settings differ; the deck's stay
    kStatusNotMerged,   ///< the copy's list marks would make the drill refuse the file
  };
  Kind kind = Kind::kQuestionDiffers;
  int question = 0;
  int copyLine = 0;
  friend bool operator==(const MergeNote&, const MergeNote&) = default;
};

enum class CopyAfterMerge { kRemoved, kRenamed, kLeft };

struct MergeResult {
  bool ok = false;  ///< Everything of the copy that belongs in the deck is in it.
  std::size_t statesTaken = 0;
  std::size_t statusTaken = 0;   ///< Positions of the status string taken from the copy.
  std::size_t logLinesAdded = 0;
  std::vector<MergeNote> notes;
  CopyAfterMerge copy = CopyAfterMerge::kLeft;
  std::string renamedTo;  ///< With kRenamed.
  /// When !ok: which file failed and why; the deck is as the failed write left it (each write
  /// is whole or nothing) and the copy is left where it was.
  std::string failedFile;
  win::ProfileWriteError writeError = win::ProfileWriteError::kNone;
  int systemError = 0;  ///< errno of a failed read, rename or removal.
};

/// Merges the conflict copy `copyPath` into the deck `deckPath`, then its log copies into the
/// deck's log, then puts the copy away. A copy or deck that is not a question file the drill
/// reads (no usable MaximumQuestion) is not merged (!ok, nothing written).
MergeResult MergeConflictCopy(const std::string& deckPath, const std::string& copyPath);

/// Merges the conflict copies of the deck's review log (history::LogPathOf) into the log and
/// removes each once its lines are in; for when only the log has copies. Adds to *added.
bool MergeLogCopies(const std::string& deckPath, std::size_t* added, std::string* failedFile);

/// The name a copy whose text differs is kept under.
std::string MergedCopyName(const std::string& copyPath);

}  // namespace recallix::sync
