/*
 * Shows rows of a tree as a list above the texts of a window's client area, and lends windows a
 * few services run from the event loop: work in steps, one delayed call, path watching, dropped
 * paths and a folder dialog. Rows are known to callers by a string key, which is how selection and
 * folding outlive a rebuild that replaces the items. One handler per list hears of selection and
 * activation. The timers and the watcher are named children of the window, so a repeated call
 * finds and reconfigures the earlier object, and they die with the window.
 */
#include "platform/windows/clientlist.h"

#include <QAbstractItemView>
#include <QDragEnterEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "platform/windows/owl.h"
#include "platform/windows/qtbridge.h"

namespace win {

namespace {

// The key is stored under this role in column 0 only, apart from the visible text.
constexpr int kKeyRole = Qt::UserRole + 1;

class ClientList : public QTreeWidget {
 public:
  explicit ClientList(QWidget* parent) : QTreeWidget(parent) {}
  ListHandler handler;
  // True while SetListRows rebuilds the tree, so that the current-item changes this causes do not
  // reach the handler.
  bool updating = false;
};

// Null when the handle belongs to some other widget; the list functions below then do nothing or
// give an empty result.
ClientList* ListOf(HWND list) { return dynamic_cast<ClientList*>(WidgetOf(list)); }

QString KeyOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, kKeyRole).toString() : QString();
}

// Keeps the texts at the top of the client area while the list is hidden, and gives the list
// the room below the menu bar while it shows.
class StretchFollower : public QObject {
 public:
  StretchFollower(QVBoxLayout* layout, QWidget* list)
      : QObject(list), layout_(layout), list_(list) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == list_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
      // Only the last item of the layout has its stretch changed. isVisibleTo(parent) asks whether
      // the list itself is hidden: when the whole window is hidden the list also gets a Hide
      // event, yet the answer stays true and the stretch stays 0.
      layout_->setStretch(layout_->count() - 1, list_->isVisibleTo(list_->parentWidget()) ? 0 : 1);
    }
    return false;
  }

 private:
  QVBoxLayout* layout_;
  QWidget* list_;
};

// Queues the work as an event of `context`, so it runs after the current handler has returned, and
// is dropped if `context` is destroyed first.
void RunFromLoop(QObject* context, std::function<void()> work) {
  QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

// An event filter on the window: a drag is accepted only when it carries a local file, and only
// the first such path is handed on. Other events, and drags without one, go on to the window.
class DropTarget : public QObject {
 public:
  DropTarget(QWidget* window, std::function<void(const std::string&)> dropped)
      : QObject(window), dropped_(std::move(dropped)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
      // Drag-enter and drag-move events both derive from QDropEvent, so one cast serves both.
      auto* drag = static_cast<QDropEvent*>(event);
      if (!FirstPath(drag->mimeData()).isEmpty()) {
        drag->acceptProposedAction();
        return true;
      }
      return false;
    }
    if (event->type() == QEvent::Drop) {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString path = FirstPath(drop->mimeData());
      if (path.isEmpty()) return false;
      drop->acceptProposedAction();
      // Not inside the drop: the file manager waits for its answer.
      RunFromLoop(this, [this, path] { dropped_(path.toStdString()); });
      return true;
    }
    return false;
  }

 private:
  static QString FirstPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls()) {
      if (url.isLocalFile()) return url.toLocalFile();
    }
    return {};
  }
  std::function<void(const std::string&)> dropped_;
};

// Looks at direct children only, so an object of the same name deeper inside, belonging to another
// widget, is not taken for this one's.
template <typename T>
T* ChildNamed(QWidget* widget, const char* name) {
  return widget->findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
}

}  // namespace

// Gives null when the window has no client column. The list starts hidden and without a handler.
HWND CreateClientList(HWND window, int id, std::span<const char* const> headers) {
  QVBoxLayout* layout = ClientColumn(window);
  if (layout == nullptr) return nullptr;
  auto* list = new ClientList(layout->parentWidget());
  list->setColumnCount(static_cast<int>(headers.size()));
  QStringList titles;
  for (const char* header : headers) titles << Translated(header);
  list->setHeaderLabels(titles);
  list->setAccessibleName(titles.value(0));
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->header()->setStretchLastSection(true);
  list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < list->columnCount(); ++c) {
    list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  }
  // The spare width goes to column 0 alone; the others stay as wide as their contents.
  list->header()->setStretchLastSection(false);
  // Hidden explicitly before it joins the layout, since otherwise it would appear together with
  // its parent.
  list->hide();
  layout->insertWidget(0, list, 1);
  list->installEventFilter(new StretchFollower(layout, list));
  QObject::connect(list, &QTreeWidget::currentItemChanged, list,
                   [list](QTreeWidgetItem* current, QTreeWidgetItem*) {
                     if (list->updating || !list->handler || current == nullptr) return;
                     list->handler(ListEvent::kSelected, KeyOf(current).toStdString());
                   });
  QObject::connect(list, &QTreeWidget::itemActivated, list, [list](QTreeWidgetItem* item, int) {
    if (!list->handler || item == nullptr) return;
    // The key is copied now because the item may be deleted by a rebuild before the queued call
    // runs; the handler is checked again there for the same reason.
    const std::string key = KeyOf(item).toStdString();
    // From the message loop: the command may run a modal review.
    RunFromLoop(list, [list, key] {
      if (list->handler) list->handler(ListEvent::kActivated, key);
    });
  });
  Window* handle = Window::Of(list);
  handle->id = id;
  return handle;
}

