#include "platform/windows/owl.h"

#include <QtGui/qguiapplication_platform.h>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/files/profile.h"
#include "platform/windows/dialogwidget.h"
#include "platform/windows/language.h"
#include "platform/windows/qtbridge.h"
#include "platform/windows/user.h"
#include "util/uitext.h"

namespace win {

// --- window objects -----------------------------------------------------------------------

TWindowsObject::TWindowsObject(TWindowsObject* parent) : Parent(parent) {}

TWindowsObject::~TWindowsObject() {
  for (TControl* control : controls_) delete control;
}

void TWindowsObject::SetupWindow() { TransferData(TransferDirection::Set); }

bool TWindowsObject::CanClose() {
  for (TControl* control : controls_) {
    if (!control->CanClose()) return false;
  }
  return true;
}

void TWindowsObject::TransferData(TransferDirection direction) {
  if (transferBuffer_ == nullptr) return;
  auto* cursor = static_cast<unsigned char*>(transferBuffer_);
  for (TControl* control : controls_) cursor += control->Transfer(cursor, direction);
}

void TWindowsObject::BindCommand(int id, std::function<void()> handler) {
  handlers_[id] = std::move(handler);
}

void TWindowsObject::Command(int id) {
  if (auto it = handlers_.find(id); it != handlers_.end()) {
    // Copied: a handler may rebind or end the object's window.
    auto handler = it->second;
    handler();
  } else {
    DefCommand(id);
  }
}

namespace {

// Whether a window manager runs on the X display: it names itself on the root window.
bool WindowManagerRuns() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return false;
  xcb_connection_t* connection = x11->connection();
  constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 1, std::strlen(kName), kName), nullptr);
  if (atom == nullptr) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
      nullptr);
  const bool runs = property != nullptr && xcb_get_property_value_length(property) > 0;
  std::free(property);
  std::free(atom);
  return runs;
}

// Runs `command` once the window stands framed by the window manager, so that what it shows
// is placed against the window as the user sees it; at once where no window manager runs.
// The frame is learnt before the move the framing makes to the client area, so a window that
// was placed must also stand with its frame where it was put. One that never gets there is
// waited for five seconds at most (a busy machine may take seconds to frame a window).
void WhenFramed(QPointer<QWidget> widget, std::function<void()> command, int triesLeft) {
  if (widget == nullptr) return;
  const Window* handle = Window::Find(widget);
  const bool placed = handle == nullptr || !handle->framePosition ||
                      widget->frameGeometry().topLeft() == *handle->framePosition;
  const bool framed = widget->frameGeometry() != widget->geometry() && placed;
  if (framed || triesLeft == 0 || !WindowManagerRuns()) {
    command();
    return;
  }
  QTimer::singleShot(20, widget, [widget, command = std::move(command), triesLeft] {
    WhenFramed(widget, command, triesLeft - 1);
  });
}

}  // namespace

void TWindowsObject::PostCommand(int id) {
  QWidget* widget = WidgetOf(HWindow);
  if (widget == nullptr) return;
  // The widget is the call's context: a window destroyed before the loop gets there takes
  // the queued call with it, and the object goes only after its window.
  QMetaObject::invokeMethod(
      widget,
      [this, id, widget] {
        WhenFramed(
            widget, [this, id] { Command(id); }, 250);
      },
      Qt::QueuedConnection);
}

void TWindowsObject::DefCommand(int) {}

TControl::TControl(TWindowsObject* parent, int id) : TWindowsObject(parent), id_(id) {
  if (parent) parent->controls_.push_back(this);
}

TStatic::TStatic(TWindowsObject* parent, int id, unsigned textLength)
    : TControl(parent, id), textLength_(textLength) {}

