/*
 * Keeps a list of decks in step with a folder and starts reviews and drills from it. Open replaces
 * collection_; after that, Refresh takes the listing, ShowRows turns it into rows_ and list rows,
 * ShowSelected passes on the selection's standing, and LoadInSteps reads decks between window
 * events. Selection maps the selected key to deck indices through rows_, so rows_ has to be
 * rebuilt when the listing changes. ReviewDecks gathers copies of the chosen decks and their locks
 * for one session, then brings the view up to date.
 */
#include "collectionview/collectionview.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "collection/queue.h"
#include "collection/settings.h"
#include "collectionview/collectionmessages.h"
#include "conflicts/conflictprompt.h"
#include "platform/files/filelock.h"
#include "platform/files/profile.h"
#include "platform/windows/clientlist.h"
#include "platform/windows/language.h"
#include "platform/windows/user.h"
#include "questionfile/format.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "review/reviewloop.h"
#include "review/reviewmessages.h"
#include "review/source.h"
#include "util/messagetext.h"

namespace recallix {

namespace {

// Rows shown again after this many decks read, so that a long load shows its progress
// without building the list anew for every deck.
constexpr int kDecksPerShow = 16;

std::string Tr(const char* text) { return win::DisplayText(text); }

std::string Number(int n) { return std::to_string(n); }

// Cells follow the order of kCollectionColumns. An unread deck fills only its name; a deck with a
// problem puts dashes under the three counts so that the reason lands in the fifth column; a read
// deck stops after its counts.
win::ListRow ListRowOf(const collection::Row& row) {
  win::ListRow out;
  out.depth = row.depth;
  out.key = row.key;
  const std::string name = row.kind == collection::Row::Kind::kTotal ? Tr(N_("Total")) : row.name;
  out.emphasized = row.kind == collection::Row::Kind::kTotal;
  if (!row.loaded) {
    out.cells = {name};
    out.spoken = Formatted(Tr(N_("%s: not read yet")).c_str(), name.c_str());
  } else if (row.problem) {
    const std::string why = Tr(row.problem->text);
    out.cells = {name, "-", "-", "-", why};
    out.spoken = Formatted(Tr(N_("%s: cannot be reviewed: %s")).c_str(), name.c_str(), why.c_str());
  } else {
    const collection::Counts& c = row.counts;
    out.cells = {name, Number(c.newToday), Number(c.learning), Number(c.due)};
    out.spoken =
        Formatted(Tr(N_("%s: %s new today, %s learning, %s due")).c_str(), name.c_str(),
                  Number(c.newToday).c_str(), Number(c.learning).c_str(), Number(c.due).c_str());
  }
  return out;
}

// The deck's own counts, as the drill counts them once it has loaded the file.
DeckCounts CountsOfFile(const collection::Collection::Entry& entry, review::UnixTime now) {
  const review::Deck& deck = entry.loadedDeck.deck;
  // One character for each status position and one for the terminator. The list is read from the
  // file itself, not taken from the loaded deck.
  char status[kStatusPositions + 1];
  win::GetPrivateProfileString(kSection, kPriorityListKey, kPriorityListDefault, status,
                               sizeof status, deck.fileName.c_str());
  DeckCounts counts = CountStatus(deck.maximumQuestion, status);
  const review::Outlook outlook = review::OutlookOf(deck, now);
  counts.review =
      ReviewCounts{outlook.dueToday, outlook.nextDue, outlook.newToday, outlook.neverReviewed};
  return counts;
}

}  // namespace

CollectionView::CollectionView(win::TWindow& window,
                               std::function<void(const Standing&)> showStanding,
                               std::function<void(const std::string& path)> drill)
    : window_(window), showStanding_(std::move(showStanding)), drill_(std::move(drill)) {}

void CollectionView::Create() {
  list_ = win::CreateClientList(window_.HWindow, ID_COLLECTIONLIST, kCollectionColumns);
  win::SetListHandler(list_, [this](win::ListEvent event, const std::string&) {
    if (event == win::ListEvent::kSelected) ShowSelected();
    if (event == win::ListEvent::kActivated) ReviewSelection();
  });
}

// Works on a local Collection until the folder has proved readable, so a failure leaves the
// collection shown before, with its rows and its watch, as it was.
bool CollectionView::Open(const std::string& folder) {
  std::error_code error;
  std::filesystem::path path = std::filesystem::absolute(folder, error);
  if (!error) path = path.lexically_normal();
  std::string name = path.string();
  // Normalizing keeps a trailing slash: /decks/ is cut to /decks here, while the size check leaves
  // the root / alone.
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  collection::Collection opened(name);
  opened.Refresh();
  if (error || opened.FolderMissing()) {
    win::MessageBox(window_.HWindow, kNoCollectionFolder);
    return false;
  }
  // Copies a sync tool left beside a deck are offered when the folder is listed, as when a
  // deck is opened or reviewed; the listing is then taken again with what was merged.
  for (const collection::Collection::Entry& entry : opened.Decks()) {
    conflicts::OfferMerge(window_.HWindow, entry.file.path.c_str());
  }
  opened.Refresh();
  collection_ = std::move(opened);
  open_ = true;
  // Not being able to keep it costs the next start the folder, nothing more.
  (void)collection::RememberFolder(name);
  ShowRows();
  win::ShowWindow(list_, win::SW_SHOW);
  win::SetFocus(list_);
  ShowSelected();
  Watch();
  LoadInSteps();
  return true;
}

// A deck row's key serves as its path. Group and total rows are passed over by their kind, so
// their keys are never taken for a file.
std::string CollectionView::SelectedDeck() const {
  const std::string key = win::GetListSelection(list_);
  for (const collection::Row& row : rows_) {
    if (row.key == key && row.kind == collection::Row::Kind::kDeck) return row.key;
  }
  return {};
}

void CollectionView::ShowRows() {
  const review::UnixTime now = review::Now();
  rows_ = collection_.Rows(now, collection::CollectionNewPerDay());
  // The counts are the day's: shown again when the next review day begins at 04:00.
  const review::UnixTime dayEnd = review::ReviewDayOf(now).end;
  // The wait is in milliseconds, with half a second added so that the call falls after the
  // boundary and not just before it. Two hours before 04:00 it is 7200 * 1000 + 500 = 7200500. The
  // callback runs ShowRows again, which sets the call for the following day.
  win::CallLater(window_.HWindow, (dayEnd - now) * 1000 + 500, [this] {
    ShowRows();
    ShowSelected();
  });
  std::vector<win::ListRow> rows;
  rows.reserve(rows_.size());
  for (const collection::Row& row : rows_) rows.push_back(ListRowOf(row));
  win::SetListRows(list_, rows);
}

void CollectionView::LoadInSteps() {
  // The lambda carries its own count from step to step. With 40 decks to read, the rows are shown
  // after the 16th and the 32nd, and once more when LoadNext returns false, so the last decks'
  // counts are not left out.
  win::RunInSteps(window_.HWindow, [this, loaded = 0]() mutable {
    const bool more = collection_.LoadNext();
    if (!more || ++loaded % kDecksPerShow == 0) {
      ShowRows();
      ShowSelected();
    }
    return more;
  });
}

// The set of paths is fixed at this call, so it has to be made again whenever the listing changes;
// Open and Update both do so.
void CollectionView::Watch() {
  std::vector<std::string> paths = collection_.Folders();
  for (const collection::Collection::Entry& entry : collection_.Decks()) {
    paths.push_back(entry.file.path);
  }
  win::WatchPaths(window_.HWindow, paths, [this] { Update(); });
}

void CollectionView::Update() {
  if (!open_) return;
  // A Refresh that returns false ends the update here, without new rows or reading. Otherwise
  // ShowRows has to come before ShowSelected, which uses the deck indices in rows_.
  if (!collection_.Refresh()) return;
  Watch();
  ShowRows();
  ShowSelected();
  LoadInSteps();
}

// Starts from the collection's standing and narrows it to a deck's when the selected key is a deck
// row. A deck that is unread or has a problem gives its path but no counts.
void CollectionView::ShowSelected() {
  if (!showStanding_) return;
  const std::string key = win::GetListSelection(list_);
  Standing standing;
  standing.stage = Standing::Stage::kListed;
  standing.fileName = collection_.Folder();
  standing.collection = true;
  for (const collection::Row& row : rows_) {
    if (row.key != key || row.kind != collection::Row::Kind::kDeck) continue;
    const collection::Collection::Entry& entry = collection_.Decks()[row.deck];
    standing.fileName = entry.file.path;
    standing.collection = false;
    if (entry.loaded && !entry.loadedDeck.problem) {
      standing.deck = CountsOfFile(entry, review::Now());
    }
  }
  showStanding_(standing);
}

std::vector<std::size_t> CollectionView::Selection(bool* oneDeck) const {
  *oneDeck = false;
  if (!open_) return {};
  const std::string key = win::GetListSelection(list_);
  const auto row = std::find_if(rows_.begin(), rows_.end(),
                                [&key](const collection::Row& r) { return r.key == key; });
  if (row == rows_.end()) return {};
  if (row->kind == collection::Row::Kind::kDeck) {
    *oneDeck = true;
    return {row->deck};
  }
  // A group: the decks listed after it, as long as they are deeper than it; the total: all.
  std::vector<std::size_t> decks;
  // With a group at depth 1 followed by decks at depth 2, the walk ends at the next row of depth 1
  // or 0. A group nested inside adds no entry itself, but its deeper decks are taken. The total
  // starts at the first row and never breaks off.
  for (auto it = row->kind == collection::Row::Kind::kTotal ? rows_.begin() : row + 1;
       it != rows_.end(); ++it) {
    if (row->kind == collection::Row::Kind::kGroup && it->depth <= row->depth) break;
    if (it->kind == collection::Row::Kind::kDeck) decks.push_back(it->deck);
  }
  return decks;
}

std::vector<std::string> CollectionView::SelectedDecks() const {
  bool oneDeck = false;
  std::vector<std::string> paths;
  for (const std::size_t i : Selection(&oneDeck)) paths.push_back(collection_.Decks()[i].file.path);
  return paths;
}

void CollectionView::ReviewSelection() {
  bool oneDeck = false;
  const std::vector<std::size_t> decks = Selection(&oneDeck);
  if (!decks.empty()) ReviewDecks(decks, oneDeck);
}

void CollectionView::ReviewAll() {
  std::vector<std::size_t> decks(collection_.Decks().size());
  for (std::size_t i = 0; i < decks.size(); ++i) decks[i] = i;
  ReviewDecks(decks, false);
}

void CollectionView::DrillSelection() {
  const std::string deck = SelectedDeck();
  if (!deck.empty() && drill_) drill_(deck);
  Update();
}

// Reviews copies of the decks, leaving out those not loaded or with a problem. decks and writing
// grow together, so an index means the same deck in both; keep the two pushes in step.
void CollectionView::ReviewDecks(const std::vector<std::size_t>& entries, bool asOneFile) {
  // The review starts from the files as they are now, every deck read.
  collection_.Refresh();
  while (collection_.LoadNext()) {
  }
  const std::vector<collection::Collection::Entry>& all = collection_.Decks();
  std::vector<review::Deck> decks;
  std::vector<review::DeckWriting> writing;
  // Held for the whole review, as a drill holds its file: another copy then works read-only.
  std::vector<std::unique_ptr<win::FileLock>> locks;
  for (const std::size_t i : entries) {
    if (i >= all.size() || !all[i].loaded || all[i].loadedDeck.problem) continue;
    const review::Deck& deck = all[i].loadedDeck.deck;
    auto lock = std::make_unique<win::FileLock>();
    review::DeckWriting how;
    // A deck held elsewhere or not writable still joins the review, and the message given with it
    // tells why it is read-only. The lock is tried first, so its reason wins when both apply.
    if (lock->Acquire(deck.fileName.c_str()) == win::FileLockResult::kHeldElsewhere) {
      how = {false, &kFileInUse};
    } else if (!win::IsProfileFileWritable(deck.fileName.c_str())) {
      how = {false, &review::kReviewReadOnly};
    }
    locks.push_back(std::move(lock));
    decks.push_back(deck);
    writing.push_back(how);
  }
  // One deck chosen by itself is reviewed as a single file. A group or the total goes through the
  // queue even when only one deck remains, so the collection's NewPerDay applies there.
  if (asOneFile && decks.size() == 1) {
    review::OneDeckSource source(std::move(decks.front()));
    review::RunReviewSession(window_, source, std::move(writing));
  } else {
    collection::CollectionQueue queue(std::move(decks), collection::CollectionNewPerDay());
    review::RunReviewSession(window_, queue, std::move(writing));
  }
  // The dialogs' caption named the decks; no file is open in the drill's sense.
  OpenFile().QuestionFileName[0] = '\0';
  locks.clear();
  Update();
  // Update may stop early when nothing has changed since the Refresh at the start of this method,
  // yet that Refresh and the reads after it may have altered the decks. The rows are therefore
  // rebuilt in any case.
  ShowRows();
  ShowSelected();
  win::SetFocus(list_);
}

}  // namespace recallix