// Replaces all rows, keeping by key which parents were folded and which row was current. The
// handler is not told, even when the current row has to change.
void SetListRows(HWND list, std::span<const ListRow> rows) {
  ClientList* tree = ListOf(list);
  if (tree == nullptr) return;
  // Only rows with children are noted. A row that was a leaf, or is new, has no entry and is
  // expanded below.
  std::map<QString, bool> folded;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    if ((*it)->childCount() > 0) folded[KeyOf(*it)] = !(*it)->isExpanded();
  }
  // Read before clear(), which deletes the items.
  const QString current = KeyOf(tree->currentItem());
  tree->updating = true;
  tree->setUpdatesEnabled(false);
  tree->clear();
  std::vector<QTreeWidgetItem*> parents;
  QTreeWidgetItem* keep = nullptr;
  for (const ListRow& row : rows) {
    const std::size_t depth = static_cast<std::size_t>(std::max(0, row.depth));
    // `parents` holds the chain of rows above the next one. For depths 0, 1, 1, 0 it is cut to 0,
    // 1, 1 and 0 entries, so the second and third rows hang under the first and the fourth is
    // top-level. A depth that skips a level, such as 0 then 2, cuts nothing and the row becomes a
    // child of the one before.
    if (parents.size() > depth) parents.resize(depth);
    auto* item = parents.empty() ? new QTreeWidgetItem(tree) : new QTreeWidgetItem(parents.back());
    const QString key = QString::fromStdString(row.key);
    item->setData(0, kKeyRole, key);
    for (std::size_t c = 0; c < row.cells.size() && c < static_cast<std::size_t>(tree->columnCount());
         ++c) {
      item->setText(static_cast<int>(c), ToQString(row.cells[c].c_str()));
      if (c > 0) item->setTextAlignment(static_cast<int>(c), Qt::AlignRight | Qt::AlignVCenter);
    }
    if (!row.spoken.empty()) {
      item->setData(0, Qt::AccessibleTextRole, ToQString(row.spoken.c_str()));
    }
    if (row.emphasized) {
      QFont font = tree->font();
      font.setBold(true);
      for (int c = 0; c < tree->columnCount(); ++c) item->setFont(c, font);
    }
    if (key == current) keep = item;
    parents.push_back(item);
  }
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const auto f = folded.find(KeyOf(*it));
    (*it)->setExpanded(f == folded.end() || !f->second);
  }
  // The former current row is gone, or there was none: the first row takes over. An empty list
  // leaves nothing selected.
  if (keep == nullptr) keep = tree->topLevelItem(0);
  if (keep) {
    tree->setCurrentItem(keep);
    keep->setSelected(true);
  }
  tree->setUpdatesEnabled(true);
  tree->updating = false;
}

std::string GetListSelection(HWND list) {
  ClientList* tree = ListOf(list);
  return tree ? KeyOf(tree->currentItem()).toStdString() : std::string();
}

// Unlike a rebuild, this leaves `updating` unset, so the handler hears kSelected if the current
// row changes. Returns 0 when no row has the key.
BOOL SelectListRow(HWND list, const std::string& key) {
  ClientList* tree = ListOf(list);
  if (tree == nullptr) return 0;
  const QString wanted = QString::fromStdString(key);
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    if (KeyOf(*it) != wanted) continue;
    tree->setCurrentItem(*it);
    (*it)->setSelected(true);
    tree->scrollToItem(*it);
    return 1;
  }
  return 0;
}

void SetListHandler(HWND list, ListHandler handler) {
  if (ClientList* tree = ListOf(list)) tree->handler = std::move(handler);
}

// Runs `step` once per pass of the event loop until it returns false, so the window stays
// responsive between steps. A new call replaces the steps in progress; an empty function just
// stops them.
void RunInSteps(HWND window, std::function<bool()> step) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr) return;
  auto* timer = ChildNamed<QTimer>(w, "recallix-steps");
  if (timer == nullptr) {
    timer = new QTimer(w);
    timer->setObjectName(QStringLiteral("recallix-steps"));
    timer->setInterval(0);
  }
  timer->stop();
  // Without this the earlier function would stay connected and run beside the new one.
  QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
  if (!step) return;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, step = std::move(step)] {
    if (!step()) timer->stop();
  });
  timer->start();
}

