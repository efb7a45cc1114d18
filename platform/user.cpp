/*
 * Offers a Win32-style window API on top of Qt widgets: texts, message boxes, positions, focus,
 * dialog units and resource lookup. An HWND points to a Window found among a widget's children;
 * Window::Of creates one on demand and WidgetOf leads back to the widget. Text comes in as raw
 * bytes, which SetWidgetText keeps on the handle and decodes with ToQString for display, and
 * WidgetText hands back. The modal hook, the message sink and the fixed dialog units are
 * process-wide state, and a hook or sink has to be set before the box it is meant to catch is
 * opened.
 */
#include "platform/user.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <utility>

#include "platform/owl.h"
#include "platform/qtbridge.h"
#include "platform/resource.h"
#include "platform/statictext.h"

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

// Creates a handle only where Find sees none, so an id or raw text stored on an earlier handle is
// not lost. Code that merely searches should call Find, which adds nothing to the widget.
Window* Window::Of(QWidget* widget) {
  if (widget == nullptr) return nullptr;
  if (Window* existing = Find(widget)) return existing;
  return new Window(widget);
}

QWidget* WidgetOf(HWND window) { return window ? window->Widget() : nullptr; }

namespace {

// Windows-1252 for 0x80..0x9F; the five unassigned bytes keep their Latin-1 value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Cp1252(unsigned char byte) {
  // Outside 0x80..0x9F the byte value is already the code point: 0xE9 gives U+00E9, while 0x80
  // goes through the table and gives U+20AC.
  return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

// Length of the valid UTF-8 sequence at s (n bytes left), 0 when invalid, -1 when it is a
// valid beginning cut off by the end of the text.
int Utf8Sequence(const unsigned char* s, std::size_t n, char32_t& code) {
  const unsigned char b = s[0];
  int len = 0;
  char32_t min = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, 0x80..0xBF are continuation bytes, and 0xF5 and
  // above would pass U+10FFFF; none of them can lead a sequence.
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, code = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, code = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, code = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and then 0x20AC.
  // The bytes present are checked before the end of the text is reported, so E2 41 is invalid, not
  // cut off.
  for (int i = 1; i < len; ++i) {
    if (static_cast<std::size_t>(i) >= n) return -1;
    if ((s[i] & 0xC0) != 0x80) return 0;
    code = (code << 6) | (s[i] & 0x3F);
  }
  // The smallest value for each length rejects overlong forms: E0 80 80 decodes to 0, below 0x800.
  // Surrogates, such as ED A0 80 for U+D800, are not characters either.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

// Decodes UTF-8 and falls back to Windows-1252 one byte at a time, so both may occur in one text:
// in the bytes 63 61 66 E9 20 the E9 is not followed by a continuation byte and becomes U+00E9.
// Decoding stops at the first NUL, even inside the array.
QString ToQString(const QByteArray& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.constData());
  const std::size_t n = static_cast<std::size_t>(text.size());
  std::u32string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n && s[i] != 0;) {
    if (s[i] < 0x80) {
      out.push_back(s[i++]);
      continue;
    }
    char32_t code = 0;
    const int len = Utf8Sequence(s + i, n - i, code);
    if (len > 0) {
      out.push_back(code);
      i += static_cast<std::size_t>(len);
    } else if (len < 0) {
      break;  // A character cut off at the end of an entry: drop the partial bytes.
    } else {
      out.push_back(Cp1252(s[i++]));
    }
  }
  return QString::fromUcs4(out.data(), static_cast<qsizetype>(out.size()));
}

QString ToQString(const char* text) {
  return text ? ToQString(QByteArray(text, static_cast<qsizetype>(std::strlen(text)))) : QString();
}

QPixmap PixmapOf(HICON icon, double deviceRatio) {
  if (icon == nullptr) return {};
  QPixmap source(icon->xpm);
  // At a ratio of 1.5 a 32 pixel icon is scaled to 48 device pixels; tagging the result with the
  // same ratio keeps its logical size at 32. An empty size, from an empty source or a zero ratio,
  // returns the source unscaled.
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
  // A 32 pixel icon is offered at 32, 64, 128 and 256 pixels.
  for (qreal factor : {1, 2, 4, 8}) {
    QPixmap pixmap = PixmapOf(icon, factor);
    pixmap.setDevicePixelRatio(1);  // each is a size of its own for the desktop to choose
    result.addPixmap(pixmap);
  }
  return result;
}

