/*
 * Drives windows in tests as a user would and reads back what they show. While a Seam lives,
 * SeamHook wraps a modal it is given in a QtModal and passes it to Seam::Handle, which records
 * message boxes and runs the next queued action on it. A modal still open after that counts as a
 * failure and is then cancelled. The free functions below do the same kind of work on ordinary
 * windows by handle: menus, keys, drops, images and cut texts. One of the two Init functions has
 * to create the application first, since nearly all the rest needs Qt running.
 */
#include "platform/windows/testseam.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDropEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/windows/language.h"
#include "platform/windows/qtbridge.h"
#include "platform/windows/statictext.h"
#include "platform/windows/user.h"

namespace win::testing {

namespace {

// The seam that SeamHook hands modals to, not owned. While it is null, SeamHook leaves a modal
// untouched.
Seam* g_seam = nullptr;

// Lives on SeamHook's stack for one modal, so an action must not keep a reference to it. Apart
// from IsOpen and Cancel, the methods use the widget without testing it, so an action that has
// closed and destroyed the modal must not call them afterwards.
class QtModal final : public Modal {
 public:
  QtModal(QWidget* widget, const ModalInfo& info) : widget_(widget), info_(info) {}

  ModalKind Kind() const override { return info_.kind; }
  HWND Handle() const override { return Window::Of(widget_); }
  HWND Owner() const override { return info_.owner; }
  std::string Caption() const override { return widget_->windowTitle().toStdString(); }
  std::string Text() const override { return info_.text; }
  UINT Style() const override { return info_.style; }
  std::string TemplateName() const override { return info_.templateName; }

  std::string ControlText(int id) const override { return WidgetText(Control(id)).toStdString(); }
  std::string DisplayedText(int id) const override {
    QWidget* control = Control(id);
    return control ? ShownText(control).toStdString() : std::string();
  }
  // Lists names by the order stored in the window handles, not by Qt's child order: orders 2
  // "Cancel" and 1 "OK" give "OK", "Cancel". Children without a handle or with id 0 are left out,
  // while a control with no accessible interface keeps its place with an empty name.
  std::vector<std::string> AccessibleNames() const override {
    std::vector<std::pair<int, std::string>> controls;
    for (QWidget* child : widget_->findChildren<QWidget*>()) {
      Window* handle = Window::Find(child);
      if (handle == nullptr || handle->id == 0) continue;
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(child);
      controls.emplace_back(handle->order, accessible
                                               ? accessible->text(QAccessible::Name).toStdString()
                                               : std::string());
    }
    // Pairs compare by order first, so only controls with an equal order fall back to their names.
    std::sort(controls.begin(), controls.end());
    std::vector<std::string> names;
    names.reserve(controls.size());
    for (auto& [order, name] : controls) names.push_back(name);
    return names;
  }
  RECT WindowRect() const override {
    RECT r;
    GetWindowRect(Handle(), &r);
    return r;
  }
  RECT ControlRect(int id) const override {
    RECT r;
    GetWindowRect(GetDlgItem(Handle(), id), &r);
    return r;
  }
  bool IsChecked(int id) const override {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button && button->isChecked();
  }
  int FocusedId() const override {
    // The window's own focus child: activation may not have reached an offscreen window yet.
    QWidget* focus = widget_->focusWidget();
    if (focus == nullptr) return 0;
    return Window::Of(focus)->id;
  }

  // Visibility is asked relative to the window, so a button counts even while the window itself is
  // not on screen, and a default button on a hidden part does not. Returns 0 when there is none.
  int DefaultButtonId() const override {
    for (QPushButton* button : widget_->findChildren<QPushButton*>()) {
      if (button->isDefault() && button->isVisibleTo(widget_)) return Window::Of(button)->id;
    }
    return 0;
  }
  WindowHints Hints() const override {
    const Qt::WindowFlags flags = widget_->windowFlags();
    // Equal minimum and maximum sizes mean the user cannot resize the window; that is the first of
    // the four hints.
    return {widget_->minimumSize() == widget_->maximumSize(),
            flags.testFlag(Qt::WindowCloseButtonHint), flags.testFlag(Qt::WindowMaximizeButtonHint),
            flags.testFlag(Qt::WindowMinimizeButtonHint)};
  }
  // Defined further down, as it needs CutTextsOf.
  std::vector<std::string> CutTexts() const override;
  // A missing control or one that is not a StaticText answers false, since the cast then gives
  // null.
  bool Scrolls(int id) const override {
    auto* text = dynamic_cast<StaticText*>(Control(id));
    return text && text->Scrolls();
  }
  int ScrollPosition(int id) const override {
    auto* text = dynamic_cast<StaticText*>(Control(id));
    return text ? text->ScrollPosition() : 0;
  }

