/*
 * Turns a folder tree into an ordered list of decks, loads them one at a time and adds up what
 * each holds for a day. ListCollection walks the folders and yields paths with their groups;
 * Refresh merges that listing into the entries already held, matching them by path, so that decks
 * already loaded survive. LoadNext then reads one deck per call, and Rows builds the display rows
 * from whatever is loaded at that moment. Refresh has to come first, since a new Collection holds
 * no entries, and indices into the deck list hold only until the next Refresh.
 */
#include "collection/collection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "platform/files/profile.h"
#include "questionfile/messages.h"
#include "sync/conflictname.h"

namespace recallix::collection {

namespace {

namespace fs = std::filesystem;

// ASCII whatever the locale: Turkish's tolower keeps an I.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  // Without this test the subtraction in the loop would wrap around for a name shorter than the
  // ending.
  if (s.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    if (Lower(s[s.size() - end.size() + i]) != Lower(end[i])) return false;
  }
  return true;
}

// The name must already end in the extension, which RuleFor has established for a listed file.
// sizeof counts the terminating zero, so four characters are cut: "big.rcq" gives "big".
std::string_view Stem(std::string_view name) {
  return name.substr(0, name.size() - (sizeof kQuestionFileExtension - 1));
}

// "NAME-N" with N a positive number without leading zeros: NAME, else empty.
std::string_view ImportSetName(std::string_view stem) {
  // The last dash decides: "a-b-12" belongs to the set "a-b". "-3", "x-" and "x-01" belong to none
  // and stay plain decks.
  const std::size_t dash = stem.rfind('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == stem.size()) return {};
  const std::string_view number = stem.substr(dash + 1);
  if (number.front() == '0' || !std::all_of(number.begin(), number.end(), IsDigit)) return {};
  return stem.substr(0, dash);
}

// One thing a folder lists: a deck, an import set or a subfolder, by the name it sorts by.
struct Item {
  std::string sortName;
  int kind = 0;  // 0 deck, 1 import set, 2 folder: a deck before a set or folder of its name
  std::string path;
  std::vector<std::pair<std::string, std::string>> members;  // a set's stems and paths
};

bool ItemBefore(const Item& a, const Item& b) {
  if (a.sortName != b.sortName) return NameBefore(a.sortName, b.sortName);
  return a.kind < b.kind;
}

// Works in two passes: it first collects everything the folder holds, since sets and order are
// known only then, and afterwards emits the sorted items, descending into subfolders in place.
// groups is one stack shared by the whole recursion, so each push needs its pop before the
// function goes on. A subfolder that cannot be opened is passed over silently; only the top folder
// sets folderMissing.
void ListFolder(const fs::path& folder, std::vector<std::string>& groups, int depth,
                CollectionListing& listing) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) {
    if (depth == 0) listing.folderMissing = true;
    return;
  }
  listing.folders.push_back(folder.string());
  std::vector<Item> items;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> sets;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    // The status of what a link leads to, so that a link to a folder is a folder.
    std::error_code statusError;
    const bool isFolder = it->is_directory(statusError);
    if (RuleFor(name, isFolder) != NameRule::kListed) continue;
    if (isFolder) {
      // The collection's folder has depth 0, so with a limit of 16 the deepest folder listed has
      // depth 15. One beyond that gets no group row either.
      if (depth + 1 < kMaximumFolderDepth) items.push_back({name, 2, it->path().string(), {}});
      continue;
    }
    const std::string stem(Stem(name));
    if (const std::string_view set = ImportSetName(stem); !set.empty()) {
      sets[std::string(set)].emplace_back(stem, it->path().string());
    } else {
      items.push_back({stem, 0, it->path().string(), {}});
    }
  }
  for (auto& [name, members] : sets) {
    // A single "big-1.rcq" is no set: it becomes a plain deck under its full stem "big-1". Set
    // names are matched exactly here, so "Big-1" and "big-2" do not come together.
    if (members.size() == 1) {
      items.push_back({members.front().first, 0, members.front().second, {}});
    } else {
      std::sort(members.begin(), members.end(),
                [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });
      items.push_back({name, 1, {}, std::move(members)});
    }
  }
  std::sort(items.begin(), items.end(), ItemBefore);
  for (const Item& item : items) {
    if (listing.decks.size() >= kMaximumDecks) {
      listing.cut = true;
      return;
    }
    switch (item.kind) {
      case 0:
        listing.decks.push_back({item.path, item.sortName, groups});
        break;
      case 1:
        groups.push_back(item.sortName);
        for (const auto& [stem, path] : item.members) {
          if (listing.decks.size() >= kMaximumDecks) {
            listing.cut = true;
            // Leaves only the loop over the members, so the pop below still runs and groups stays
            // balanced for the callers.
            break;
          }
          listing.decks.push_back({path, stem, groups});
        }
        groups.pop_back();
        break;
      default:
        groups.push_back(item.sortName);
        ListFolder(item.path, groups, depth + 1, listing);
        groups.pop_back();
        break;
    }
  }
}