unsigned TStatic::Transfer(void* buffer, TransferDirection direction) {
  auto* field = static_cast<char*>(buffer);
  if (textLength_ == 0) return 0;
  if (direction == TransferDirection::Set) {
    // The field holds a NUL-terminated text within its L bytes.
    const void* nul = std::memchr(field, '\0', textLength_);
    const std::size_t n =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - field) : textLength_;
    SetWidgetText(WidgetOf(HWindow), QByteArray(field, static_cast<qsizetype>(n)), textLength_);
  } else {
    GetWindowText(HWindow, field, static_cast<int>(textLength_));
  }
  return textLength_;
}

TEdit::TEdit(TWindowsObject* parent, int id, unsigned textLength)
    : TStatic(parent, id, textLength) {}

void TEdit::Attached() {
  if (auto* edit = qobject_cast<QLineEdit*>(WidgetOf(HWindow))) {
    edit->setMaxLength(TextLength() > 0 ? static_cast<int>(TextLength()) - 1 : 0);
  }
}

TRadioButton::TRadioButton(TWindowsObject* parent, int id) : TControl(parent, id) {}

unsigned TRadioButton::Transfer(void* buffer, TransferDirection direction) {
  auto* radio = qobject_cast<QRadioButton*>(WidgetOf(HWindow));
  WORD state = 0;
  if (direction == TransferDirection::Set) {
    std::memcpy(&state, buffer, sizeof state);
    if (radio) radio->setChecked(state == 1);
  } else {
    state = radio && radio->isChecked() ? 1 : 0;
    std::memcpy(buffer, &state, sizeof state);
  }
  return sizeof state;
}

// --- frame windows ------------------------------------------------------------------------

namespace {

class FrameWidget : public QMainWindow {
 public:
  explicit FrameWidget(TWindow* object) : object_(object) {}
  void Detach() { object_ = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    if (object_) object_->CloseWindow();
  }

 private:
  TWindow* object_;
};

std::map<std::string, WNDCLASS>& ClassRegistry() {
  static std::map<std::string, WNDCLASS> registry;
  return registry;
}

QPalette::ColorRole BackgroundRole(int brush) {
  // Window classes name a system colour as its index + 1.
  return brush == COLOR_APPWORKSPACE + 1 ? QPalette::Mid : QPalette::Window;
}

void AddMenuItems(QWidget* menu, std::span<const MenuItemTemplate> items, TWindow* object) {
  for (const MenuItemTemplate& item : items) {
    if (item.text == nullptr) {
      if (auto* m = qobject_cast<QMenu*>(menu)) m->addSeparator();
      continue;
    }
    const QString text = Translated(item.text);
    if (!item.popup.empty()) {
      auto* popup = new QMenu(text, menu);
      AddMenuItems(popup, item.popup, object);
      if (auto* bar = qobject_cast<QMenuBar*>(menu)) bar->addMenu(popup);
      if (auto* m = qobject_cast<QMenu*>(menu)) m->addMenu(popup);
      continue;
    }
    // The item's key answers while its window is active; the menu shows it as the desktop
    // names keys, and a screen reader hears it as the item's key, not as part of its name.
    auto* action = new QAction(text, menu);
    if (item.key != nullptr) {
      action->setShortcut(
          QKeySequence::fromString(QString::fromUtf8(item.key), QKeySequence::PortableText));
      action->setShortcutContext(Qt::WindowShortcut);
    }
    const int command = item.command;
    // The command runs from the message loop once the menu has closed, not inside whatever
    // triggered the item: a screen reader's "Press" is a D-Bus call that would otherwise wait
    // for its answer until the dialog the command opens had closed.
    QObject::connect(action, &QAction::triggered, action, [action, object, command] {
      QMetaObject::invokeMethod(
          action, [object, command] { object->Command(command); }, Qt::QueuedConnection);
    });
    menu->addAction(action);
  }
}

}  // namespace

TWindow::TWindow(TWindowsObject* parent, const char* title) : TWindowsObject(parent) {
  Attr.Title = title ? title : "";
}

TWindow::~TWindow() {
  if (QWidget* w = WidgetOf(HWindow)) {
    static_cast<FrameWidget*>(w)->Detach();
    delete w;
  }
}