// One pending call per window: a new one cancels the one before, and an empty function only
// cancels.
void CallLater(HWND window, long long milliseconds, std::function<void()> then) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr) return;
  auto* timer = ChildNamed<QTimer>(w, "recallix-later");
  if (timer == nullptr) {
    timer = new QTimer(w);
    timer->setObjectName(QStringLiteral("recallix-later"));
    timer->setSingleShot(true);
  }
  timer->stop();
  QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
  if (!then) return;
  QObject::connect(timer, &QTimer::timeout, timer, std::move(then));
  constexpr long long kDay = 24LL * 3600 * 1000;
  // QTimer takes an int. Thirty days would be 2,592,000,000 ms, beyond its range, so a wait longer
  // than a day ends after 86,400,000 ms; a negative one becomes 0.
  timer->start(static_cast<int>(std::clamp(milliseconds, 0LL, kDay)));
}

// Makes `paths` the whole set watched for this window. `changed` is not told which path it was.
void WatchPaths(HWND window, const std::vector<std::string>& paths, std::function<void()> changed) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr) return;
  auto* watcher = ChildNamed<QFileSystemWatcher>(w, "recallix-watch");
  auto* settle = ChildNamed<QTimer>(w, "recallix-watch-settle");
  if (watcher == nullptr) {
    watcher = new QFileSystemWatcher(w);
    watcher->setObjectName(QStringLiteral("recallix-watch"));
    settle = new QTimer(w);
    settle->setObjectName(QStringLiteral("recallix-watch-settle"));
    settle->setSingleShot(true);
    // Each signal restarts the timer, so a burst gives one call: changes at 0, 40 and 90 ms are
    // reported once, at about 190 ms.
    settle->setInterval(100);
    QObject::connect(watcher, &QFileSystemWatcher::fileChanged, settle,
                     qOverload<>(&QTimer::start));
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, settle,
                     qOverload<>(&QTimer::start));
  }
  QObject::disconnect(settle, &QTimer::timeout, nullptr, nullptr);
  if (changed) QObject::connect(settle, &QTimer::timeout, settle, std::move(changed));
  std::set<QString> wanted;
  for (const std::string& path : paths) wanted.insert(QString::fromStdString(path));
  QStringList gone;
  for (const QString& path : watcher->files() + watcher->directories()) {
    // erase() does two jobs: it finds paths no longer wanted, and strikes those already watched,
    // leaving only the new ones. Watching A and B when B and C are asked for removes A, keeps B
    // and adds C. A file Qt stopped watching because it was deleted or renamed is no longer
    // listed, so asking for it again adds it back.
    if (!wanted.erase(path)) gone << path;
  }
  if (!gone.isEmpty()) watcher->removePaths(gone);
  QStringList added(wanted.begin(), wanted.end());
  // A path that cannot be watched (gone meanwhile) is simply not watched.
  if (!added.isEmpty()) (void)watcher->addPaths(added);
}

void AcceptDroppedPaths(HWND window, std::function<void(const std::string& path)> dropped) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr) return;
  // An empty function turns drops off for the window.
  w->setAcceptDrops(static_cast<bool>(dropped));
  if (dropped) w->installEventFilter(new DropTarget(w, std::move(dropped)));
}

// Returns 1 with the folder's path in `buffer`; on cancel, or when the path does not fit, returns
// 0 and leaves `buffer` untouched.
BOOL ChooseFolder(HWND owner, const char* title, const char* initial, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  QFileDialog dialog(OwnerWindow(WidgetOf(owner)));
  // Qt's own dialog, as the file dialog is: the same on every desktop, read by a screen reader.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setWindowModality(Qt::ApplicationModal);
  const QString caption = Translated(title ? title : "");
  dialog.setWindowTitle(caption);
  const QFileInfo start(QFile::decodeName(initial ? initial : ""));
  dialog.setDirectory(start.isDir() ? start.absoluteFilePath() : QDir::currentPath());
  ModalInfo info;
  info.kind = testing::ModalKind::FileDialog;
  info.owner = owner;
  info.caption = caption.toStdString();
  // Has to come before exec(), which returns only once the dialog is closed.
  ArmModalHook(&dialog, info);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
  const QByteArray path = QFile::encodeName(QDir::cleanPath(dialog.selectedFiles().first()));
  // The NUL needs a byte too: a path of 10 bytes needs a size of at least 11. It is refused rather
  // than cut, as a shortened path would name another folder.
  if (path.size() >= size) return 0;
  std::memcpy(buffer, path.constData(), static_cast<std::size_t>(path.size()));
  buffer[path.size()] = '\0';
  return 1;
}

}  // namespace win
