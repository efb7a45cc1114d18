// The class library: application, window and dialog objects with control objects bound by id,
// command handlers bound by id, data transfer, and the modal-dialog service.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/resource.h"
#include "platform/windows/windef.h"

namespace win {

class TControl;

/// Status codes of window objects and the application (all negative).
constexpr int EM_INVALIDWINDOW = -1;  ///< A window or dialog could not be made.
constexpr int EM_OUTOFMEMORY = -2;
constexpr int EM_INVALIDCHILD = -3;  ///< A control object has no control of its id.
constexpr int EM_INVALIDMAINWINDOW = -5;

enum class TransferDirection { Get, Set };

/// What every window object has: a window handle once it exists, a status, a parent, control
/// objects in the order they were added, a transfer buffer, and command handlers by id.
class TWindowsObject {
 public:
  explicit TWindowsObject(TWindowsObject* parent);
  virtual ~TWindowsObject();
  TWindowsObject(const TWindowsObject&) = delete;
  TWindowsObject& operator=(const TWindowsObject&) = delete;

  HWND HWindow = nullptr;
  int Status = 0;
  TWindowsObject* Parent;

  /// Runs once the window and its controls exist. The base transfers the buffer into the
  /// controls.
  virtual void SetupWindow();
  /// The may-close query: asks every control object; the base answers yes.
  virtual bool CanClose();
  /// Moves data between the transfer buffer and the control objects, in the order they were
  /// added: a radio button one 16-bit word, a text control of length L a field of L bytes.
  virtual void TransferData(TransferDirection direction);
  void SetTransferBuffer(void* buffer) { transferBuffer_ = buffer; }
  void* TransferBuffer() const { return transferBuffer_; }

  /// Binds command or control `id` to `handler`; a bound handler replaces the default.
  void BindCommand(int id, std::function<void()> handler);
  /// Dispatches a command: the bound handler, else DefCommand.
  void Command(int id);
  /// Queues command `id` for this object's window, as a posted WM_COMMAND: the message loop
  /// dispatches it once it runs and nothing comes before it, and once the window manager (if
  /// one runs) has framed the window, for at most five seconds. Dropped when the window is gone
  /// by then, or does not exist yet.
  void PostCommand(int id);

  const std::vector<TControl*>& Controls() const { return controls_; }

 protected:
  virtual void DefCommand(int id);

 private:
  friend class TControl;
  void* transferBuffer_ = nullptr;
  std::map<int, std::function<void()>> handlers_;
  std::vector<TControl*> controls_;  // owned: released with this object
};

/// A control object, bound to the dialog template's control of the same id when the dialog
/// window is made. Owned by its parent dialog.
class TControl : public TWindowsObject {
 public:
  TControl(TWindowsObject* parent, int id);
  int Id() const { return id_; }
  /// Copies this control's part of the buffer to or from the control; returns its size.
  virtual unsigned Transfer(void* buffer, TransferDirection direction) = 0;
  /// Runs once the control object has been bound to its control.
  virtual void Attached() {}

 private:
  int id_;
};

/// Static text control of text length L: transfers L bytes, writes back at most L - 1
/// characters and a NUL.
class TStatic : public TControl {
 public:
  TStatic(TWindowsObject* parent, int id, unsigned textLength);
  unsigned Transfer(void* buffer, TransferDirection direction) override;
  unsigned TextLength() const { return textLength_; }

 private:
  unsigned textLength_;
};

/// Edit control of text length L: accepts at most L - 1 typed characters.
class TEdit : public TStatic {
 public:
  TEdit(TWindowsObject* parent, int id, unsigned textLength);
  void Attached() override;
};

/// Radio button: transfers one 16-bit word, 1 when selected.
class TRadioButton : public TControl {
 public:
  TRadioButton(TWindowsObject* parent, int id);
  unsigned Transfer(void* buffer, TransferDirection direction) override;
};

/// Window-class attributes a window object asks for when its class is registered.
struct WNDCLASS {
  UINT style = 0;
  HICON hIcon = nullptr;
  int hCursor = 0;        ///< 0: the arrow cursor.
  int hbrBackground = 0;  ///< System colour index + 1, as window classes give it.
  const char* lpszClassName = nullptr;
};
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_APPWORKSPACE = 12;

/// A top-level frame window with a menu.
class TWindow : public TWindowsObject {
 public:
  TWindow(TWindowsObject* parent, const char* title);
  ~TWindow() override;

