// Internal to platform/: how handles map to Qt widgets, how program text becomes Qt text,
// and the hook through which the test seam sees every modal.
#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/testseam.h"
#include "platform/windows/windef.h"

namespace win {

class TWindowsObject;

/// The handle behind HWND: attached to its widget as a child object, so it lives exactly as
/// long as the widget.
class Window : public QObject {
 public:
  static Window* Of(QWidget* widget);    ///< Attaches one on first use; null for null.
  static Window* Find(QWidget* widget);  ///< The one attached already, or null.
  QWidget* Widget() const { return qobject_cast<QWidget*>(parent()); }

  int id = 0;                        ///< Control id; 0 for top-level windows.
  int order = 0;                     ///< Place of a control in its template.
  TWindowsObject* object = nullptr;  ///< The window object that owns this window, if any.
  QByteArray rawText;                ///< Text as the program set it, byte for byte.
  QString shownText;                 ///< rawText as shown: translated when from a template.
  std::size_t textCapacity = 0;      ///< The buffer rawText came from, 0 when none.
  QChar accessKey;                   ///< A button's Alt+letter (lower case), null when none.
  /// Where SetWindowPos last put a top-level window's frame corner, if it did.
  std::optional<QPoint> framePosition;

 private:
  explicit Window(QWidget* widget) : QObject(widget) {}
};

QWidget* WidgetOf(HWND window);

/// Program text (bytes) to Qt text: valid UTF-8 sequences as UTF-8, any other byte as
/// Windows-1252. A text that fills a buffer of `capacity` bytes (capacity - 1 characters) may
/// have been cut there, so an incomplete sequence at its very end is dropped; in any other text
/// (and with capacity 0) those bytes are Windows-1252 like every other invalid byte.
QString ToQString(const char* text);
QString ToQString(const QByteArray& text, std::size_t capacity = 0);
/// A text of the program (a template's label, a menu item, a message) as the user reads it:
/// its translation in the language in use (see platform/language.h), or ToQString(text).
QString Translated(const char* text);

/// Information a modal shows, for the test seam.
struct ModalInfo {
  testing::ModalKind kind = testing::ModalKind::Dialog;
  HWND owner = nullptr;
  std::string caption;
  std::string text;
  UINT style = 0;
  std::string templateName;
};

/// Called by every modal once its event loop runs. Installed by the test seam.
using ModalHook = void (*)(QWidget* modal, const ModalInfo& info);
void SetModalHook(ModalHook hook);
/// Schedules the hook (if any) for `modal`, to run inside its event loop.
void ArmModalHook(QWidget* modal, const ModalInfo& info);

/// The column of a main window's client area that its texts and lists stand in, made on first
/// use (a margin of half a line, no gap between its parts, a stretch last); null for a window
/// without a client area.
QVBoxLayout* ClientColumn(HWND window);

/// A file dialog lists every folder whose listing has been read, as a QStringList in this
/// dynamic property: the listing fills in from a thread of its own.
constexpr char kLoadedDirectoriesProperty[] = "loadedDirectories";

}  // namespace win

class QIcon;
class QPixmap;
namespace win {
/// The picture of an icon resource for a screen of `deviceRatio` device pixels per pixel,
/// each pixel a block of device pixels; a null pixmap for null.
QPixmap PixmapOf(HICON icon, double deviceRatio = 1);
/// An icon resource at 1, 2, 4 and 8 times its size, for the desktop to take the one it needs.
QIcon IconOf(HICON icon);
/// The window a modal owned by `owner` stands over: the owner's top-level window when it is
/// shown, else the topmost modal, else the application's main window when shown; or null.
QWidget* OwnerWindow(QWidget* owner);
/// Room beside a caption for the window manager's icon and buttons, in font heights.
constexpr int kCaptionBarRoom = 6;
/// Sets the text of any control or the caption of a top-level window, as plain text. `capacity`
/// is the size of the buffer the text comes from, when the caller knows it (see ToQString).
void SetWidgetText(QWidget* widget, const QByteArray& raw, std::size_t capacity = 0);
/// Sets a text of the program's own (a template's caption or label), shown translated; the
/// program reads it back as it wrote it.
void SetProgramText(QWidget* widget, const char* text);
/// The text a control or caption shows, translated or as the user changed it.
QString ShownText(QWidget* widget);
/// The text of a control or caption, byte for byte as the program set it unless the user
/// changed it (then UTF-8). A button's access key marker is not part of it.
QByteArray WidgetText(QWidget* widget);
/// Gives each of `buttons` (the push buttons, radio buttons and check boxes of one window)
/// an Alt+letter access key of its own, underlined in its label; the words stay as they are.
/// Labels of fewer words choose first (ties in the order given), each the first letter of a
/// word of its label that is not taken yet, word by word, else any other letter or digit of
/// the label not taken; a label without a free one gets none. A label that marks its own key with
/// '&' keeps it, and its letter is taken first. The marker is added to the label shown, never to
/// the text kept, so a label set later (or in another language) gets its key from its own words.
void GiveAccessKeys(const std::vector<QAbstractButton*>& buttons);
}  // namespace win