  void Click(int id) override {
    if (QWidget* control = Control(id)) {
      // A radio button reacts to its indicator and label, which sit at its left end.
      QPoint at = control->rect().center();
      // A wide radio button of 200 pixels is clicked at x = 8, one of 10 pixels at x = 5, so the
      // point stays inside narrow ones too. The height stays at the middle.
      if (qobject_cast<QRadioButton*>(control)) at.setX(std::min(8, control->width() / 2));
      QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, at);
    }
  }
  // Typing replaces the content of a line edit but not that of other controls. The explicit
  // selectAll covers an edit that already has the focus, where setFocus changes nothing.
  void Type(int id, const std::string& text) override {
    QWidget* control = Control(id);
    if (control == nullptr) return;
    control->setFocus(Qt::TabFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
    QTest::keyClicks(control, QString::fromStdString(text));
  }
  void PressEnter() override { Key(Qt::Key_Return); }
  void PressEscape() override { Key(Qt::Key_Escape); }
  void PressTab(bool shift) override {
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the shift modifier still set.
    Key(shift ? Qt::Key_Backtab : Qt::Key_Tab, shift ? Qt::ShiftModifier : Qt::NoModifier);
  }
  void PressAccessKey(char letter) override {
    // ASCII whatever the locale: Turkish's toupper keeps an i (its capital is the dotted İ).
    const char upper =
        letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    // Access keys answer only in the active window.
    widget_->activateWindow();
    // activateWindow only asks the window system; this sets Qt's own active window without waiting
    // for the answer.
    QApplication::setActiveWindow(widget_);
    // Through the window, as the window system delivers a key: shortcuts are matched there.
    if (QWindow* window = widget_->windowHandle()) {
      // The cast holds because Qt's codes for A to Z are the ASCII capitals: 'd' becomes 'D',
      // 0x44, which is Key_D. A small letter passed unchanged would name no such key.
      QTest::keyClick(window, static_cast<Qt::Key>(upper), Qt::AltModifier);
    }
  }
  bool FocusShown() const override {
    // The window's own focus child, as FocusedId; the styles draw its focus once the window
    // says the focus may be shown (activation may not have reached an offscreen window).
    QWidget* focus = widget_->focusWidget();
    if (focus == nullptr) return false;
    QStyleOption option;
    // initFrom sets the tested bit from an attribute of the top-level window, which Qt turns on
    // once the keyboard moves the focus.
    option.initFrom(focus);
    return (option.state & QStyle::State_KeyboardFocusChange) != 0;
  }
  // The text keeps the ampersand that marks the access key, so a test can see which letter is
  // marked.
  std::string MarkedLabel(int id) const override {
    auto* button = qobject_cast<QAbstractButton*>(Control(id));
    return button ? button->text().toStdString() : std::string();
  }
  void PressArrow(bool down) override { Key(down ? Qt::Key_Down : Qt::Key_Up); }
  void PressPage(bool down) override { Key(down ? Qt::Key_PageDown : Qt::Key_PageUp); }
  // Goes through the close event, so the window may refuse and stay open.
  void RequestClose() override { widget_->close(); }

  // Finds the field by the object name Qt's own file dialog gives it. A modal without such a field
  // is left alone, and the seam then reports it as left open unless the action closes it
  // otherwise.
  void ChooseFile(const std::string& path) override {
    auto* edit = widget_->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit == nullptr) return;
    // The user types into the focused field of the active window; the dialog follows the
    // field only while it has the focus.
    widget_->activateWindow();
    QApplication::setActiveWindow(widget_);
    edit->setFocus(Qt::OtherFocusReason);
    edit->setText(QString::fromStdString(path));
    QTest::keyClick(edit, Qt::Key_Return);
  }
  std::string Directory() const override {
    auto* dialog = qobject_cast<QFileDialog*>(widget_);
    return dialog ? dialog->directory().absolutePath().toStdString() : std::string();
  }
  // Reads the rows the dialog's list shows, in view order. Anything that is not a Qt file dialog
  // with a list view gives an empty result.
  std::vector<std::string> ListedNames() const override {
    std::vector<std::string> names;
    auto* dialog = qobject_cast<QFileDialog*>(widget_);
    auto* view = widget_->findChild<QListView*>(QStringLiteral("listView"));
    if (dialog == nullptr || view == nullptr || view->model() == nullptr) return names;
    // The listing is read on a thread of its own: wait until the folder shown has been read.
    const QString shown = dialog->directory().absolutePath();
    // The wait keeps events running, so the reading thread can report back, and gives up after
    // Qt's default timeout. The path must match an entry of the property exactly.
    const bool loaded = QTest::qWaitFor([&] {
      return dialog->property(kLoadedDirectoriesProperty).toStringList().contains(shown);
    });
    // On a timeout nothing is returned, so a half-read folder is not taken for a full listing.
    if (!loaded) return names;
    QAbstractItemModel* model = view->model();
    // The model holds a whole tree of folders; only the rows under the view's root belong to the
    // folder shown.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
      names.push_back(model->index(row, 0, root).data().toString().toStdString());
    }
    return names;
  }
  // The pointer turns null when the widget is destroyed, so a deleted modal counts as closed.
  bool IsOpen() const override { return widget_ && widget_->isVisible(); }

