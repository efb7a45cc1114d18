#include "platform/windows/user.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/files/drilltext.h"
#include "platform/windows/owl.h"
#include "platform/windows/qtbridge.h"
#include "platform/windows/resource.h"
#include "platform/windows/statictext.h"
#include "util/uitext.h"

namespace win {

// --- handles and text --------------------------------------------------------------------

Window* Window::Find(QWidget* widget) {
  if (widget == nullptr) return nullptr;
  // Window has no meta-object of its own, so it is found by its C++ type.
  for (QObject* child : widget->children()) {
    if (auto* handle = dynamic_cast<Window*>(child)) return handle;
  }
  return nullptr;
}

Window* Window::Of(QWidget* widget) {
  if (widget == nullptr) return nullptr;
  if (Window* existing = Find(widget)) return existing;
  return new Window(widget);
}

QWidget* WidgetOf(HWND window) { return window ? window->Widget() : nullptr; }

QString ToQString(const QByteArray& text, std::size_t capacity) {
  // A NUL ends a program text.
  const std::string_view bytes(text.constData(),
                               ::strnlen(text.constData(), static_cast<std::size_t>(text.size())));
  return QString::fromStdString(DrillTextToUtf8(bytes, capacity));
}

QString ToQString(const char* text) {
  return text ? ToQString(QByteArray(text, static_cast<qsizetype>(std::strlen(text)))) : QString();
}

QPixmap PixmapOf(HICON icon, double deviceRatio) {
  if (icon == nullptr) return {};
  QPixmap source(icon->xpm);
  const QSize device = (QSizeF(source.size()) * deviceRatio).toSize();
  if (device == source.size() || device.isEmpty()) return source;
  // The icon is pixel art: a smooth scaling would blur it on a high-density screen, so every
  // pixel becomes a block of device pixels instead.
  QPixmap scaled = source.scaled(device, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  scaled.setDevicePixelRatio(deviceRatio);
  return scaled;
}

QIcon IconOf(HICON icon) {
  QIcon result;
  if (icon == nullptr) return result;
  for (qreal factor : {1, 2, 4, 8}) {
    QPixmap pixmap = PixmapOf(icon, factor);
    pixmap.setDevicePixelRatio(1);  // each is a size of its own for the desktop to choose
    result.addPixmap(pixmap);
  }
  return result;
}

namespace {

// The words a control shows: the program's text as it set it, translated when it came from a
// template. Access keys are chosen from these, so a translated label gets a letter of its own.
QString Words(const Window& handle) {
  return handle.shownText.isNull() ? ToQString(handle.rawText, handle.textCapacity)
                                   : handle.shownText;
}

// The label with '&' before the letter `key`: the first word that begins with it, else its
// first place in the label. A label with a marker of its own, or without the letter, as it is.
QString WithAccessKey(const QString& words, QChar key) {
  if (key.isNull() || words.contains(QLatin1Char('&'))) return words;
  qsizetype at = -1;
  for (qsizetype i = 0; i < words.size() && at < 0; ++i) {
    const bool wordStart = i == 0 || words[i - 1].isSpace();
    if (wordStart && words[i].toLower() == key) at = i;
  }
  if (at < 0) at = words.indexOf(key, 0, Qt::CaseInsensitive);
  if (at < 0) return words;
  return words.left(at) + QLatin1Char('&') + words.mid(at);
}

// The letter a label marks with '&' itself ("&&" is a plain '&'), null when none.
QChar OwnAccessKey(const QString& words) {
  for (qsizetype i = 0; i + 1 < words.size(); ++i) {
    if (words[i] != QLatin1Char('&')) continue;
    if (words[i + 1] != QLatin1Char('&')) return words[i + 1].toLower();
    ++i;
  }
  return {};
}

// An access key presses its button at once, as a click does, and moves the focus there; Qt
// would show the button pressed for a tenth of a second first, while more keys come in.
class AccessKeyPress final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (button == nullptr || event->type() != QEvent::Shortcut) return false;
    if (static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled()) return false;
    button->setFocus(Qt::ShortcutFocusReason);
    button->click();
    return true;
  }
};

}  // namespace

