// Internal to platform/: the static text control. Plain text only (no markup, no mnemonics),
// word-wrapped, and a word too long for the line is broken anywhere instead of running out of
// the control.
#pragma once

#include <QWidget>

namespace win {

class StaticText : public QWidget {
 public:
  StaticText(Qt::Alignment alignment, QWidget* parent);
  void SetText(const QString& text);
  QString Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  Qt::Alignment alignment_;
};

}  // namespace win
