// Internal to platform/: the Qt widget behind a dialog object, built from its template, with
// the keyboard of a classic dialog: Tab and Shift+Tab over the tab stops in template order,
// arrows inside a group, Enter for the focused or default push button (the one drawn as
// default), Escape for command 2.
#pragma once

#include <QDialog>
#include <span>
#include <vector>

#include "platform/windows/resource.h"

namespace win {

class TWindowsObject;

class DialogWidget : public QDialog {
 public:
  /// Builds the dialog and its controls; `owner` may be null.
  DialogWidget(const DialogTemplate& tpl, QWidget* owner, TWindowsObject* object);
  void SetInitialFocus();
  /// Sets the accessible description from the texts the program has put into the dialog.
  void Describe();
  /// Sends a command to the dialog object, as a control or key would.
  void SendCommand(int id);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void reject() override;
  void accept() override;

 private:
  struct Entry {
    QWidget* widget;
    const ControlTemplate* tpl;
    int group;  // index of the group's first control
  };
  void MoveInGroup(bool forward);
  /// Sends the command of the accelerator `event` presses; false when it presses none.
  bool Accelerate(QKeyEvent* event);
  void NameEdits();
  QRect Room(const Entry& control) const;
  void FitLabels();
  void FollowFocus(QWidget* focus);
  int DefaultId() const;
  TWindowsObject* object_;
  DWORD style_;
  std::span<const AcceleratorTemplate> accelerators_;
  std::vector<Entry> controls_;
};

/// Converts dialog units to pixels with the current base units.
QRect DialogUnitsToPixels(int x, int y, int cx, int cy);

}  // namespace win