const char* TWindow::GetClassName() { return "TWindow"; }

void TWindow::GetWindowClass(WNDCLASS& wndClass) {
  wndClass.style = CS_HREDRAW | CS_VREDRAW;
  wndClass.hbrBackground = COLOR_WINDOW + 1;
  wndClass.lpszClassName = GetClassName();
}

bool TWindow::Create() {
  auto& registry = ClassRegistry();
  auto it = registry.find(GetClassName());
  if (it == registry.end()) {
    WNDCLASS wc;
    GetWindowClass(wc);
    it = registry.emplace(GetClassName(), wc).first;
  }
  const WNDCLASS& wc = it->second;

  auto* frame = new FrameWidget(this);
  Window* handle = Window::Of(frame);
  handle->object = this;
  HWindow = handle;
  SetWidgetText(frame, QByteArray::fromStdString(Attr.Title));
  frame->setObjectName(QString::fromLatin1(wc.lpszClassName ? wc.lpszClassName : ""));
  if (wc.hIcon) frame->setWindowIcon(IconOf(wc.hIcon));
  auto* client = new QWidget(frame);
  client->setAutoFillBackground(true);
  client->setBackgroundRole(BackgroundRole(wc.hbrBackground));
  client->setAccessibleName(Translated(N_("Workspace")));
  frame->setCentralWidget(client);
  if (Attr.Menu) AddMenuItems(frame->menuBar(), Attr.Menu->items, this);
  SetupWindow();
  return true;
}

void TWindow::Show(int showState) {
  QWidget* w = WidgetOf(HWindow);
  if (w == nullptr) return;
  switch (showState) {
    case SW_SHOWMINIMIZED:
      w->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      w->showMaximized();
      break;
    default:
      w->show();
      break;
  }
}

void TWindow::CloseWindow() {
  TApplication* app = GetApplication();
  const bool mayClose = (app && app->MainWindow == this) ? app->CanClose() : CanClose();
  if (mayClose) DestroyWindow();
}

void TWindow::DestroyWindow() {
  QWidget* w = WidgetOf(HWindow);
  if (w == nullptr) return;
  static_cast<FrameWidget*>(w)->Detach();
  HWindow = nullptr;
  w->hide();
  w->deleteLater();
  if (TApplication* app = GetApplication(); app && app->MainWindow == this) {
    app->MainWindowDestroyed();
  }
}

// --- dialogs ------------------------------------------------------------------------------

TDialog::TDialog(TWindowsObject* parent, const char* templateName)
    : TWindowsObject(parent), templateName_(templateName ? templateName : "") {}

TDialog::~TDialog() = default;

int TDialog::RunModal() {
  if (Status != 0) return Status;
  TApplication* app = GetApplication();
  const DialogTemplate* tpl =
      FindDialogTemplate(app ? app->Instance : nullptr, templateName_.c_str());
  if (tpl == nullptr) {
    Status = EM_INVALIDWINDOW;
    return Status;
  }
  QWidget* owner = Parent ? WidgetOf(Parent->HWindow) : nullptr;
  DialogWidget dialog(*tpl, owner, this);
  HWindow = Window::Of(&dialog);
  for (TControl* control : Controls()) {
    control->HWindow = GetDlgItem(HWindow, control->Id());
    if (control->HWindow == nullptr) {
      Status = EM_INVALIDCHILD;
      HWindow = nullptr;
      return Status;
    }
    control->Attached();
  }
  SetupWindow();
  dialog.Describe();
  dialog.SetInitialFocus();

  ModalInfo info;
  info.kind = testing::ModalKind::Dialog;
  info.owner = Parent ? Parent->HWindow : nullptr;
  info.caption = WidgetText(&dialog).toStdString();
  info.templateName = templateName_;
  ArmModalHook(&dialog, info);
  const int result = dialog.exec();
  // The owner takes the keyboard back, as under the classic dialog manager; without a window
  // manager to do it, the keyboard and a screen reader's focus would be nowhere.
  if (owner && owner->isVisible()) owner->window()->activateWindow();

  for (TControl* control : Controls()) control->HWindow = nullptr;
  HWindow = nullptr;
  return result;
}