  // Last resort of SeamHook for a modal its action left open. It prefers the way a user would
  // cancel, so the modal's own handling runs, and only then forces an end with IDCANCEL.
  void Cancel() {
    if (!IsOpen()) return;
    if (auto* box = qobject_cast<QMessageBox*>(widget_.data())) {
      if (QAbstractButton* escape = box->escapeButton()) {
        escape->click();
      } else {
        box->done(IDCANCEL);
      }
      return;
    }
    if (auto* dialog = qobject_cast<QDialog*>(widget_.data())) {
      dialog->reject();
      // reject is virtual, so a dialog may refuse it and stay open; done ends it then. The pointer
      // is tested again because rejecting may have destroyed the widget.
      if (widget_ && widget_->isVisible()) dialog->done(IDCANCEL);
    }
  }

 private:
  QWidget* Control(int id) const { return WidgetOf(GetDlgItem(Handle(), id)); }
  // Keys go to the window's focus child, or to the window itself when it has none, which works
  // without the window being active.
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = widget_->focusWidget();
    QWidget* target = focus ? focus : widget_.data();
    QTest::keyClick(target, key, modifiers);
  }

  QPointer<QWidget> widget_;
  ModalInfo info_;
};

// The text a control shows and whether all of it fits inside the control.
struct ShownText {
  QString text;
  bool whole = true;
};

