// The collection in the main window: the list of its decks with their counts in the client
// area (a view of collection/collection.h), kept up to date with the files, and the reviews
// started from it: the selected deck, the selected group, or the whole collection in one
// review (collection/queue.h), each grade saved into its own deck at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "collection/collection.h"
#include "drill/standing.h"
#include "platform/windows/owl.h"
#include "util/uitext.h"

namespace recallix {

/// The id of the list in the main window's client area.
constexpr int ID_COLLECTIONLIST = 210;

/// The list's columns: the deck, then its counts, then why a deck cannot be reviewed.
inline constexpr const char* kCollectionColumns[] = {N_("Deck"), N_("New Today"), N_("Learning"),
                                                     N_("Due"), N_("Problem")};

class CollectionView {
 public:
  /// Shows the standing of the selected deck (or the collection's, for a group or the total)
  /// through `showStanding`; `drill` drills a deck's file as File | Open would.
  CollectionView(win::TWindow& window, std::function<void(const Standing&)> showStanding,
                 std::function<void(const std::string& path)> drill);

  /// Makes the list, hidden, in the window's client area. Call once, in SetupWindow.
  void Create();

  /// Makes `folder` the collection: remembered in the settings, listed at once (counts
  /// following as each deck is read, between the window's events), watched, and the list
  /// shown with the keyboard in it. A folder that cannot be read is said in a message box and
  /// changes nothing; false then.
  bool Open(const std::string& folder);
  bool IsOpen() const { return open_; }
  const std::string& Folder() const { return collection_.Folder(); }

  /// The path of the selected deck; empty when a group, the total or nothing is selected.
  std::string SelectedDeck() const;

  /// The paths of the decks of the selected row: a deck's, a group's or (the total) every
  /// one; empty without a collection.
  std::vector<std::string> SelectedDecks() const;

  /// Enter on a row: a deck reviewed as File | Review reviews a file, a group's decks or the
  /// total's (every deck) in one review across them.
  void ReviewSelection();
  /// File | Review All: every deck of the collection in one review.
  void ReviewAll();
  /// Drills the selected deck; nothing when no deck is selected.
  void DrillSelection();

  /// Lists the folder again and reads the decks whose files changed, now.
  void Update();

 private:
  void ShowRows();
  void LoadInSteps();
  void Watch();
  void ShowSelected();
  void ReviewDecks(const std::vector<std::size_t>& entries, bool asOneFile);
  // The decks of the selected row, as indices in the collection; whether it is one deck's.
  std::vector<std::size_t> Selection(bool* oneDeck) const;

  win::TWindow& window_;
  std::function<void(const Standing&)> showStanding_;
  std::function<void(const std::string&)> drill_;
  win::HWND list_ = nullptr;
  bool open_ = false;
  collection::Collection collection_;
  std::vector<collection::Row> rows_;
};

}  // namespace recallix