void GiveAccessKeys(const std::vector<QAbstractButton*>& buttons) {
  QString taken;
  auto words = [](QAbstractButton* b) { return Words(*Window::Of(b)); };
  for (QAbstractButton* b : buttons) {
    if (const QChar own = OwnAccessKey(words(b)); !own.isNull()) taken += own;
  }
  // Short labels have the fewest letters to choose from: they choose first (fewest words
  // first, ties in the given order).
  std::vector<QAbstractButton*> order(buttons);
  auto wordCount = [&](QAbstractButton* b) {
    return words(b).split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
  };
  std::stable_sort(order.begin(), order.end(), [&](QAbstractButton* a, QAbstractButton* b) {
    return wordCount(a) < wordCount(b);
  });
  for (QAbstractButton* b : order) {
    const QString label = words(b);
    if (!OwnAccessKey(label).isNull()) continue;
    auto free = [&](QChar c) { return c.isLetterOrNumber() && !taken.contains(c.toLower()); };
    QChar key;
    for (qsizetype i = 0; i < label.size() && key.isNull(); ++i) {
      if ((i == 0 || label[i - 1].isSpace()) && free(label[i])) key = label[i].toLower();
    }
    for (qsizetype i = 0; i < label.size() && key.isNull(); ++i) {
      if (free(label[i])) key = label[i].toLower();
    }
    Window::Of(b)->accessKey = key;
    if (key.isNull()) continue;
    b->installEventFilter(new AccessKeyPress(b));
    taken += key;
    b->setText(WithAccessKey(label, key));
  }
}

namespace {
void ShowText(QWidget* widget, const QByteArray& raw, std::size_t capacity, const QString& text) {
  Window* handle = Window::Of(widget);
  handle->rawText = raw;
  handle->textCapacity = capacity;
  handle->shownText = text;
  if (auto* s = dynamic_cast<StaticText*>(widget)) {
    s->SetText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    // Buttons carry the program's own labels, whose '&' marks a mnemonic as usual; a key
    // given by GiveAccessKeys is marked in the label shown.
    button->setText(WithAccessKey(text, Window::Of(widget)->accessKey));
    button->setAccessibleName(QString(text).remove(QLatin1Char('&')));
  } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
    box->setTitle(text);
  } else if (widget->isWindow()) {
    widget->setWindowTitle(text);
  }
}
}  // namespace

void SetWidgetText(QWidget* widget, const QByteArray& raw, std::size_t capacity) {
  if (widget == nullptr) return;
  ShowText(widget, raw, capacity, ToQString(raw, capacity));
}

void SetProgramText(QWidget* widget, const char* text) {
  if (widget == nullptr) return;
  ShowText(widget, QByteArray(text ? text : ""), 0, Translated(text ? text : ""));
}

QString ShownText(QWidget* widget) {
  if (auto* s = dynamic_cast<StaticText*>(widget)) return s->Text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    const Window* handle = Window::Of(widget);
    const QString words = Words(*handle);
    return button->text() == WithAccessKey(words, handle->accessKey) ? words : button->text();
  }
  if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  // A table as a screen reader walks it: the header, then each row, cells apart by tabs.
  if (auto* table = qobject_cast<QTableWidget*>(widget)) {
    QStringList lines, cells;
    for (int c = 0; c < table->columnCount(); ++c) {
      const QTableWidgetItem* head = table->horizontalHeaderItem(c);
      cells << (head ? head->text() : QString());
    }
    lines << cells.join('\t');
    for (int r = 0; r < table->rowCount(); ++r) {
      cells.clear();
      for (int c = 0; c < table->columnCount(); ++c) {
        const QTableWidgetItem* item = table->item(r, c);
        cells << (item ? item->text() : QString());
      }
      lines << cells.join('\t');
    }
    return lines.join('\n');
  }
  if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
    return titles.join('\t');
  }
  return widget->isWindow() ? widget->windowTitle() : QString();
}

QByteArray WidgetText(QWidget* widget) {
  if (widget == nullptr) return {};
  const Window* handle = Window::Of(widget);
  const QString now = ShownText(widget);
  return handle->shownText == now ? handle->rawText : now.toUtf8();
}

QWidget* OwnerWindow(QWidget* owner) {
  if (owner && owner->window()->isVisible()) return owner->window();
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
    return modal;
  }
  if (TApplication* app = GetApplication(); app && app->MainWindow) {
    QWidget* main = WidgetOf(app->MainWindow->HWindow);
    if (main && main->isVisible()) return main;
  }
  return nullptr;
}

// --- the modal hook ------------------------------------------------------------------------

namespace {
ModalHook g_modalHook = nullptr;
}

void SetModalHook(ModalHook hook) { g_modalHook = hook; }