// One integer per time makes stamps comparable field by field; 64 bits hold nanoseconds since 1970
// until the year 2262.
std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

}  // namespace

bool IsSyncConflictCopy(std::string_view name) { return sync::IsConflictCopyName(name); }

// The order of the tests matters: a hidden folder is refused before folders are accepted, and a
// folder is accepted whatever else its name looks like. A conflict copy of some other kind of file
// counts as kNotAQuestionFile, because the extension is tested first.
NameRule RuleFor(std::string_view name, bool isFolder) {
  if (name.empty() || name.front() == '.') return NameRule::kHidden;
  if (isFolder) return NameRule::kListed;
  if (!EndsWithNoCase(name, kQuestionFileExtension) ||
      name.size() == sizeof kQuestionFileExtension - 1) {
    return NameRule::kNotAQuestionFile;
  }
  if (IsSyncConflictCopy(name)) return NameRule::kSyncConflictCopy;
  return NameRule::kListed;
}

bool NameBefore(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      std::string_view na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
      while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
      while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
      // With leading zeros gone, the longer run of digits is the larger number, and runs of equal
      // length compare as text. No number is ever converted, so a run of any length works: "2" is
      // before "10" because 1 < 2 digits.
      if (na.size() != nb.size()) return na.size() < nb.size();
      if (na != nb) return na < nb;
      i = ei;
      j = ej;
      continue;
    }
    const char ca = Lower(a[i]), cb = Lower(b[j]);
    // Compared as unsigned, so that the bytes of non-ASCII letters come after ASCII whether or not
    // char is signed.
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    ++i;
    ++j;
  }
  // One name is used up here, and the one with less left comes first: "big" before "big-2". Names
  // still equal, such as "a01" and "a1", are settled by their bytes, which puts "a01" first.
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;
}

CollectionListing ListCollection(const std::string& folder) {
  CollectionListing listing;
  std::vector<std::string> groups;
  ListFolder(fs::path(folder), groups, 0, listing);
  return listing;
}

Counts& Counts::operator+=(const Counts& other) {
  newToday += other.newToday;
  learning += other.learning;
  due += other.due;
  return *this;
}

// Only the day's end bounds what is due, so questions overdue from earlier days count too. New
// questions are limited twice: 8 unseen with 5 still allowed give 5, with 20 allowed they give 8.
Counts CountsOf(const review::Deck& deck, const review::ReviewDay& day) {
  Counts counts;
  int fresh = 0;
  for (const review::ReviewQuestion& q : deck.questions) {
    if (q.missing || q.disabled) continue;
    switch (q.memory.state) {
      case review::CardState::kNew:
        ++fresh;
        break;
      case review::CardState::kReview:
        if (q.memory.due < day.end) ++counts.due;
        break;
      case review::CardState::kLearning:
      case review::CardState::kRelearning:
        if (q.memory.due < day.end) ++counts.learning;
        break;
    }
  }
  counts.newToday = std::min(fresh, review::NewLeftToday(deck, day));
  return counts;
}