// A text may scroll inside its control only when its window has grown to the screen's height.
std::optional<ShownText> TextOf(QWidget* control) {
  // Tries the kinds of control in turn and measures with the control's own style and font. No
  // value means there is no text to judge: an empty button or label, or a kind not handled here.
  QStyle* style = control->style();
  const QFontMetrics metrics = control->fontMetrics();
  if (auto* text = dynamic_cast<StaticText*>(control)) {
    const int needed = text->HeightForWidth(text->TextWidth());
    QWidget* window = text->window();
    const bool fillsScreen =
        window->frameGeometry().height() >= window->screen()->availableGeometry().height();
    // Whole either when the text fits at its present width, or when scrolling reaches all of it in
    // a window as tall as the screen. With 300 pixels needed and a height of 200, the scroll range
    // has to be at least 100.
    return ShownText{text->Text(),
                     needed <= text->height() || (text->Scrolls() && fillsScreen &&
                                                  text->ScrollRange() >= needed - text->height())};
  }
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    if (button->text().isEmpty()) return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QStyle::SubElement contents =
        qobject_cast<QRadioButton*>(button) ? QStyle::SE_RadioButtonContents
        : qobject_cast<QCheckBox*>(button)  ? QStyle::SE_CheckBoxContents
                                            : QStyle::SE_PushButtonContents;
    // The style tells the room left for the label: beside the indicator for radio buttons and
    // check boxes, inside the bevel for push buttons.
    const QRect room = style->subElementRect(contents, &option, button);
    // With this flag the ampersand of an access key is not counted, so "&Save" is measured as
    // "Save".
    const QSize needed = metrics.size(Qt::TextShowMnemonic, button->text());
    return ShownText{button->text(),
                     needed.width() <= room.width() && needed.height() <= button->height()};
  }
  if (auto* box = qobject_cast<QGroupBox*>(control)) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect label =
        style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    return ShownText{box->title(), box->rect().contains(label) &&
                                       label.width() >= metrics.horizontalAdvance(box->title())};
  }
  if (auto* label = qobject_cast<QLabel*>(control)) {
    if (!label->pixmap().isNull()) {
      // Converts device pixels to layout units: a picture of 64 pixels at a ratio of 2 counts as
      // 32.
      const QSize picture = label->pixmap().deviceIndependentSize().toSize();
      return ShownText{QStringLiteral("(icon)"),
                       picture.width() <= label->width() && picture.height() <= label->height()};
    }
    if (label->text().isEmpty()) return std::nullopt;
    const QRect room = label->contentsRect();
    // A wrapping label can run out of height only, so the height its text needs at the present
    // width is compared. Without wrapping, the width of the widest line decides.
    const bool whole = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height()
                                         : metrics.size(0, label->text()).width() <= room.width();
    return ShownText{label->text(), whole};
  }
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? 1 : 0;
    const QRect room = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // The cursor and the edit's own margin of two pixels beside the text.
    return ShownText{edit->text(), metrics.horizontalAdvance(edit->text()) + 4 <= room.width()};
  }
  return std::nullopt;
}

// Every text of `window` that does not show whole, cut by its control or by the window.
std::vector<std::string> CutTextsOf(QWidget* window) {
  // One control can add two entries, as its own rectangle and the window's are checked apart.
  std::vector<std::string> cut;
  auto describe = [](QWidget* control, const QString& text) {
    const std::string kind =
        dynamic_cast<StaticText*>(control) ? "static text" : control->metaObject()->className();
    // Quotes at most 40 characters: a text of 41 is shortened and gets the dots, one of 40 is
    // given in full.
    return kind + " \"" + text.left(40).toStdString() + (text.size() > 40 ? "...\"" : "\"");
  };
  for (QWidget* control : window->findChildren<QWidget*>()) {
    // Skips controls hidden inside the window, such as those of a page not shown, but still checks
    // a window that is not on screen.
    if (!control->isVisibleTo(window)) continue;
    const std::optional<ShownText> shown = TextOf(control);
    if (!shown) continue;
    if (!shown->whole) cut.push_back(describe(control, shown->text) + " is cut by its control");
    // Positions are relative to the parent, so a nested control is first mapped to the window's
    // coordinates.
    const QRect box(control->mapTo(window, QPoint(0, 0)), control->size());
    if (!window->rect().contains(box)) {
      cut.push_back(describe(control, shown->text) + " is cut by the window");
    }
  }
  return cut;
}

// Adds a caption check for message boxes only. The title is measured in bold, with three line
// heights kept free beside it: a title of 200 pixels and a line height of 16 need a window at
// least 248 wide.
std::vector<std::string> QtModal::CutTexts() const {
  std::vector<std::string> cut = CutTextsOf(widget_);
  if (info_.kind == ModalKind::MessageBox) {
    QFont bold = widget_->font();
    bold.setBold(true);
    const QFontMetrics title(bold);
    if (title.horizontalAdvance(widget_->windowTitle()) + 3 * title.height() > widget_->width()) {
      cut.push_back("caption \"" + widget_->windowTitle().toStdString() + "\" is cut");
    }
  }
  return cut;
}

