// Internal to platform/: the static text control. Plain text only (no markup, no mnemonics),
// word-wrapped, and a word too long for the line is broken anywhere instead of running out of
// the control. A text taller than the control scrolls inside it (a scroll bar on the right, the
// mouse wheel) instead of being cut off.
#pragma once

#include <QWidget>

class QScrollBar;

namespace win {

class StaticText : public QWidget {
 public:
  StaticText(Qt::Alignment alignment, QWidget* parent);
  /// One line instead of wrapped ones: a text too wide for the control is drawn with an
  /// ellipsis in its middle, and never scrolls. A screen reader still gets the whole text.
  void SetElided(bool elided);
  bool Elided() const { return elided_; }
  void SetText(const QString& text);
  QString Text() const { return text_; }
  /// The height of the text wrapped at `width` pixels, as it is drawn.
  int HeightForWidth(int width) const;
  /// Whether the text is taller than the control and scrolls.
  bool Scrolls() const;
  /// The width the text is wrapped at: the control's, less the scroll bar when it scrolls.
  int TextWidth() const;
  /// How far the text can scroll: the text's height less the control's.
  int ScrollRange() const;
  /// How far it has scrolled, and a page further down or back up.
  int ScrollPosition() const;
  void ScrollPage(bool down);

  // For layouts: a wrapped text is as tall as its lines at the width it is given.
  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return HeightForWidth(width); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void UpdateScrolling();
  QString text_;
  Qt::Alignment alignment_;
  QScrollBar* scroll_;
  bool elided_ = false;
};

}  // namespace win
