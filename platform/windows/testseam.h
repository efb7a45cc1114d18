// The test seam: lets a test stand in for the user at every modal moment.
//
// While a Seam is alive, every modal that comes up (message box, dialog, file dialog) is
// handed to the next queued action once its own event loop runs. The action looks at what
// the user would see and acts on the real widgets: clicks, typing, keys. Nested modals reach
// the next action in the queue, to any depth. A modal for which nothing is queued, or which
// an action leaves open, is recorded as a failure and cancelled, so a test fails instead of
// hanging.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/windef.h"

namespace win::testing {

enum class ModalKind { MessageBox, Dialog, FileDialog };

struct MessageRecord {
  HWND owner = nullptr;
  std::string caption;
  std::string text;
  UINT style = 0;
  friend bool operator==(const MessageRecord& a, const MessageRecord& b) {
    return a.caption == b.caption && a.text == b.text && a.style == b.style;
  }
};

/// What a window asks of the window manager: whether it can be resized, and its frame's boxes.
struct WindowHints {
  bool fixedSize = false;
  bool closeBox = false;
  bool maximizeBox = false;
  bool minimizeBox = false;
};

/// One modal as the user sees it. Valid only inside the action it is handed to.
class Modal {
 public:
  virtual ~Modal() = default;
  virtual ModalKind Kind() const = 0;
  virtual HWND Handle() const = 0;
  virtual HWND Owner() const = 0;
  virtual std::string Caption() const = 0;
  /// Message boxes: the message text and the style given.
  virtual std::string Text() const = 0;
  virtual UINT Style() const = 0;
  /// Dialogs: the template name (empty for others).
  virtual std::string TemplateName() const = 0;
  /// Text of a control by id (button label, static text, edit content).
  virtual std::string ControlText(int id) const = 0;
  /// The text a control shows on screen, as UTF-8 (after decoding the program's bytes).
  virtual std::string DisplayedText(int id) const = 0;
  /// What assistive technology hears for each control, in the order the controls were made.
  virtual std::vector<std::string> AccessibleNames() const = 0;
  /// Outer frame in screen coordinates.
  virtual RECT WindowRect() const = 0;
  /// A control's rectangle in the dialog's client coordinates.
  virtual RECT ControlRect(int id) const = 0;
  virtual bool IsChecked(int id) const = 0;
  /// Id of the control holding the keyboard focus, or 0.
  virtual int FocusedId() const = 0;
  /// Whether the style draws the focus on that control now (its focus frame or underline).
  virtual bool FocusShown() const = 0;
  /// Id of the push button drawn as the default one (the one Enter presses), or 0.
  virtual int DefaultButtonId() const = 0;
  virtual WindowHints Hints() const = 0;
  /// Every text on the modal that is not shown whole: cut by its control (a text taller than
  /// its static control counts as whole when it scrolls there), or by the window; for a
  /// message box also a caption the window is too narrow for (its bold width and three font
  /// heights for the window manager's icon and buttons). One description each; empty when
  /// every text shows whole.
  virtual std::vector<std::string> CutTexts() const = 0;
  /// Whether static control `id` holds more text than it shows, to be scrolled to, and how
  /// many pixels down it has been scrolled.
  virtual bool Scrolls(int id) const = 0;
  virtual int ScrollPosition(int id) const = 0;

  /// Clicks a control with the mouse (buttons, radio buttons).
  virtual void Click(int id) = 0;
  /// Focuses an edit, selects its content and types `text` key by key, as a user would.
  virtual void Type(int id, const std::string& text) = 0;
  virtual void PressEnter() = 0;
  virtual void PressEscape() = 0;
  virtual void PressTab(bool shift = false) = 0;
  /// Alt and `letter` at once, as a user reaches a button by its access key.
  virtual void PressAccessKey(char letter) = 0;
  /// A button's label as handed to the toolkit, with '&' before its access key.
  virtual std::string MarkedLabel(int id) const = 0;
  /// Arrow keys inside a radio group.
  virtual void PressArrow(bool down) = 0;
  /// Page Down or Page Up.
  virtual void PressPage(bool down) = 0;
  /// A close request from the window manager.
  virtual void RequestClose() = 0;
  /// File dialogs: types `path` as the file name and presses Enter.
  virtual void ChooseFile(const std::string& path) = 0;
  /// File dialogs: the directory shown and the names listed.
  virtual std::string Directory() const = 0;
  virtual std::vector<std::string> ListedNames() const = 0;
  /// Whether the modal is still open (an action may check after acting).
  virtual bool IsOpen() const = 0;
};

using ModalAction = std::function<void(Modal&)>;

class Seam {
 public:
  Seam();
  ~Seam();
  Seam(const Seam&) = delete;
  Seam& operator=(const Seam&) = delete;

