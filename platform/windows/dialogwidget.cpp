#include "platform/windows/dialogwidget.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "platform/windows/owl.h"
#include "platform/windows/qtbridge.h"
#include "platform/windows/statictext.h"
#include "platform/windows/user.h"
#include "util/uitext.h"

namespace win {

namespace {

int Scale(int value, int base, int divisor) {
  // Rounded to the nearest pixel, as the dialog manager does.
  const long long v = static_cast<long long>(value) * base;
  return static_cast<int>(v >= 0 ? (v + divisor / 2) / divisor : (v - divisor / 2) / divisor);
}

QWidget* MakeControl(const ControlTemplate& c, QWidget* parent) {
  const DWORD kind = c.style & 0x0F;
  switch (c.cls) {
    case ControlClass::Static: {
      if ((c.style & 0x1F) == SS_ETCHEDHORZ) {
        auto* rule = new QFrame(parent);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        return rule;
      }
      if (kind == SS_ICON) {
        auto* label = new QLabel(parent);
        label->setPixmap(
            PixmapOf(LoadIcon(GetApplication() ? GetApplication()->Instance : nullptr, c.text),
                     parent->devicePixelRatioF()));
        label->setAccessibleName(Translated(N_("Recallix icon")));
        return label;
      }
      const Qt::Alignment align = kind == SS_CENTER  ? Qt::AlignHCenter
                                  : kind == SS_RIGHT ? Qt::AlignRight
                                                     : Qt::AlignLeft;
      return new StaticText(align, parent);
    }
    case ControlClass::Edit: {
      auto* edit = new QLineEdit(parent);
      edit->setFrame((c.style & WS_BORDER) != 0);
      return edit;
    }
    case ControlClass::Button:
      if (kind == BS_GROUPBOX) return new QGroupBox(parent);
      if (kind == BS_AUTORADIOBUTTON) return new QRadioButton(parent);
      return new QPushButton(parent);
  }
  return nullptr;
}

}  // namespace

QRect DialogUnitsToPixels(int x, int y, int cx, int cy) {
  const DWORD units = GetDialogBaseUnits();
  const int bx = LOWORD(units), by = HIWORD(units);
  return QRect(Scale(x, bx, 4), Scale(y, by, 8), Scale(cx, bx, 4), Scale(cy, by, 8));
}

DialogWidget::DialogWidget(const DialogTemplate& tpl, QWidget* owner, TWindowsObject* object)
    : QDialog(OwnerWindow(owner)),
      object_(object),
      style_(tpl.style),
      accelerators_(tpl.accelerators) {
  // A modal frame without a system menu has no close box.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (tpl.style & WS_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  setWindowFlags(flags);
  setWindowModality(Qt::ApplicationModal);
  setSizeGripEnabled(false);
  Window* handle = Window::Of(this);
  handle->object = object;
  SetProgramText(this, tpl.caption);

  QRect r = DialogUnitsToPixels(tpl.x, tpl.y, tpl.cx, tpl.cy);
  QPoint origin(0, 0);
  if (parentWidget()) {
    QWidget* client = parentWidget();
    if (auto* main = qobject_cast<QMainWindow*>(client); main && main->centralWidget()) {
      client = main->centralWidget();
    }
    origin = client->mapToGlobal(QPoint(0, 0));
  }
  setGeometry(QRect(origin + r.topLeft(), r.size()));
  // Without a sizing border the dialog cannot be resized or maximised: fixed size hints tell
  // the window manager so, and SetWindowPos keeps them at the size it sets.
  if (!(tpl.style & WS_THICKFRAME)) setFixedSize(r.size());

  int group = 0;
  QButtonGroup* radios = nullptr;
  for (const ControlTemplate& c : tpl.controls) {
    QWidget* w = MakeControl(c, this);
    if (w == nullptr) continue;
    const int index = static_cast<int>(controls_.size());
    if (c.style & WS_GROUP || index == 0) {
      group = index;
      radios = nullptr;
    }
    Window::Of(w)->id = c.id;
    Window::Of(w)->order = index;
    w->setGeometry(DialogUnitsToPixels(c.x, c.y, c.cx, c.cy));
    w->setVisible((c.style & WS_VISIBLE) != 0);
    w->setFocusPolicy((c.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    if (c.cls == ControlClass::Static && (c.style & 0x0F) == SS_ICON) {
      // An icon control takes the size of its icon, as classic dialogs size it, whatever the
      // template says: a box made for other base units would cut the picture.
      if (auto* label = qobject_cast<QLabel*>(w); label && !label->pixmap().isNull()) {
        w->resize(label->pixmap().deviceIndependentSize().toSize());
      }
    } else {
      SetProgramText(w, c.text);
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
      button->setAutoDefault(false);
      button->setDefault((c.style & 0x0F) == BS_DEFPUSHBUTTON);
      const int id = c.id;
      connect(button, &QPushButton::clicked, this, [this, id] { SendCommand(id); });
    } else if (auto* radio = qobject_cast<QRadioButton*>(w)) {
      // Left auto-exclusive, which the group overrides: that is what makes a screen reader
      // call it a radio button rather than a check box.
      if (radios == nullptr) {
        radios = new QButtonGroup(this);
        radios->setExclusive(true);
      }
      radios->addButton(radio);
    }
    // Buttons would take the arrow keys themselves, and the dialog moves within the group
    // instead; every control tells the dialog when it gets the focus.
    w->installEventFilter(this);
    controls_.push_back({w, &c, group});
  }
  std::vector<QAbstractButton*> buttons;
  for (const Entry& e : controls_) {
    if (auto* button = qobject_cast<QAbstractButton*>(e.widget)) buttons.push_back(button);
  }
  GiveAccessKeys(buttons);
  FitLabels();
  // The first control of the template is the top of the z-order, as in a classic dialog.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) it->widget->raise();
  NameEdits();
}

// Qt asks an X window manager to let every dialog be moved and resized. A dialog whose
// template has no sizing border can only be moved (and closed, with a system menu), so it says
// so itself, before the window is mapped, where the window manager reads it.
void DialogWidget::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Again once shown: showing may have reset it (see SetInitialFocus).
  setAttribute(Qt::WA_KeyboardFocusChange);
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  constexpr char kName[] = "_MOTIF_WM_HINTS";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, std::strlen(kName), kName), nullptr);
  if (atom == nullptr) return;
  constexpr std::uint32_t kFunctionsGiven = 1, kResize = 2, kMove = 4, kClose = 32;
  const std::uint32_t functions =
      kMove | (style_ & WS_THICKFRAME ? kResize : 0) | (style_ & WS_SYSMENU ? kClose : 0);
  // flags, functions, decorations, input mode, status
  const std::uint32_t hints[5] = {kFunctionsGiven, functions, 0, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()),
                      atom->atom, atom->atom, 32, 5, hints);
  xcb_flush(connection);
  std::free(atom);
}