void ArmModalHook(QWidget* modal, const ModalInfo& info) {
  if (g_modalHook == nullptr) return;
  QPointer<QWidget> guard(modal);
  QTimer::singleShot(0, modal, [guard, info] {
    if (guard && g_modalHook) g_modalHook(guard, info);
  });
}

// --- message boxes --------------------------------------------------------------------------

void ShowMessagesInBoxes() {
  SetMessageSink([](const Message& message) { return MessageBox(GetActiveWindow(), message); });
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  const bool yesNo = (style & 0x0F) == MB_YESNO;
  if (TApplication* app = GetApplication(); app && app->Ending()) {
    // No one is there to read a box while the program ends; what it says is kept on the
    // standard error, where a session's log has it.
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    return yesNo ? IDNO : IDOK;
  }

  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style & 0xF0) {
    case MB_ICONSTOP:
      icon = QMessageBox::Critical;
      break;
    case MB_ICONEXCLAMATION:
      icon = QMessageBox::Warning;
      break;
    case MB_ICONINFORMATION:
      icon = QMessageBox::Information;
      break;
    default:
      break;
  }
  // The program's messages are English in the code and shown in the user's language.
  QMessageBox box(icon, Translated(caption), Translated(text), QMessageBox::NoButton,
                  OwnerWindow(WidgetOf(owner)));
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if (yesNo) {
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    Window::Of(yes)->id = IDYES;
    Window::Of(no)->id = IDNO;
    // The program's own button labels, in the user's language like its messages.
    SetProgramText(yes, N_("Yes"));
    SetProgramText(no, N_("No"));
    GiveAccessKeys({yes, no});
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    Window::Of(ok)->id = IDOK;
    SetProgramText(ok, N_("OK"));
    GiveAccessKeys({ok});
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
  }
  box.setAccessibleName(box.windowTitle());
  // Read out with the caption when the box opens.
  box.setAccessibleDescription(box.text());
  // Qt sizes a box for its caption in the plain font with a little room; window managers draw
  // captions in bold beside an icon and three buttons, and would cut "Previous Settings
  // Retained". A spacer across the layout keeps the box wide enough for that.
  QFont bold = box.font();
  bold.setBold(true);
  const QFontMetrics title(bold);
  const int captionWidth =
      title.horizontalAdvance(box.windowTitle()) + kCaptionBarRoom * title.height();
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }

  ModalInfo info;
  info.kind = testing::ModalKind::MessageBox;
  info.owner = owner;
  info.caption = caption ? caption : "";
  info.text = text ? text : "";
  info.style = style;
  ArmModalHook(&box, info);
  box.exec();
  if (auto* clicked = box.clickedButton()) return Window::Of(clicked)->id;
  return yesNo ? IDNO : IDOK;
}

// --- windows ------------------------------------------------------------------------------

namespace {

// How far in from the corner of its frame a framed window's client area begins, as the window
// manager has set it on the server. Qt learns a frame's extents from an event that a busy
// machine may not have delivered yet; the property is there from the framing on. Zero where it
// is not (no X11, no window manager, not framed yet).
QPoint FrameInsetOnServer(QWidget* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return {};
  xcb_connection_t* connection = x11->connection();
  constexpr char kName[] = "_NET_FRAME_EXTENTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, std::strlen(kName), kName), nullptr);
  if (atom == nullptr) return {};
  QPoint inset;
  if (atom->atom != XCB_ATOM_NONE) {
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, static_cast<xcb_window_t>(window->winId()), atom->atom,
                         XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    if (property != nullptr && property->format == 32 &&
        xcb_get_property_value_length(property) >= 16) {
      // left, right, top, bottom, in the display's pixels.
      const auto* extents = static_cast<const std::uint32_t*>(xcb_get_property_value(property));
      const double ratio = window->devicePixelRatioF();
      inset = QPoint(static_cast<int>(std::lround(extents[0] / ratio)),
                     static_cast<int>(std::lround(extents[2] / ratio)));
    }
    std::free(property);
  }
  std::free(atom);
  return inset;
}

}  // namespace