std::string Describe(const Modal& modal) {
  switch (modal.Kind()) {
    case ModalKind::MessageBox:
      return "message box \"" + modal.Caption() + "\": \"" + modal.Text() + "\"";
    case ModalKind::FileDialog:
      return "file dialog \"" + modal.Caption() + "\"";
    case ModalKind::Dialog:
      break;
  }
  return "dialog " + modal.TemplateName() + " \"" + modal.Caption() + "\"";
}

// Handle comes first so that a modal left open is recorded before Cancel closes it. Without the
// Cancel, an unexpected modal would wait for a user and the test would hang instead of failing.
void SeamHook(QWidget* widget, const ModalInfo& info) {
  if (g_seam == nullptr) return;
  QtModal modal(widget, info);
  g_seam->Handle(modal);
  if (modal.IsOpen()) modal.Cancel();
}

}  // namespace

// One seam at a time receives modals: a second one takes over from the first, and destroying
// either removes the hook.
Seam::Seam() {
  g_seam = this;
  SetModalHook(&SeamHook);
}

Seam::~Seam() {
  SetModalHook(nullptr);
  // Leaves the pointer alone when a later seam has replaced this one.
  if (g_seam == this) g_seam = nullptr;
}

// Actions are used up in the order they were added, one for each modal handled.
void Seam::Expect(ModalAction action) { actions_.push_back(std::move(action)); }

// Dismisses one modal: a message box by its OK button, anything else by Escape. A box without OK
// ignores the click and is reported as left open.
void Seam::ExpectMessage() {
  Expect([](Modal& modal) {
    if (modal.Kind() == ModalKind::MessageBox) {
      modal.Click(IDOK);
    } else {
      modal.PressEscape();
    }
  });
}

void Seam::Clear() {
  actions_.clear();
  // The index must go back with the queue: kept at 3 after three modals, it would skip the first
  // three actions added next.
  next_ = 0;
  messages_.clear();
  failures_.clear();
}

void Seam::Handle(Modal& modal) {
  if (modal.Kind() == ModalKind::MessageBox) {
    // Recorded before the queue is looked at, so a message box nobody expected is listed as well
    // as reported.
    messages_.push_back({modal.Owner(), modal.Caption(), modal.Text(), modal.Style()});
  }
  // With no action left the modal is only noted here; SeamHook closes it on return.
  if (next_ >= actions_.size()) {
    failures_.push_back("unexpected " + Describe(modal));
    return;
  }
  // Moved out first: the action may bring up nested modals that take the next actions.
  ModalAction action = std::move(actions_[next_++]);
  // next_ is already past this action, so with A and B queued, a modal opened by A gets B. The
  // local copy also stays valid if the action calls Expect and the vector moves its elements.
  action(modal);
  if (modal.IsOpen()) failures_.push_back("left open: " + Describe(modal));
}

namespace {
// The handler in place before QuietMessages, which passes on to it whatever it does not drop.
QtMessageHandler g_standardHandler = nullptr;
// The offscreen platform says so whenever a window asks for what only a real screen can do.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("This plugin does not support"))) return;
  if (g_standardHandler) g_standardHandler(type, context, text);
}
}  // namespace

// The platform is set before the application exists because Qt picks its platform plugin while
// constructing it. QApplication keeps a reference to argc, so argc and argv have to outlive it.
void InitTestApplication(int& argc, char** argv) {
  // Tests never need a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  g_standardHandler = qInstallMessageHandler(QuietMessages);
  // Created on the first call and never deleted, so it lasts until the process ends.
  static QApplication* application = new QApplication(argc, argv);
  (void)application;
  // The messages of the file layers come as the drill shows them, for the seam to see.
  ShowMessagesInBoxes();
  // The suite runs in the C locale, in English; a test run with a locale of its own (the
  // clipping test per language) speaks that language.
  UseLocaleLanguage();
}