void TDialog::EndDlg(int result) {
  if (auto* dialog = qobject_cast<QDialog*>(WidgetOf(HWindow))) dialog->done(result);
}

void TDialog::Ok() {
  if (!CanClose()) return;
  TransferData(TransferDirection::Get);
  EndDlg(IDOK);
}

void TDialog::Cancel() { EndDlg(IDCANCEL); }

void TDialog::DefCommand(int id) {
  if (id == IDOK) Ok();
  if (id == IDCANCEL) Cancel();
}

// --- the application ----------------------------------------------------------------------

namespace {
TApplication* g_application = nullptr;

// The end of the program asked for from outside: SIGTERM, SIGHUP, SIGINT. The handler only
// writes the signal's number into a pipe; the message loop reads it and ends the program in
// order, from wherever it stands.
int g_signalPipe[2] = {-1, -1};

extern "C" void OnEndSignal(int signal) {
  const int saved = errno;
  const unsigned char number = static_cast<unsigned char>(signal);
  // A full pipe already holds an end request: one is enough.
  [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &number, 1);
  errno = saved;
}

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Quit asked of Qt itself (the session manager's end of the session reaches the program so):
// the same ordered end as a signal, instead of Qt's own, which would leave a running drill
// without its save.
class QuitFilter : public QObject {
 public:
  QuitFilter(TApplication& application, QObject* parent)
      : QObject(parent), application_(application) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
      application_.EndProgram(0);
      return true;
    }
    return false;
  }

 private:
  TApplication& application_;
};
}  // namespace

void TApplication::WatchForTheEnd() {
  auto* qt = QCoreApplication::instance();
  if (qt == nullptr) return;
  qt->installEventFilter(new QuitFilter(*this, qt));
  if (auto* gui = qobject_cast<QGuiApplication*>(qt)) {
    // The session manager asks for the program's data before it ends the session, and also
    // for a checkpoint that ends nothing: the data is saved, and the program goes on until
    // the session ends it (through Qt's quit).
    QObject::connect(gui, &QGuiApplication::commitDataRequest, gui,
                     [this](QSessionManager&) { CommitData(); });
  }
  if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qt);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] {
    unsigned char number = 0;
    while (::read(g_signalPipe[0], &number, 1) == 1) EndProgram(number);
  });
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kEndSignals) {
    // A signal ignored from the start stays ignored: `nohup recallix` must outlive its
    // terminal.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void TApplication::EndProgram(int signal) {
  if (endSignal_ == 0) endSignal_ = signal;
  if (ending_) return;
  ending_ = true;
  // Every loop ends, the innermost first: an open dialog returns, and each one still to come
  // yields 2 at once (ExecDialog), so a running drill leaves its file as "Exit This Question
  // File" does, saving it, and its command returns to the main loop, which then ends.
  if (running_) QCoreApplication::exit(0);
}

TApplication* GetApplication() { return g_application; }

namespace {

// While a write waits for a file another program has just written to settle (up to half a
// second), the windows keep being painted and the pointer says the program is busy. No input
// reaches them meanwhile, and a close request is dropped: no command may start in the
// middle of a write.
class BusyWait : public QObject {
 public:
  void Report(ProfileWait wait) {
    auto* qt = QCoreApplication::instance();
    if (qobject_cast<QApplication*>(qt) == nullptr) return;
    switch (wait) {
      case ProfileWait::kBegins:
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qt->installEventFilter(this);
        [[fallthrough]];
      case ProfileWait::kGoesOn:
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers);
        break;
      case ProfileWait::kEnds:
        qt->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        break;
    }
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Close; }
};

}  // namespace

TApplication::TApplication(const char* name, HINSTANCE instance)
    : Name(name ? name : ""), Instance(instance) {
  g_application = this;
  static BusyWait busy;
  SetProfileWaitHook([](ProfileWait wait) { busy.Report(wait); });
}