  struct Attributes {
    std::string Title;
    DWORD Style = WS_OVERLAPPEDWINDOW;
    HMENU Menu = nullptr;
  } Attr;

  virtual const char* GetClassName();
  virtual void GetWindowClass(WNDCLASS& wndClass);

  /// Makes the window (registering its class on first use) and runs SetupWindow.
  /// Returns false, with Status EM_INVALIDWINDOW, when it cannot be made.
  bool Create();
  void Show(int showState);
  /// The close request (system menu, Alt+F4, the window manager): the may-close query,
  /// then the destruction.
  void CloseWindow();
  /// Destroys the window at once; for the application's main window this ends the message
  /// loop.
  void DestroyWindow();
};

/// A dialog made from a template. Command 1 checks CanClose, transfers back and ends with 1;
/// command 2 ends with 2 and reads nothing back.
class TDialog : public TWindowsObject {
 public:
  TDialog(TWindowsObject* parent, const char* templateName);
  ~TDialog() override;

  /// The modal run: makes the window from the template, sets it up and runs it until it
  /// ends. Returns its result, or a negative status when it cannot be made.
  virtual int RunModal();
  /// Ends the modal run with `result`.
  void EndDlg(int result);
  void Ok();
  void Cancel();
  const std::string& TemplateName() const { return templateName_; }

 protected:
  void DefCommand(int id) override;

 private:
  std::string templateName_;
};

/// The application object: initialisation steps, message loop, modal-dialog service and
/// the error box. One per program.
class TApplication {
 public:
  TApplication(const char* name, HINSTANCE instance);
  virtual ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  /// Runs the initialisation steps, then the message loop; returns the exit code: 0 after the
  /// main window is gone, 1 when the program ended through the error box's No.
  /// A QApplication must exist (see WinMain).
  int Run(int showState = SW_SHOWNORMAL);

  /// The modal-dialog service: runs `dialog` with its owner disabled, returns the result and
  /// releases the object. A dialog that cannot be run is reported in the error box and
  /// yields 2.
  int ExecDialog(TDialog* dialog);

  /// The error box "Error code = %d. Continue?"; No ends the program.
  void Error(int code);

  bool CanClose();
  /// True once the program is ending (after the error box's No, or asked from outside):
  /// dialogs yield 2 at once and message boxes are not shown.
  bool Ending() const { return ending_; }

  /// Ends the program from wherever it stands, as asked by a signal (`signal`) or by Qt's
  /// quit, which the session manager's end of the session comes as (0): every running modal loop
  /// ends, innermost first, each dialog still to come yields 2 at once, and once the command that
  /// ran returns, the message loop ends and Run returns 0. A drill thereby leaves its file as "Exit
  /// This Question File" does.
  void EndProgram(int signal);
  /// The signal that ended the program, or 0.
  int EndSignal() const { return endSignal_; }
  /// Makes SIGTERM, SIGHUP and SIGINT (those not ignored at start) and Qt's quit end the
  /// program through EndProgram, from the message loop (the signal handler only notes the
  /// signal), and the session manager's request for the program's data call CommitData.
  /// A QApplication must exist.
  void WatchForTheEnd();

  /// The display has gone while the message loop runs: saves what CommitData saves and ends
  /// the process at once with status 1, destroying nothing (no window can be touched now).
  static void LeaveWithoutTheDisplay();

  /// The session manager asks for the program's data, before the end of the session or for a
  /// checkpoint: whatever is not yet saved is saved now, without a word (nothing may wait for
  /// the user then). The base saves nothing.
  virtual void CommitData() {}

  const std::string Name;
  HINSTANCE Instance;
  int Status = 0;
  TWindow* MainWindow = nullptr;

 protected:
  virtual void InitApplication() {}
  virtual void InitInstance(int showState);
  /// Must set MainWindow.
  virtual void InitMainWindow() = 0;

 private:
  friend class TWindow;
  void MainWindowDestroyed();

  bool ending_ = false;
  bool running_ = false;
  int exitCode_ = 0;
  int endSignal_ = 0;
};

/// The application object in force (set by its constructor), or null.
TApplication* GetApplication();

/// Program entry: makes the QApplication and runs `application`. Every argument after the
/// program's name is ignored; Qt is not handed any. A program ended by a signal ends, once in
/// order, by that signal again, so that its parent sees what ended it.
int WinMain(int argc, char** argv, TApplication& application, int showState = SW_SHOWNORMAL);

}  // namespace win