// The room a control may grow into, across: inside the innermost group box whose template
// box holds it, clear of the box's frame, or else the dialog.
QRect DialogWidget::Room(const Entry& control) const {
  const auto box = [](const ControlTemplate* t) { return QRect(t->x, t->y, t->cx, t->cy); };
  const QRect own = box(control.tpl);
  const Entry* group = nullptr;
  for (const Entry& e : controls_) {
    if (&e == &control || e.tpl->cls != ControlClass::Button ||
        (e.tpl->style & 0x0F) != BS_GROUPBOX || !box(e.tpl).contains(own)) {
      continue;
    }
    if (group == nullptr || box(group->tpl).contains(box(e.tpl))) group = &e;
  }
  if (group == nullptr) return rect();
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, group->widget) + 1;
  return group->widget->geometry().adjusted(frame, 0, -frame, 0);
}

// A one-line label laid out for a narrow classic system font can be too short for today's
// fonts (or for a translation), and would wrap its last word out of sight. Such a label grows
// on one line, away from the side it is aligned to, within its group box or the dialog (see
// Room). Radio buttons and check boxes, whose labels would be cut, grow the same way, to the
// right. What still does not fit is cut, and the clipping test says so.
void DialogWidget::FitLabels() {
  const int lineHeight = fontMetrics().height();
  for (const Entry& e : controls_) {
    const DWORD kind = e.tpl->style & 0x0F;
    const QRect room = Room(e);
    auto* check = qobject_cast<QAbstractButton*>(e.widget);
    if (check && !qobject_cast<QPushButton*>(e.widget)) {
      QWidget* w = e.widget;
      const int width = std::min(check->sizeHint().width(), room.width());
      if (width <= w->width()) continue;
      w->setGeometry(std::clamp(w->x(), room.left(), room.right() + 1 - width), w->y(), width,
                     w->height());
      continue;
    }
    if (e.tpl->cls != ControlClass::Static || kind == SS_ICON || e.tpl->text == nullptr) continue;
    QWidget* w = e.widget;
    const int needed = fontMetrics().horizontalAdvance(Translated(e.tpl->text)) + 1;
    if (needed <= w->width() || w->height() >= 2 * lineHeight) continue;
    const int width = std::min(needed, room.width());
    int left = kind == SS_RIGHT    ? w->geometry().right() + 1 - width
               : kind == SS_CENTER ? w->geometry().center().x() - width / 2
                                   : w->x();
    left = std::clamp(left, room.left(), room.right() + 1 - width);
    w->setGeometry(left, w->y(), width, w->height());
  }
}

