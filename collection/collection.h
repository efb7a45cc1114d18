// A collection: the folder of question files a student names, with its subfolders, as one
// list of decks with what each holds for the day, and the order in which one review takes
// the questions of all of them (collection/queue.h). Plain C++ over the file services: the
// files are read through the profile service and the review's deck (review/deck.h), never
// written here; the main window shows a view of it, and the command line prints it.
//
// Which names are decks (each rule one function below, applied to every name found):
//   - a name that begins with '.' is hidden: left out, and so is a hidden folder's content;
//   - a copy that a file-sync tool left beside a deck is left out (IsSyncConflictCopy);
//   - only files ending in ".rcq" (any case) are question files; every other file is left
//     out; links are followed, and what they lead to decides.
// Groups: every subfolder is a group named after it; in a folder, two or more files
// "NAME-1.rcq", "NAME-2.rcq" ... (a positive number without leading zeros) are one import set,
// shown as the group NAME. Within a folder, decks, sets and subfolders stand in the order of
// their names, numbers in names compared by value ("big-2" before "big-10"), letters without
// regard to ASCII case.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/message.h"
#include "review/deck.h"
#include "review/schedule.h"

namespace recallix::collection {

/// The extension of a question file, as the file dialog filters it.
inline constexpr char kQuestionFileExtension[] = ".rcq";
/// A folder deeper than this below the collection is not listed (a loop of links ends there).
inline constexpr int kMaximumFolderDepth = 16;
/// The most files a collection lists; the rest are left out (and CollectionListing says so).
inline constexpr std::size_t kMaximumDecks = 10000;

/// Why a name in the collection's folder is not listed; kListed when it is.
enum class NameRule { kListed, kHidden, kSyncConflictCopy, kNotAQuestionFile };
/// The rule that decides for `name` (a name in a folder, no path), a folder or a file.
NameRule RuleFor(std::string_view name, bool isFolder);

/// Whether `name` is a conflict copy a file-sync tool left beside a deck, by the names
/// sync/conflictname.h knows.
bool IsSyncConflictCopy(std::string_view name);

/// The order of names in a list: numbers by value, letters without regard to ASCII case,
/// then byte by byte so that no two names compare equal.
bool NameBefore(std::string_view a, std::string_view b);

/// A question file of the collection and where it stands in the list.
struct DeckFile {
  std::string path;                 ///< The folder's path, '/', the path below it.
  std::string name;                 ///< The file's name without ".rcq".
  std::vector<std::string> groups;  ///< The groups it is in, outermost first.
};

struct CollectionListing {
  std::vector<DeckFile> decks;       ///< In list order.
  std::vector<std::string> folders;  ///< The folder and every subfolder listed, for a watch.
  bool cut = false;             ///< More than kMaximumDecks: the rest were left out.
  bool folderMissing = false;   ///< The folder itself cannot be read.
};

/// The question files below `folder`, in list order. Nothing is read but the folders.
CollectionListing ListCollection(const std::string& folder);

/// What a deck holds for the day, as the list shows it.
struct Counts {
  int newToday = 0;  ///< New questions the deck's own NewPerDay still allows today.
  int learning = 0;  ///< In learning or relearning and due before the day ends.
  int due = 0;       ///< In review and due before the day ends.
  Counts& operator+=(const Counts& other);
  friend bool operator==(const Counts&, const Counts&) = default;
};
Counts CountsOf(const review::Deck& deck, const review::ReviewDay& day);

/// New questions seen on `day` in `deck`, saved or not.
int NewSeenOn(const review::Deck& deck, const review::ReviewDay& day);

/// A deck's file as the list last read it: the status that tells whether it changed since.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  ///< Nanoseconds.
  std::int64_t changed = 0;
  bool exists = false;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
FileStamp StampOf(const char* path);

/// A deck loaded for the list (and for a review), or why it cannot be.
struct LoadedDeck {
  review::Deck deck;
  /// Null when the deck is usable; else why not, one of the messages the drill shows for it.
  const win::Message* problem = nullptr;
};
/// Loads `path` as the review reads it; a file that is not a regular file, too large, in
/// UTF-16 or UTF-32, unreadable, or without a MaximumQuestion the drill accepts has a problem.
LoadedDeck LoadForList(const char* path);

/// A row of the list: a group, a deck or the total.
struct Row {
  enum class Kind { kGroup, kDeck, kTotal };
  Kind kind = Kind::kDeck;
  int depth = 0;     ///< 0 for the top level (and the total).
  std::string name;  ///< A deck's or group's name; empty for the total.
  /// What stays the same for the row while the folder changes: a deck's path; a group's
  /// names joined by '/' after "group:"; "total" for the total.
  std::string key;
  Counts counts;  ///< A group's is the sum of its decks'; the total's new count is capped.
  const win::Message* problem = nullptr;  ///< A deck that cannot be used (its counts are 0).
  bool loaded = true;                     ///< False for a deck not read yet.
  std::size_t deck = 0;                   ///< A deck row's index in Collection::Decks().
  friend bool operator==(const Row&, const Row&) = default;
};

/// The collection as a list kept up to date: listed, then loaded deck by deck (each load a
/// few milliseconds at most, so a window stays responsive between them), and refreshed when
/// the folder changes, when only the decks whose file changed are read again.
class Collection {
 public:
  struct Entry {
    DeckFile file;
    FileStamp stamp;  ///< Of the file as loaded.
    bool loaded = false;
    LoadedDeck loadedDeck;
  };

  Collection() = default;
  explicit Collection(std::string folder);
  const std::string& Folder() const { return folder_; }
  bool Cut() const { return cut_; }
  bool FolderMissing() const { return folderMissing_; }
  /// The folder and its subfolders as last listed.
  const std::vector<std::string>& Folders() const { return folders_; }

  /// Lists the folder again: new files are added (not loaded yet), gone ones dropped, and a
  /// deck whose file's status changed is marked to be read again. Returns whether the list
  /// or any deck changed.
  bool Refresh();
  /// Reads the first deck in list order that is not loaded; false when none is left.
  bool LoadNext();
  /// Refresh, then every deck loaded.
  void LoadAll();
  bool FullyLoaded() const;

  const std::vector<Entry>& Decks() const { return decks_; }
  /// The usable decks, loaded, in list order (their indices in Decks()).
  std::vector<std::size_t> UsableDecks() const;

  /// The rows as the list shows them at `now`: each group before its decks, a total row last,
  /// whose new count is capped by the new questions `newPerDay` still allows the collection.
  std::vector<Row> Rows(review::UnixTime now, int newPerDay) const;

 private:
  std::string folder_;
  bool cut_ = false;
  bool folderMissing_ = false;
  std::vector<std::string> folders_;
  std::vector<Entry> decks_;
};

/// The new questions the collection still allows on `day`: `newPerDay` less those seen in
/// every deck that day.
int CollectionNewLeft(const std::vector<const review::Deck*>& decks, const review::ReviewDay& day,
                      int newPerDay);

}  // namespace recallix::collection
