// What a main window's client area shows besides its texts: a list of rows in columns whose
// rows may hold rows of their own (a tree that folds), and the services such a view needs
// from the message loop: work done in steps between events, a timer, a watch on files and
// folders, paths dropped from a file manager, and a folder chosen in a dialog.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/windows/windef.h"

namespace win {

/// One row of a client list: its place in the tree, what it stands for, and its cells.
struct ListRow {
  int depth = 0;     ///< 0 at the top; a row is inside the row before it of depth - 1.
  std::string key;   ///< Names the row across updates: its fold, selection and focus follow it.
  std::vector<std::string> cells;  ///< Plain text, one per column; fewer leave the rest empty.
  /// What a screen reader says for the row as a whole (its first cell); empty: the first cell.
  std::string spoken;
  bool emphasized = false;  ///< Drawn in bold (a total).
};

/// What the user did in a client list.
enum class ListEvent {
  kSelected,   ///< The selection moved to another row (by the arrows, Home, End, the mouse).
  kActivated,  ///< Enter or a double click on a row.
};
using ListHandler = std::function<void(ListEvent event, const std::string& key)>;

/// Makes a list `id` with one column per header (program texts, translated) at the top of the
/// client area of `window`, above its static texts, taking the room they leave. Hidden until
/// ShowWindow shows it; while hidden the texts keep the top. It is a tree table for a screen
/// reader, each row read with its spoken text and each cell with its column's header. A row
/// with rows inside folds and unfolds by the Left and Right arrows and by a click on its sign;
/// every row starts unfolded. Null for a window without a client area.
HWND CreateClientList(HWND window, int id, std::span<const char* const> headers);

/// Replaces the rows of `list`. Rows whose keys were there before keep their fold; the
/// selected and the current row stay on their keys (on the first row when theirs is gone),
/// without a kSelected event. The view does not scroll unless the selected row moved.
void SetListRows(HWND list, std::span<const ListRow> rows);

/// The key of the selected row, or empty when none is.
std::string GetListSelection(HWND list);
/// Selects the row of `key` (and makes it current and shows it); 0 when there is none.
BOOL SelectListRow(HWND list, const std::string& key);

/// What `list` calls when the user selects or activates a row; empty: nothing.
void SetListHandler(HWND list, ListHandler handler);

/// Calls `step` from the message loop, once for each turn of it in which nothing else is
/// waiting, until it returns false, so that long work done in short steps never holds up a
/// frame. A second call for the same window replaces the first; an empty step stops it.
/// Stops when the window is gone.
void RunInSteps(HWND window, std::function<bool()> step);

/// Calls `then` from the message loop once, `milliseconds` from now (at most a day; more is a
/// day). A second call for the same window replaces the first; an empty function cancels it.
void CallLater(HWND window, long long milliseconds, std::function<void()> then);

/// Watches `paths` (files and folders) for `window`: `changed` runs from the message loop once
/// after a burst of changes (a file written, added, removed or renamed in a folder watched, a
/// file watched replaced), 100 ms after the last. A second call replaces the paths watched.
void WatchPaths(HWND window, const std::vector<std::string>& paths, std::function<void()> changed);

/// Lets the user drop files and folders from a file manager onto `window`: `dropped` runs
/// from the message loop with the local path of the first one dropped. Empty: none accepted.
void AcceptDroppedPaths(HWND window, std::function<void(const std::string& path)> dropped);

/// Lets the user choose a folder in a modal dialog over `owner`, captioned `title` (a program
/// text, translated), opening in `initial` (the current directory when it is empty or no
/// folder). Returns 1 once a folder is chosen, its absolute path in `buffer` (at most size - 1
/// bytes and a NUL; a longer path is refused as if cancelled); 0 after a cancel.
BOOL ChooseFolder(HWND owner, const char* title, const char* initial, char* buffer, int size);

}  // namespace win