  /// Queues the action for the next modal to come up.
  void Expect(ModalAction action);
  /// Convenience: the next modal is a message box; it is recorded and dismissed with OK.
  void ExpectMessage();
  /// Every message box shown so far, in order.
  const std::vector<MessageRecord>& Messages() const { return messages_; }
  /// What went wrong: unexpected modals, modals left open by their action.
  const std::vector<std::string>& Failures() const { return failures_; }
  /// Actions queued but never used.
  std::size_t Pending() const { return actions_.size() - next_; }
  void Clear();

  // Internal: called by the platform for each modal.
  void Handle(Modal& modal);

 private:
  std::vector<ModalAction> actions_;
  std::size_t next_ = 0;
  std::vector<MessageRecord> messages_;
  std::vector<std::string> failures_;
};

/// How a main window stood at the moment it was first shown on the screen.
struct ShownWindow {
  std::string caption;
  RECT frame;  ///< the outer frame, as GetWindowRect gives it
};

/// Watches, while it lives, every main window (not dialogs or message boxes) as it is first
/// shown, so that a test can tell what the user saw come up.
class ShowWatch {
 public:
  ShowWatch();
  ~ShowWatch();
  ShowWatch(const ShowWatch&) = delete;
  ShowWatch& operator=(const ShowWatch&) = delete;

  const std::vector<ShownWindow>& Shown() const;

 private:
  struct Filter;
  std::unique_ptr<Filter> filter_;
};

/// Makes the QApplication for a test binary, on the offscreen platform.
void InitTestApplication(int& argc, char** argv);
/// Makes the QApplication on the platform the environment names (QT_QPA_PLATFORM, DISPLAY),
/// with the desktop's own style and fonts: for pictures of the program as users see it.
void InitScreenApplication(int& argc, char** argv);

/// Every text of the top-level `window` not shown whole, as Modal::CutTexts tells it, and
/// every control of its client area that covers its menu bar; empty when all is well.
std::vector<std::string> CutTexts(HWND window);

/// One item of a window's menu bar as the user sees it.
struct MenuEntry {
  std::string popup;  ///< Text of the popup that holds the item ("&File").
  std::string text;   ///< The item's text, shortcut label included; empty for a separator.
  bool separator = false;
  bool enabled = false;
  bool checked = false;
  std::string shortcut;  ///< The key bound to the item ("F1"), empty when none.
};

/// The items of the window's menu bar, popup by popup, in order.
std::vector<MenuEntry> MenuEntries(HWND window);
/// Chooses an enabled item of the window's menu bar, as a click on it would. Returns false
/// when the window has no such item.
bool ChooseMenuItem(HWND window, const std::string& popup, const std::string& item);
/// Activates the top-level window and presses and releases `virtualKey` on its focused
/// control (or on the window itself), through the route a real key takes, shortcuts included;
/// `control`: with the Control key held.
void PressKey(HWND window, UINT virtualKey, bool control = false);

/// Drops `paths` on `window` as a file manager drops them: a drag that enters, then the drop,
/// each path a local file's URL. Returns whether the window took the drop.
bool DropPaths(HWND window, const std::vector<std::string>& paths);
/// A close request from the window manager to a top-level window.
void RequestClose(HWND window);
/// Lays the windows out right to left, as a language written so would, or back.
void UseRightToLeftLayout(bool rightToLeft);

/// Runs `action` from the event loop as soon as one runs: the way a test acts inside the
/// application's message loop.
void RunInLoop(std::function<void()> action);
/// Whether the pointer shows, over every window of the program, that it is busy.
bool ShowsBusyPointer();
/// Handles the events already waiting, such as a key just pressed.
void ProcessPendingEvents();
/// Ends the running event loop with `code` once `seconds` have passed, so that a loop nothing
/// ends fails the test instead of hanging it; destroying the guard calls that off.
class LoopGuard {
 public:
  LoopGuard(int seconds, int code);
  ~LoopGuard();
  LoopGuard(const LoopGuard&) = delete;
  LoopGuard& operator=(const LoopGuard&) = delete;

 private:
  struct Timer;
  std::unique_ptr<Timer> timer_;
};

/// Renders the window as it stands to a PNG file: a control as it is, a top-level window with
/// its menu and a plain caption bar carrying its title. Returns false when the file cannot be
/// written.
bool SaveWindowImage(HWND window, const std::string& path);
/// A fixed style, palette and font, so that pictures of windows come out the same everywhere.
void UseStableAppearance();

/// A desktop colour scheme: the window background and the text drawn on it, as 0xRRGGBB.
struct ColourScheme {
  DWORD window;
  DWORD text;
};
/// Makes `scheme` the desktop palette, as a user's theme would.
void UseColourScheme(const ColourScheme& scheme);
/// Back to the palette of the style in use.
void ResetColourScheme();
/// How many pixels of the window's own rendering have exactly the colour `rgb`.
int CountPixels(HWND window, DWORD rgb);

/// A picture in device pixels, each as 0xRRGGBB, row by row.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};
/// The window's own rendering as its screen shows it, in device pixels.
Image WindowImage(HWND window);
/// The picture that the window's icon gives the desktop for `size` x `size` device pixels.
Image WindowIconImage(HWND window, int size);

}  // namespace win::testing