// An edit has no text of its own to be known by: it is named after the group box around it
// and the label beside it on the same line, as a reader of the dialog would name it.
void DialogWidget::NameEdits() {
  auto box = [](const ControlTemplate* t) { return QRect(t->x, t->y, t->cx, t->cy); };
  for (const Entry& edit : controls_) {
    if (edit.tpl->cls != ControlClass::Edit) continue;
    const QRect e = box(edit.tpl);
    QString group, label;
    int labelDistance = INT_MAX;
    for (const Entry& other : controls_) {
      const QRect o = box(other.tpl);
      const DWORD kind = other.tpl->style & 0x0F;
      if (other.tpl->cls == ControlClass::Button && kind == BS_GROUPBOX && o.contains(e)) {
        group = Translated(other.tpl->text);
      } else if (other.tpl->cls == ControlClass::Static && kind != SS_ICON &&
                 o.top() <= e.bottom() && e.top() <= o.bottom()) {
        const int distance = o.left() >= e.right() ? o.left() - e.right() : e.left() - o.right();
        if (distance >= 0 && distance < labelDistance) {
          labelDistance = distance;
          label = Translated(other.tpl->text);
        }
      }
    }
    edit.widget->setAccessibleName((group + QLatin1Char(' ') + label).trimmed());
  }
}

// The texts the program puts into the dialog (statics with an id of their own, such as a
// question) describe it, so that a screen reader reads them out when the dialog opens.
// Fixed labels (id -1) are not repeated: they are read with the controls they name.
void DialogWidget::Describe() {
  QStringList texts;
  for (const Entry& e : controls_) {
    if (auto* text = dynamic_cast<StaticText*>(e.widget); text && e.tpl->id != -1) {
      texts << text->Text();
    }
  }
  setAccessibleDescription(texts.join(QLatin1Char('\n')));
}

void DialogWidget::SetInitialFocus() {
  // The focus is shown from the start, not only after the first Tab: a dialog is worked from
  // the keyboard, and the user must see where a key goes (Qt draws the focus only after a
  // focus change by key).
  setAttribute(Qt::WA_KeyboardFocusChange);
  for (const Entry& e : controls_) {
    if ((e.tpl->style & WS_TABSTOP) && e.widget->isEnabled() && !e.widget->isHidden()) {
      e.widget->setFocus(Qt::TabFocusReason);
      FollowFocus(e.widget);
      return;
    }
  }
  FollowFocus(nullptr);
}

// As in a classic dialog, the push button with the focus is the default one, drawn so and
// pressed by Enter; while the focus is elsewhere, the template's default button is.
void DialogWidget::FollowFocus(QWidget* focus) {
  QPushButton* drawn = qobject_cast<QPushButton*>(focus);
  for (const Entry& e : controls_) {
    if (drawn == nullptr && e.tpl->cls == ControlClass::Button &&
        (e.tpl->style & 0x0F) == BS_DEFPUSHBUTTON) {
      drawn = qobject_cast<QPushButton*>(e.widget);
    }
  }
  for (const Entry& e : controls_) {
    auto* button = qobject_cast<QPushButton*>(e.widget);
    if (button && button != drawn) button->setDefault(false);
  }
  if (drawn) drawn->setDefault(true);
}

void DialogWidget::SendCommand(int id) {
  if (object_) object_->Command(id);
}