HWND GetActiveWindow() {
  // A program without an application object (the checker) has no windows at all.
  if (QCoreApplication::instance() == nullptr) return nullptr;
  if (QWidget* modal = QApplication::activeModalWidget()) return Window::Of(modal);
  if (QWidget* active = QApplication::activeWindow()) return Window::Of(active);
  return nullptr;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  (void)insertAfter;  // Only the top of the z-order (0) is ever asked for.
  QWidget* w = WidgetOf(window);
  if (w == nullptr) return 0;
  if (w->isWindow()) {
    // The frame is known only once the native window exists; a window placed during its
    // set-up, before it is shown, would otherwise get the frame's size as its client size.
    if (!w->testAttribute(Qt::WA_WState_Created)) w->winId();
    const QSize extra = w->frameGeometry().size() - w->geometry().size();
    if (!(flags & SWP_NOMOVE)) {
      Window::Of(w)->framePosition = QPoint(x, y);
      // x, y is where the frame's corner goes. A window manager frames a window only once it
      // is shown; until then Qt places the client area there, and the title bar would stand
      // above, over what the position was to keep clear (the owner's menu bar). The owner's
      // frame, drawn by the same window manager, tells how far in the client area begins.
      QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
      if (!w->isVisible() && extra.isNull() && owner && owner->isVisible()) {
        QPoint inset = owner->geometry().topLeft() - owner->frameGeometry().topLeft();
        if (inset.isNull()) inset = FrameInsetOnServer(owner);
        w->setGeometry(QRect(QPoint(x, y) + inset, w->size()));
      } else {
        w->move(x, y);
      }
    }
    if (!(flags & SWP_NOSIZE)) {
      const QSize size(std::max(0, cx - extra.width()), std::max(0, cy - extra.height()));
      // A window without a sizing border keeps its size fixed: it stays fixed at the new one.
      if (w->minimumSize() == w->maximumSize()) {
        w->setFixedSize(size);
      } else {
        w->resize(size);
      }
    }
    if (!(flags & SWP_NOZORDER)) w->raise();
    if (!(flags & SWP_NOACTIVATE) && w->isVisible()) w->activateWindow();
  } else {
    if (!(flags & SWP_NOMOVE)) w->move(x, y);
    if (!(flags & SWP_NOSIZE)) w->resize(cx, cy);
    if (!(flags & SWP_NOZORDER)) w->raise();
  }
  return 1;
}

HWND GetParent(HWND window) {
  QWidget* w = WidgetOf(window);
  return w && w->parentWidget() ? Window::Of(w->parentWidget()) : nullptr;
}

QVBoxLayout* ClientColumn(HWND window) {
  auto* main = qobject_cast<QMainWindow*>(WidgetOf(window));
  QWidget* client = main ? main->centralWidget() : nullptr;
  if (client == nullptr) return nullptr;
  auto* layout = qobject_cast<QVBoxLayout*>(client->layout());
  if (layout == nullptr) {
    layout = new QVBoxLayout(client);
    // A margin of half a line around the text, and no gap between its parts.
    const int margin = client->fontMetrics().height() / 2;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    layout->addStretch(1);
  }
  return layout;
}

HWND CreateClientStatic(HWND window, int id, DWORD style) {
  QVBoxLayout* layout = ClientColumn(window);
  if (layout == nullptr) return nullptr;
  QWidget* client = layout->parentWidget();
  auto* text = new StaticText(Qt::AlignLeft, client);
  text->SetElided((style & SS_PATHELLIPSIS) != 0);
  // Wrapped text takes the height its lines need, an elided one a line.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  text->setSizePolicy(policy);
  // Before the stretch that keeps the texts at the top of the client area.
  layout->insertWidget(layout->count() - 1, text);
  Window* handle = Window::Of(text);
  handle->id = id;
  text->show();
  return handle;
}

BOOL GetMenuBarRect(HWND window, RECT* rect) {
  auto* main = qobject_cast<QMainWindow*>(WidgetOf(window));
  QWidget* bar = main ? main->menuWidget() : nullptr;
  if (bar == nullptr || !bar->isVisible() || rect == nullptr) return 0;
  const QPoint topLeft = bar->mapToGlobal(QPoint(0, 0));
  *rect = {topLeft.x(), topLeft.y(), topLeft.x() + bar->width(), topLeft.y() + bar->height()};
  return 1;
}

BOOL GetWorkArea(HWND window, RECT* rect) {
  if (rect == nullptr) return 0;
  QWidget* w = WidgetOf(window);
  QScreen* screen = w ? w->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return 0;
  const QRect r = screen->availableGeometry();
  *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return 1;
}