// Keeps the platform Qt chooses, so windows appear on a real screen; messages and language are set
// up as for the tests.
void InitScreenApplication(int& argc, char** argv) {
  (void)argc;
  // Static because QApplication keeps a reference to the count. With 1 it sees the program name
  // alone and takes none of the caller's options.
  static int qtArgc = 1;  // the arguments are the caller's, not Qt's
  static QApplication* application = new QApplication(qtArgc, argv);
  (void)application;
  ShowMessagesInBoxes();
  UseLocaleLanguage();
}

namespace {
// Null when the window is not a main window. For a main window without a menu, Qt creates an empty
// bar, which the callers simply find no entries in.
QMenuBar* MenuBarOf(HWND window) {
  auto* main = qobject_cast<QMainWindow*>(WidgetOf(window));
  return main ? main->menuBar() : nullptr;
}
}  // namespace

std::vector<std::string> CutTexts(HWND window) {
  QWidget* w = WidgetOf(window);
  // A bad handle yields an entry, so a test expecting an empty list fails instead of passing
  // unnoticed.
  if (w == nullptr) return {"no window"};
  std::vector<std::string> cut = CutTextsOf(w);
  // menuWidget creates nothing, unlike menuBar, so checking a window without a menu does not give
  // it one.
  if (auto* main = qobject_cast<QMainWindow*>(w); main && main->menuWidget()) {
    const QRect bar = main->menuWidget()->geometry();
    for (QWidget* control : main->centralWidget()->findChildren<QWidget*>()) {
      const QRect box(control->mapTo(w, QPoint(0, 0)), control->size());
      // Both rectangles are in the main window's coordinates; any overlap counts, even by one
      // pixel.
      if (control->isVisibleTo(w) && box.intersects(bar)) {
        cut.push_back(std::string(control->metaObject()->className()) + " covers the menu bar");
      }
    }
  }
  return cut;
}

// Goes one level deep: a submenu is listed as an entry, but its own items are not. A separator
// keeps an empty text.
std::vector<MenuEntry> MenuEntries(HWND window) {
  std::vector<MenuEntry> entries;
  QMenuBar* bar = MenuBarOf(window);
  if (bar == nullptr) return entries;
  for (QAction* top : bar->actions()) {
    QMenu* popup = top->menu();
    if (popup == nullptr) continue;
    for (QAction* action : popup->actions()) {
      MenuEntry entry;
      entry.popup = top->text().toStdString();
      entry.separator = action->isSeparator();
      if (!entry.separator) entry.text = action->text().toStdString();
      entry.enabled = action->isEnabled();
      entry.checked = action->isChecked();
      entry.shortcut = action->shortcut().toString().toStdString();
      entries.push_back(entry);
    }
  }
  return entries;
}

// Both texts must match exactly, ampersands included. Takes the first enabled match and returns
// false when there is none, so a disabled item counts as not choosable.
bool ChooseMenuItem(HWND window, const std::string& popup, const std::string& item) {
  QMenuBar* bar = MenuBarOf(window);
  if (bar == nullptr) return false;
  for (QAction* top : bar->actions()) {
    if (top->menu() == nullptr || top->text().toStdString() != popup) continue;
    for (QAction* action : top->menu()->actions()) {
      if (action->isSeparator() || !action->isEnabled()) continue;
      if (action->text().toStdString() != item) continue;
      action->trigger();
      // The command waits in the message loop for the menu to close; a test takes the choice
      // as made when this returns, so the command is delivered here.
      QCoreApplication::sendPostedEvents(action, QEvent::MetaCall);
      return true;
    }
  }
  return false;
}

// Returns at once; the action runs when an event loop next turns, which may be that of a modal
// opened in the meantime.
void RunInLoop(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

void ProcessPendingEvents() { QCoreApplication::processEvents(); }

bool ShowsBusyPointer() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
}

struct LoopGuard::Timer {
  QTimer timer;
};

