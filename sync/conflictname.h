// The names that file-sync tools give the copy they keep when two machines changed one file
// between two syncs, and the deck each such copy belongs to:
//
//   Syncthing            deck.sync-conflict-20270105-031500-ABCDEFG.rcq
//   Nextcloud, ownCloud  deck (conflicted copy 2027-01-05 031500).rcq
//                        deck (conflicted copy alice 2027-01-05 031500).rcq  (with the user)
//   Dropbox              deck (laptop's conflicted copy 2027-01-05).rcq
//                        deck (laptop's conflicted copy 2027-01-05 (1)).rcq  (a second one)
//
// The extension is the deck's own, whatever it is; only names are read, no file is opened, so
// a folder's listing can leave the copies out at no cost. Plain C++: no windowing, no files
// beyond the listing of one folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace recallix::sync {

enum class SyncTool { kSyncthing, kNextcloud, kDropbox };

struct ConflictCopyName {
  SyncTool tool = SyncTool::kSyncthing;
  std::string deck;    ///< The file name of the deck the copy belongs to, in the same folder.
  std::string stamp;   ///< When the tool made it, "2027-01-05 03:15:00" (Dropbox: the date).
  std::string source;  ///< The device, host or user the name carries; empty when it has none.
  friend bool operator==(const ConflictCopyName&, const ConflictCopyName&) = default;
};

/// What the file name `name` (no folder) says, when it is a conflict copy's name; nullopt for
/// any other name, among them a deck's own and a copy whose date or time is no date or time.
std::optional<ConflictCopyName> ParseConflictCopyName(std::string_view name);

/// Whether `name` (no folder) is a conflict copy's name of one of the tools above.
inline bool IsConflictCopyName(std::string_view name) {
  return ParseConflictCopyName(name).has_value();
}

/// The conflict copies of the deck at `deckPath` that stand in its folder now: their paths
/// (the folder as deckPath spells it), the oldest stamp first, then by name. A folder that
/// cannot be listed has none.
std::vector<std::string> FindConflictCopies(const std::string& deckPath);

}  // namespace recallix::sync