void SetWidgetText(QWidget* widget, const QByteArray& raw) {
  if (widget == nullptr) return;
  // The original bytes are kept for every widget, also one that shows no text here, because
  // decoding cannot be undone: WidgetText needs them to return exactly what was set.
  Window::Of(widget)->rawText = raw;
  const QString text = ToQString(raw);
  // StaticText declares no meta-object of its own, so qobject_cast could not tell it from other
  // widgets.
  if (auto* s = dynamic_cast<StaticText*>(widget)) {
    s->SetText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    // Buttons carry the program's own labels, whose '&' marks a mnemonic as usual.
    button->setText(text);
    button->setAccessibleName(QString(text).remove(QLatin1Char('&')));
  } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
    box->setTitle(text);
  } else if (widget->isWindow()) {
    widget->setWindowTitle(text);
  }
}

// Has to read the same property that SetWidgetText writes for each kind of widget, or WidgetText
// would take an unchanged text for an edited one.
static QString CurrentText(QWidget* widget) {
  if (auto* s = dynamic_cast<StaticText*>(widget)) return s->Text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  return widget->isWindow() ? widget->windowTitle() : QString();
}

QByteArray WidgetText(QWidget* widget) {
  if (widget == nullptr) return {};
  const QByteArray& raw = Window::Of(widget)->rawText;
  const QString now = CurrentText(widget);
  // The raw bytes hold only while the widget still shows what they decode to. A lone 0x92 comes
  // back as that byte, not as the three UTF-8 bytes of U+2019; once the user has edited the field,
  // the new text is returned as UTF-8.
  return ToQString(raw) == now ? raw : now.toUtf8();
}

// --- the modal hook ------------------------------------------------------------------------

namespace {
ModalHook g_modalHook = nullptr;
}

void SetModalHook(ModalHook hook) { g_modalHook = hook; }

// Call this before exec(), which blocks: the zero timer fires once the modal event loop runs. With
// modal as the timer's context, a widget destroyed earlier cancels the call, and the hook is
// tested again because it may have been cleared meanwhile.
void ArmModalHook(QWidget* modal, const ModalInfo& info) {
  if (g_modalHook == nullptr) return;
  QPointer<QWidget> guard(modal);
  QTimer::singleShot(0, modal, [guard, info] {
    if (guard && g_modalHook) g_modalHook(guard, info);
  });
}

// --- message boxes --------------------------------------------------------------------------

namespace {
MessageSink& TheMessageSink() {
  static MessageSink sink;
  return sink;
}
}  // namespace

// Hands back the previous sink so that a caller can restore it. Setting an empty sink brings the
// real boxes back.
MessageSink SetMessageSink(MessageSink sink) {
  return std::exchange(TheMessageSink(), std::move(sink));
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  // The sink comes before everything else, so with one installed no widget is created and its
  // result is the answer. Null texts reach it as empty strings.
  if (const MessageSink& sink = TheMessageSink()) {
    return sink(Message{caption ? caption : "", text ? text : "", style});
  }
  const bool yesNo = (style & 0x0F) == MB_YESNO;
  // While the application is ending no box is opened; a question is answered with No.
  if (TApplication* app = GetApplication(); app && app->Ending()) return yesNo ? IDNO : IDOK;

  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The low four bits of style choose the buttons and the next four the icon, so each group is
  // masked before it is compared.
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
  QWidget* parent = WidgetOf(owner);
  QMessageBox box(icon, ToQString(caption), ToQString(text), QMessageBox::NoButton,
                  parent ? parent->window() : nullptr);
  // Without this, text that looks like markup would be detected and rendered as rich text.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  if (yesNo) {
    // The id on each button's handle serves twice: GetDlgItem finds the button by it, and it
    // becomes the return value after the click.
    Window::Of(box.addButton(QMessageBox::Yes))->id = IDYES;
    Window::Of(box.addButton(QMessageBox::No))->id = IDNO;
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
  } else {
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    Window::Of(ok)->id = IDOK;
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
  }
  box.setAccessibleName(ToQString(caption));
  // Read out with the caption when the box opens.
  box.setAccessibleDescription(ToQString(text));

  ModalInfo info;
  info.kind = testing::ModalKind::MessageBox;
  info.owner = owner;
  info.caption = caption ? caption : "";
  info.text = text ? text : "";
  info.style = style;
  ArmModalHook(&box, info);
  box.exec();
  // Closing the box counts as its escape button. The fallback covers a box that ended with no
  // button recorded.
  if (auto* clicked = box.clickedButton()) return Window::Of(clicked)->id;
  return yesNo ? IDNO : IDOK;
}