// Ends the event loop with `code` if the guard still lives after `seconds`, so a stuck run stops
// with a code the caller can tell apart. Destroying the guard earlier stops the timer. The
// callback copies the code and does not touch the guard.
LoopGuard::LoopGuard(int seconds, int code) : timer_(std::make_unique<Timer>()) {
  timer_->timer.setSingleShot(true);
  QObject::connect(&timer_->timer, &QTimer::timeout, [code] { QCoreApplication::exit(code); });
  timer_->timer.start(std::chrono::seconds(seconds));
}

// Defined here because the unique_ptr needs the complete Timer to delete it.
LoopGuard::~LoopGuard() = default;

// Installed on the application, so it sees events of all widgets and has to pick out the first
// show of top-level main windows.
struct ShowWatch::Filter : QObject {
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = qobject_cast<QMainWindow*>(watched);
    if (event->type() == QEvent::Show && window != nullptr && window->isWindow() &&
        !window->property(kSeenProperty).toBool()) {
      // The mark sits on the window, so hiding and showing it again adds no entry, not even in a
      // later ShowWatch.
      window->setProperty(kSeenProperty, true);
      ShownWindow shown{window->windowTitle().toStdString(), {}};
      GetWindowRect(Window::Of(window), &shown.frame);
      windows.push_back(shown);
    }
    // Only observes: returning true would keep the event from its window.
    return false;
  }
  static constexpr char kSeenProperty[] = "showWatchSeen";
  std::vector<ShownWindow> windows;
};

// The application must exist before the watch and outlive it, as both ends use its instance.
ShowWatch::ShowWatch() : filter_(std::make_unique<Filter>()) {
  QApplication::instance()->installEventFilter(filter_.get());
}

ShowWatch::~ShowWatch() { QApplication::instance()->removeEventFilter(filter_.get()); }

// The reference lasts as long as the watch, and the list behind it grows as windows are shown.
const std::vector<ShownWindow>& ShowWatch::Shown() const { return filter_->windows; }

// Plays a drag of local files onto the middle of the window. Both events are delivered
// synchronously, so the data can live on the stack here.
bool DropPaths(HWND window, const std::vector<std::string>& paths) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr) return false;
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  data.setUrls(urls);
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &enter);
  // As in a real drag, a target that refuses the enter event never receives the drop.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &drop);
  return drop.isAccepted();
}

void PressKey(HWND window, UINT virtualKey, bool control) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr) return;
  Qt::Key key = Qt::Key_unknown;
  if (virtualKey >= VK_F1 && virtualKey < VK_F1 + 12) {
    // Both sets number the function keys in a row: VK_F5 is 4 past VK_F1 and gives Key_F5.
    key = static_cast<Qt::Key>(Qt::Key_F1 + static_cast<int>(virtualKey - VK_F1));
  } else if (virtualKey == VK_RETURN) {
    key = Qt::Key_Return;
  } else if (virtualKey == VK_ESCAPE) {
    key = Qt::Key_Escape;
  } else if (virtualKey == VK_TAB) {
    key = Qt::Key_Tab;
  } else if (virtualKey == VK_SPACE) {
    key = Qt::Key_Space;
  } else if (virtualKey >= VK_LEFT && virtualKey <= VK_DOWN) {
    // The array follows the order of the virtual keys, left, up, right, down; another order would
    // swap arrows.
    constexpr Qt::Key kArrows[] = {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down};
    key = kArrows[virtualKey - VK_LEFT];
  } else if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
    // Digits and capital letters have their ASCII codes in both sets, so the value carries over.
    key = static_cast<Qt::Key>(virtualKey);
  }
  // A key not mapped above is ignored and nothing is sent.
  if (key == Qt::Key_unknown) return;
  // Window shortcuts answer only in the active window.
  QWidget* top = w->window();
  top->activateWindow();
  QApplication::setActiveWindow(top);
  QWidget* focus = top->focusWidget();
  QTest::keyClick(focus ? focus : top, key, control ? Qt::ControlModifier : Qt::NoModifier);
}