int DialogWidget::DefaultId() const {
  for (const Entry& e : controls_) {
    if (e.tpl->cls == ControlClass::Button && (e.tpl->style & 0x0F) == BS_DEFPUSHBUTTON) {
      return e.tpl->id;
    }
  }
  return IDOK;
}

void DialogWidget::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      SendCommand(IDCANCEL);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      QWidget* focus = focusWidget();
      auto* button = qobject_cast<QPushButton*>(focus);
      SendCommand(button ? Window::Of(button)->id : DefaultId());
      return;
    }
    case Qt::Key_Up:
    case Qt::Key_Left:
      MoveInGroup(false);
      return;
    case Qt::Key_Down:
    case Qt::Key_Right:
      MoveInGroup(true);
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // A text that scrolls can be read with the keyboard too, whatever has the focus.
      for (const Entry& e : controls_) {
        if (auto* text = dynamic_cast<StaticText*>(e.widget); text && text->Scrolls()) {
          text->ScrollPage(event->key() == Qt::Key_PageDown);
        }
      }
      return;
    default:
      if (Accelerate(event)) return;
      QDialog::keyPressEvent(event);
  }
}

bool DialogWidget::Accelerate(QKeyEvent* event) {
  // Digits, letters and Space as their virtual-key codes, which equal Qt's key codes for them.
  for (const AcceleratorTemplate& a : accelerators_) {
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers wanted =
        (a.flags & FCONTROL) != 0 ? Qt::ControlModifier : Qt::NoModifier;
    if (static_cast<int>(a.key) == event->key() && held == wanted) {
      SendCommand(a.command);
      return true;
    }
  }
  return false;
}

bool DialogWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) FollowFocus(qobject_cast<QWidget*>(watched));
  const bool button = qobject_cast<QAbstractButton*>(watched) || qobject_cast<QGroupBox*>(watched);
  // A key of the table is the table's whatever has the focus, also one a button would take
  // itself (Space).
  if (event->type() == QEvent::KeyPress && button && Accelerate(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  if (event->type() == QEvent::KeyPress && button) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
      case Qt::Key_Left:
        MoveInGroup(false);
        return true;
      case Qt::Key_Down:
      case Qt::Key_Right:
        MoveInGroup(true);
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void DialogWidget::MoveInGroup(bool forward) {
  const int n = static_cast<int>(controls_.size());
  int current = -1;
  for (int i = 0; i < n; ++i) {
    if (controls_[i].widget == focusWidget()) current = i;
  }
  if (current < 0) return;
  const int group = controls_[current].group;
  int end = group;
  while (end < n && controls_[end].group == group) ++end;
  for (int step = 1; step < end - group; ++step) {
    const int span = end - group;
    const int offset = (current - group + (forward ? step : span - step)) % span;
    const Entry& e = controls_[group + offset];
    if (e.widget->focusPolicy() == Qt::NoFocus && e.tpl->cls != ControlClass::Button) continue;
    if (!e.widget->isEnabled() || e.widget->isHidden()) continue;
    if (qobject_cast<QGroupBox*>(e.widget)) continue;
    e.widget->setFocus(Qt::OtherFocusReason);
    FollowFocus(e.widget);
    if (auto* radio = qobject_cast<QRadioButton*>(e.widget)) radio->setChecked(true);
    return;
  }
}

bool DialogWidget::focusNextPrevChild(bool next) {
  const int n = static_cast<int>(controls_.size());
  if (n == 0) return false;
  int current = -1;
  for (int i = 0; i < n; ++i) {
    if (controls_[i].widget == focusWidget()) current = i;
  }
  for (int step = 1; step <= n; ++step) {
    const int i = ((current < 0 ? (next ? -1 : 0) : current) + (next ? step : n - step) + n) % n;
    const Entry& e = controls_[i];
    if ((e.tpl->style & WS_TABSTOP) && e.widget->isEnabled() && !e.widget->isHidden()) {
      e.widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      FollowFocus(e.widget);
      return true;
    }
  }
  return false;
}

// A close request from the window manager, or Qt's own rejection, is the cancel command.
void DialogWidget::reject() { SendCommand(IDCANCEL); }
void DialogWidget::accept() { SendCommand(IDOK); }

}  // namespace win