int NewSeenOn(const review::Deck& deck, const review::ReviewDay& day) {
  int seen = deck.newSeenUnsaved;
  // A saved count for another day is ignored, which starts the new day from zero. With 5 saved for
  // this day and 2 unsaved the result is 7; with the 5 saved for the day before, it is 2.
  if (deck.newSeen && deck.newSeen->day == day.name) seen += deck.newSeen->count;
  return seen;
}

int CollectionNewLeft(const std::vector<const review::Deck*>& decks, const review::ReviewDay& day,
                      int newPerDay) {
  int seen = 0;
  for (const review::Deck* deck : decks) seen += NewSeenOn(*deck, day);
  return std::max(0, newPerDay - seen);
}

FileStamp StampOf(const char* path) {
  struct stat status {};
  FileStamp stamp;
  // A file that cannot be queried keeps the default stamp, so its disappearance differs from any
  // stamp taken while it existed.
  if (::stat(path, &status) != 0) return stamp;
  stamp.exists = true;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = status.st_size;
  stamp.modified = Nanoseconds(status.st_mtim);
  stamp.changed = Nanoseconds(status.st_ctim);
  return stamp;
}

// Each test returns at the first problem, so LoadDeck runs only on a regular file of acceptable
// size and encoding. The path is set beforehand, so a refused deck still knows its file.
LoadedDeck LoadForList(const char* path) {
  LoadedDeck loaded;
  loaded.deck.fileName = path;
  switch (win::GetProfileFileState(path)) {
    case win::ProfileFileState::kFile:
      break;
    case win::ProfileFileState::kMissing:
      loaded.problem = &kCannotReadFile;
      return loaded;
    case win::ProfileFileState::kNotAFile:
      loaded.problem = &kNotARegularFile;
      return loaded;
    case win::ProfileFileState::kTooLarge:
      loaded.problem = &kFileTooLarge;
      return loaded;
  }
  if (const win::Message* wide = WideTextMessage(win::GetProfileTextEncoding(path))) {
    loaded.problem = wide;
    return loaded;
  }
  if (!win::GetProfileVersion(path).exists) {
    loaded.problem = &kCannotReadFile;
    return loaded;
  }
  loaded.deck = review::LoadDeck(path);
  if (!review::UsableMaximumQuestion(loaded.deck.maximumQuestion)) {
    loaded.problem =
        loaded.deck.maximumQuestion > 997 ? &kMaximumQuestionTooLarge : &kMaximumQuestionError;
    // Leaves a deck with a problem no questions to offer.
    loaded.deck.questions.clear();
  }
  return loaded;
}

Collection::Collection(std::string folder) : folder_(std::move(folder)) {}

bool Collection::Refresh() {
  CollectionListing listing = ListCollection(folder_);
  cut_ = listing.cut;
  folderMissing_ = listing.folderMissing;
  folders_ = std::move(listing.folders);
  std::map<std::string, Entry*> old;
  // These pointers lead into decks_, which must therefore keep its size until the loop has moved
  // the surviving entries into fresh.
  for (Entry& entry : decks_) old.emplace(entry.file.path, &entry);
  bool changed = listing.decks.size() != decks_.size();
  std::vector<Entry> fresh;
  fresh.reserve(listing.decks.size());
  for (std::size_t i = 0; i < listing.decks.size(); ++i) {
    DeckFile& file = listing.decks[i];
    const auto it = old.find(file.path);
    if (it == old.end()) {
      changed = true;
      fresh.push_back({std::move(file), {}, false, {}});
      continue;
    }
    // While changed is false, each earlier deck has matched its own index, so decks_[i] has not
    // been moved from yet and its path can still be compared. Once changed is true the comparison
    // is skipped, which matters because entries may then have been taken out of order.
    if (!changed && (i >= decks_.size() || decks_[i].file.path != file.path)) changed = true;
    Entry entry = std::move(*it->second);
    if (entry.file.groups != file.groups || entry.file.name != file.name) changed = true;
    entry.file = std::move(file);
    if (entry.loaded && StampOf(entry.file.path.c_str()) != entry.stamp) {
      entry.loaded = false;
      changed = true;
    }
    fresh.push_back(std::move(entry));
  }
  decks_ = std::move(fresh);
  return changed;
}