int GetTextHeight(HWND control, int width) {
  auto* text = dynamic_cast<StaticText*>(WidgetOf(control));
  return text ? text->HeightForWidth(width) : 0;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr || rect == nullptr) return 0;
  const QRect r = w->isWindow() ? w->frameGeometry() : w->geometry();
  *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return 1;
}

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr || placement == nullptr || !w->isWindow()) return 0;
  const Qt::WindowStates state = w->windowState();
  placement->showCmd = state & Qt::WindowMinimized   ? SW_SHOWMINIMIZED
                       : state & Qt::WindowMaximized ? SW_SHOWMAXIMIZED
                                                     : SW_SHOWNORMAL;
  // The frame around the restored client area, with the frame's current margins.
  const QRect frame = w->frameGeometry();
  const QRect client = w->geometry();
  const QRect normal = w->normalGeometry().isValid() ? w->normalGeometry() : client;
  const QRect r = normal.adjusted(frame.left() - client.left(), frame.top() - client.top(),
                                  frame.right() - client.right(), frame.bottom() - client.bottom());
  placement->rcNormalPosition = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return 1;
}

BOOL SetWindowText(HWND window, const char* text) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr) return 0;
  SetWidgetText(w, QByteArray(text ? text : ""));
  return 1;
}

int GetWindowText(HWND window, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  const QByteArray text = WidgetText(WidgetOf(window));
  const int n = std::min<int>(size - 1, static_cast<int>(text.size()));
  std::memcpy(buffer, text.constData(), static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return n;
}

HWND GetDlgItem(HWND dialog, int id) {
  QWidget* d = WidgetOf(dialog);
  if (d == nullptr) return nullptr;
  // Controls sharing an id are found as a classic dialog finds them: the one on top of the
  // z-order, which is the one first in the template.
  const QObjectList& children = d->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* child = qobject_cast<QWidget*>(*it);
    Window* handle = child ? Window::Find(child) : nullptr;
    if (handle && handle->id == id && !child->isWindow()) return handle;
  }
  for (QWidget* child : d->findChildren<QWidget*>()) {
    Window* handle = Window::Find(child);
    if (handle && handle->id == id && child->window() == d) return handle;
  }
  return nullptr;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr || rect == nullptr) return 0;
  if (auto* main = qobject_cast<QMainWindow*>(w); main && main->centralWidget()) {
    w = main->centralWidget();
  }
  *rect = {0, 0, w->width(), w->height()};
  return 1;
}

HWND SetFocus(HWND window) {
  HWND previous = GetFocus();
  if (QWidget* w = WidgetOf(window)) w->setFocus(Qt::OtherFocusReason);
  return previous;
}

HWND GetFocus() {
  QWidget* w = QApplication::focusWidget();
  if (w == nullptr) {
    if (QWidget* top = QApplication::activeModalWidget()) w = top->focusWidget();
  }
  return w ? Window::Of(w) : nullptr;
}

namespace {
WORD g_fixedBaseX = 0;
WORD g_fixedBaseY = 0;
}  // namespace

DWORD GetDialogBaseUnits() {
  if (g_fixedBaseX != 0 && g_fixedBaseY != 0) return MAKELONG(g_fixedBaseX, g_fixedBaseY);
  const QFontMetrics metrics(QApplication::font());
  const int alphabet = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average character width, rounded as the dialog manager has always rounded it.
  const int x = (alphabet / 26 + 1) / 2;
  return MAKELONG(static_cast<WORD>(x), static_cast<WORD>(metrics.height()));
}

void SetDialogBaseUnits(WORD horizontal, WORD vertical) {
  g_fixedBaseX = horizontal;
  g_fixedBaseY = vertical;
}

template <typename T>
static const T* FindByName(std::span<const T* const> table, const char* name) {
  if (name == nullptr) return nullptr;
  for (const T* entry : table) {
    if (std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

HMENU LoadMenu(HINSTANCE instance, const char* name) {
  return instance ? FindByName(instance->menus, name) : nullptr;
}

HICON LoadIcon(HINSTANCE instance, const char* name) {
  return instance ? FindByName(instance->icons, name) : nullptr;
}

const DialogTemplate* FindDialogTemplate(HINSTANCE instance, const char* name) {
  return instance ? FindByName(instance->dialogs, name) : nullptr;
}

BOOL IsWindowEnabled(HWND window) {
  QWidget* w = WidgetOf(window);
  return w && w->isEnabled() ? 1 : 0;
}

BOOL ShowWindow(HWND window, int showCommand) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr) return 0;
  const BOOL was = w->isVisible() ? 1 : 0;
  w->setVisible(showCommand != SW_HIDE);
  return was;
}

BOOL IsWindowVisible(HWND window) {
  QWidget* w = WidgetOf(window);
  return w && w->isVisible() ? 1 : 0;
}

}  // namespace win