// Applies to the whole application and stays until set back, so a test that turns it on should
// turn it off again.
void UseRightToLeftLayout(bool rightToLeft) {
  QGuiApplication::setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

void RequestClose(HWND window) {
  // The handle of a child control is ignored, since closing it would only hide that control.
  if (QWidget* w = WidgetOf(window); w && w->isWindow()) w->close();
}

bool SaveWindowImage(HWND window, const std::string& path) {
  QWidget* w = WidgetOf(window);
  if (w == nullptr) return false;
  const QPixmap content = w->grab();
  // A child control is saved bare; only a top-level window gets the drawn frame.
  if (!w->isWindow()) return content.save(QString::fromStdString(path), "PNG");
  // The offscreen platform draws no frames, so a top-level window gets a plain caption bar
  // with its title and a thin border, enough to tell what the window is.
  const QFontMetrics metrics(w->font());
  const int border = 1;
  const int caption = metrics.height() + 8;
  // With a line height of 15 the caption is 23 high, so content of 300 by 200 makes an image of
  // 302 by 225.
  QPixmap image(content.width() + 2 * border, content.height() + caption + 2 * border);
  const QPalette palette = w->palette();
  // Fills everything with the border colour; what the caption and the content leave uncovered is
  // the border of one pixel.
  image.fill(palette.color(QPalette::Dark));
  QPainter painter(&image);
  const QRect bar(border, border, content.width(), caption);
  painter.fillRect(bar, palette.color(QPalette::Highlight));
  painter.setPen(palette.color(QPalette::HighlightedText));
  painter.setFont(w->font());
  painter.drawText(bar.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
  painter.drawPixmap(border, border + caption, content);
  // Painting has to end before the pixmap is saved.
  painter.end();
  return image.save(QString::fromStdString(path), "PNG");
}

// Fixes style, palette and font so that images and measurements depend less on the desktop's
// settings. The palette follows the style, and the current ones stay if Fusion cannot be created.
void UseStableAppearance() {
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
    QApplication::setStyle(fusion);
    QApplication::setPalette(fusion->standardPalette());
  }
  QFont font(QStringLiteral("DejaVu Sans"));
  // A size in pixels, unlike one in points, does not change with the screen's resolution.
  font.setPixelSize(12);
  font.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(font);
}

// Starts from the present palette, so roles not named here, such as the highlight, keep their
// colours. The two colours are set for the active, inactive and disabled states alike.
void UseColourScheme(const ColourScheme& scheme) {
  QPalette palette = QApplication::palette();
  const QColor window(QRgb(scheme.window)), text(QRgb(scheme.text));
  for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    palette.setColor(role, window);
  }
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(role, text);
  }
  QApplication::setPalette(palette);
}

// Goes back to the style's own palette, not to whichever was in use before UseColourScheme.
void ResetColourScheme() { QApplication::setPalette(QApplication::style()->standardPalette()); }

// Counts exact matches of 0xRRGGBB, so blended edge pixels are not included and a value with bits
// above the blue, green and red bytes finds none. A bad handle gives 0.
int CountPixels(HWND window, DWORD rgb) {
  const std::vector<DWORD> pixels = WindowImage(window).pixels;
  return static_cast<int>(std::count(pixels.begin(), pixels.end(), rgb));
}

namespace {
Image ImageOf(const QImage& source) {
  Image image;
  image.width = source.width();
  image.height = source.height();
  // The cast comes before the product, so the multiplication is done in size_t rather than int.
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    // Stored row by row, pixel (x, y) at y * width + x. The mask drops the alpha byte: 0xFF204060
    // becomes 0x204060.
    for (int x = 0; x < image.width; ++x) image.pixels.push_back(source.pixel(x, y) & 0xFFFFFFu);
  }
  return image;
}
}  // namespace

// grab renders the widget itself, so other windows lying over it do not show. No window gives an
// empty image.
Image WindowImage(HWND window) {
  QWidget* w = WidgetOf(window);
  return w ? ImageOf(w->grab().toImage()) : Image{};
}

Image WindowIconImage(HWND window, int size) {
  QWidget* w = WidgetOf(window);
  // The ratio of 1.0 makes `size` mean real pixels whatever the screen's scaling; the icon may
  // come back smaller if it has no larger picture.
  return w ? ImageOf(w->windowIcon().pixmap(QSize(size, size), 1.0).toImage()) : Image{};
}

}  // namespace win::testing