TApplication::~TApplication() {
  delete MainWindow;
  if (g_application == this) {
    g_application = nullptr;
    SetProfileWaitHook({});
  }
}

void TApplication::InitInstance(int showState) {
  InitMainWindow();
  if (MainWindow == nullptr || !MainWindow->Create()) {
    Status = EM_INVALIDMAINWINDOW;
    return;
  }
  MainWindow->Show(showState);
}

int TApplication::Run(int showState) {
  // Every copy of the program is a first instance: copies do not look for each other.
  InitApplication();
  InitInstance(showState);
  if (Status != 0) {
    Error(Status);
    exitCode_ = 1;
  } else if (!ending_) {
    running_ = true;
    const int code = QApplication::exec();
    running_ = false;
    if (!ending_) exitCode_ = code;
  }
  delete MainWindow;
  MainWindow = nullptr;
  return exitCode_;
}

void TApplication::LeaveWithoutTheDisplay() {
  TApplication* application = g_application;
  if (application == nullptr || !application->running_) return;
  application->ending_ = true;
  SetProfileWaitHook({});
  application->CommitData();
  std::fflush(nullptr);
  std::_Exit(1);
}

namespace {

QtMessageHandler g_qtMessages = nullptr;

// Qt says "The X11 connection broke" when the X server goes away and then calls exit() from
// inside the message loop, whose static destructors tear the windows down on a connection that
// is gone (Qt's accessibility update on the way crashes). Said before that exit, and so before
// any destruction: the program leaves as at the end of a session instead, what a drill has not
// saved saved without a word and without the windows (a write that waits for the file to
// settle must not draw them), and nothing torn down.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (g_qtMessages != nullptr) g_qtMessages(type, context, text);
  if (type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke"))) {
    TApplication::LeaveWithoutTheDisplay();
  }
}

}  // namespace

void TApplication::MainWindowDestroyed() {
  if (running_) QCoreApplication::exit(0);
}

bool TApplication::CanClose() { return MainWindow == nullptr || MainWindow->CanClose(); }

int TApplication::ExecDialog(TDialog* dialog) {
  if (dialog == nullptr) return IDCANCEL;
  int result = ending_ ? IDCANCEL : dialog->RunModal();
  if (result < 0) {
    Error(result);
    result = IDCANCEL;
  }
  delete dialog;
  return result;
}

void TApplication::Error(int code) {
  // Composed with its number, so translated here; the box translates its caption.
  const QByteArray text = Translated(N_("Error code = %1. Continue?")).arg(code).toUtf8();
  HWND owner = MainWindow ? MainWindow->HWindow : nullptr;
  if (MessageBox(owner, text.constData(), N_("Application Error"), MB_ICONSTOP | MB_YESNO) ==
      IDNO) {
    ending_ = true;
    exitCode_ = 1;
    if (running_) QCoreApplication::exit(1);
  }
}

int WinMain(int argc, char** argv, TApplication& application, int showState) {
  // The program takes no options, Qt's own included ("-reverse", "-platform", "-style"): Qt
  // sees only the program's name, and the environment (QT_QPA_PLATFORM and the like) is the
  // one way to set Qt up.
  (void)argc;
  int qtArgc = 1;
  QApplication qt(qtArgc, argv);
  g_qtMessages = qInstallMessageHandler(OnQtMessage);
  QApplication::setApplicationName(QString::fromStdString(application.Name));
  // The desktop entry the windows belong to (the Wayland app id): the compositor and the
  // task bar take the program's name and icon from it.
  QGuiApplication::setDesktopFileName(QLatin1String(kDesktopEntryName));
  UseLocaleLanguage();
  application.WatchForTheEnd();
  const int code = application.Run(showState);
  if (const int signal = application.EndSignal(); signal != 0) {
    // Ended in order; the parent still learns that the signal ended the program.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
  return code;
}

}  // namespace win