bool Collection::LoadNext() {
  for (Entry& entry : decks_) {
    if (entry.loaded) continue;
    // Stamped before reading: if the file is written during the load, the older stamp differs at
    // the next Refresh and the deck is read again. Taken afterwards, the stamp would hide that
    // change.
    entry.stamp = StampOf(entry.file.path.c_str());
    entry.loadedDeck = LoadForList(entry.file.path.c_str());
    // Set for a deck with a problem as well; otherwise LoadAll would load the same file for ever.
    entry.loaded = true;
    return true;
  }
  return false;
}

void Collection::LoadAll() {
  Refresh();
  while (LoadNext()) {
  }
}

bool Collection::FullyLoaded() const {
  return std::all_of(decks_.begin(), decks_.end(), [](const Entry& e) { return e.loaded; });
}

std::vector<std::size_t> Collection::UsableDecks() const {
  std::vector<std::size_t> usable;
  for (std::size_t i = 0; i < decks_.size(); ++i) {
    if (decks_[i].loaded && decks_[i].loadedDeck.problem == nullptr) usable.push_back(i);
  }
  return usable;
}

std::vector<Row> Collection::Rows(review::UnixTime now, int newPerDay) const {
  const review::ReviewDay day = review::ReviewDayOf(now);
  std::vector<Row> rows;
  std::vector<std::size_t> open;  // the rows of the groups the last deck was in
  std::vector<std::string> openNames;
  Row total;
  total.kind = Row::Kind::kTotal;
  total.key = "total";
  std::vector<const review::Deck*> usable;
  for (std::size_t i = 0; i < decks_.size(); ++i) {
    const Entry& entry = decks_[i];
    const std::vector<std::string>& groups = entry.file.groups;
    // Counts the outer groups shared with the previous deck. Going from groups A, B to A, C gives
    // 1: B is closed, A stays open, and only C gets a new row, at depth 1 with the key
    // "group:A/C".
    std::size_t same = 0;
    while (same < openNames.size() && same < groups.size() && openNames[same] == groups[same]) {
      ++same;
    }
    open.resize(same);
    openNames.resize(same);
    for (std::size_t g = same; g < groups.size(); ++g) {
      Row group;
      group.kind = Row::Kind::kGroup;
      group.depth = static_cast<int>(g);
      group.name = groups[g];
      group.key = "group:";
      for (std::size_t k = 0; k <= g; ++k) group.key += (k ? "/" : "") + groups[k];
      // An index and not a pointer, because rows may reallocate as it grows.
      open.push_back(rows.size());
      openNames.push_back(groups[g]);
      rows.push_back(std::move(group));
    }
    Row deck;
    deck.depth = static_cast<int>(groups.size());
    deck.name = entry.file.name;
    deck.key = entry.file.path;
    deck.deck = i;
    deck.loaded = entry.loaded;
    if (entry.loaded) {
      deck.problem = entry.loadedDeck.problem;
      if (!deck.problem) {
        deck.counts = CountsOf(entry.loadedDeck.deck, day);
        usable.push_back(&entry.loadedDeck.deck);
      }
    }
    // Each open group gets the deck's counts, so an outer group includes its inner ones. The total
    // is summed from the decks alone and counts nothing twice.
    for (std::size_t g : open) rows[g].counts += deck.counts;
    total.counts += deck.counts;
    rows.push_back(std::move(deck));
  }
  // Two decks offering 15 new questions each sum to 30; if the collection allows 20 more, the
  // total shows 20 while the deck and group rows keep their own numbers.
  total.counts.newToday =
      std::min(total.counts.newToday, CollectionNewLeft(usable, day, newPerDay));
  rows.push_back(std::move(total));
  return rows;
}

}  // namespace recallix::collection