// --- windows ------------------------------------------------------------------------------

HWND GetActiveWindow() {
  // A program without an application object (the checker) has no windows at all.
  if (QCoreApplication::instance() == nullptr) return nullptr;
  // A modal widget comes first, since it is the one that takes input while it is open.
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
    // The given size includes the frame, but resize() sets the client area. With 8 pixels of frame
    // across, a cx of 300 makes the client 292 wide; a size smaller than the frame ends at 0.
    const QSize extra = w->frameGeometry().size() - w->geometry().size();
    if (!(flags & SWP_NOMOVE)) w->move(x, y);
    if (!(flags & SWP_NOSIZE))
      w->resize(std::max(0, cx - extra.width()), std::max(0, cy - extra.height()));
    if (!(flags & SWP_NOZORDER)) w->raise();
    if (!(flags & SWP_NOACTIVATE) && w->isVisible()) w->activateWindow();
  } else {
    if (!(flags & SWP_NOMOVE)) w->move(x, y);
    if (!(flags & SWP_NOSIZE)) w->resize(cx, cy);
    if (!(flags & SWP_NOZORDER)) w->raise();
  }
  return 1;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr || rect == nullptr) return 0;
  // Top-level windows are measured with their frame in screen coordinates, child widgets in their
  // parent's. Right and bottom are left plus width and top plus height, one past the last pixel,
  // where QRect::right() would be one less.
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
  // Shifts each edge by the present frame margin: with a 30 pixel title bar the top difference is
  // -30, which moves the top up by 30.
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
  // One byte is reserved for the NUL: with size 5, "window" is copied as "wind" and 4 is returned.
  // The cut counts bytes, so it can split a UTF-8 character. A null window yields an empty string.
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
  // Qt keeps the topmost child last, hence the reverse walk. Find is used so that the search
  // leaves no new handles behind.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* child = qobject_cast<QWidget*>(*it);
    Window* handle = child ? Window::Find(child) : nullptr;
    if (handle && handle->id == id && !child->isWindow()) return handle;
  }
  // Controls nested deeper, such as buttons inside a button box, are reached only now, after the
  // direct children. The window() test keeps out controls of other windows that are parented below
  // this one.
  for (QWidget* child : d->findChildren<QWidget*>()) {
    Window* handle = Window::Find(child);
    if (handle && handle->id == id && child->window() == d) return handle;
  }
  return nullptr;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr || rect == nullptr) return 0;
  // The central widget stands for the client area of a main window, leaving out its menu, tool and
  // status bars.
  if (auto* main = qobject_cast<QMainWindow*>(w); main && main->centralWidget()) {
    w = main->centralWidget();
  }
  *rect = {0, 0, w->width(), w->height()};
  return 1;
}

HWND SetFocus(HWND window) {
  // Read before the focus moves, as the caller gets the former holder. A null window leaves the
  // focus where it is.
  HWND previous = GetFocus();
  if (QWidget* w = WidgetOf(window)) w->setFocus(Qt::OtherFocusReason);
  return previous;
}

HWND GetFocus() {
  QWidget* w = QApplication::focusWidget();
  if (w == nullptr) {
    // With no focus widget in the application, for instance while another program is active, the
    // modal window still remembers which of its children last had the focus.
    if (QWidget* top = QApplication::activeModalWidget()) w = top->focusWidget();
  }
  return w ? Window::Of(w) : nullptr;
}

namespace {
WORD g_fixedBaseX = 0;
WORD g_fixedBaseY = 0;
}  // namespace

DWORD GetDialogBaseUnits() {
  // Both values must be nonzero to take effect, so SetDialogBaseUnits(0, 0) returns to measuring
  // the application font.
  if (g_fixedBaseX != 0 && g_fixedBaseY != 0) return MAKELONG(g_fixedBaseX, g_fixedBaseY);
  const QFontMetrics metrics(QApplication::font());
  // Dividing the width of 52 letters by 26 gives twice the average, which is then halved with
  // rounding: 364 pixels give 14, and (14 + 1) / 2 is 7.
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

// Names are compared by case-sensitive strcmp and the first match wins. The result points at the
// table's own entry, not at a copy; a null or unknown name gives null.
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
  // A widget also counts as disabled while one of its parents within the window is.
  return w && w->isEnabled() ? 1 : 0;
}

BOOL IsWindowVisible(HWND window) {
  QWidget* w = WidgetOf(window);
  // Visible here means shown together with its parents; a window covered by others still counts.
  return w && w->isVisible() ? 1 : 0;
}

}  // namespace win
