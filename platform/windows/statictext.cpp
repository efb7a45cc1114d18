#include "platform/windows/statictext.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QWheelEvent>

namespace win {

namespace {

// A screen reader meets a static text as a label, as it does the classic static control.
QAccessibleInterface* StaticTextAccessible(const QString&, QObject* object) {
  auto* text = dynamic_cast<StaticText*>(object);
  return text ? new QAccessibleWidget(text, QAccessible::StaticText) : nullptr;
}

// Lays `text` out in lines of `width` pixels, one font height apart; returns the height.
int Lay(QTextLayout& layout, int width, int lineHeight) {
  layout.beginLayout();
  int y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += lineHeight;
  }
  layout.endLayout();
  return y;
}

}  // namespace

StaticText::StaticText(Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), alignment_(alignment), scroll_(new QScrollBar(Qt::Vertical, this)) {
  static const bool accessible = (QAccessible::installFactory(StaticTextAccessible), true);
  (void)accessible;
  setFocusPolicy(Qt::NoFocus);
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->hide();
  connect(scroll_, &QScrollBar::valueChanged, this, [this] { update(); });
}

void StaticText::SetText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  UpdateScrolling();
  update();
}

int StaticText::HeightForWidth(int width) const {
  QTextOption option(alignment_ | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QTextLayout layout(text_, font());
  layout.setTextOption(option);
  return Lay(layout, width, fontMetrics().height());
}

bool StaticText::Scrolls() const { return !scroll_->isHidden(); }

int StaticText::TextWidth() const { return Scrolls() ? width() - scroll_->width() : width(); }

int StaticText::ScrollRange() const { return Scrolls() ? scroll_->maximum() : 0; }

int StaticText::ScrollPosition() const { return scroll_->value(); }

void StaticText::ScrollPage(bool down) {
  scroll_->triggerAction(down ? QAbstractSlider::SliderPageStepAdd
                              : QAbstractSlider::SliderPageStepSub);
}

void StaticText::UpdateScrolling() {
  if (HeightForWidth(width()) <= height()) {
    scroll_->hide();
    scroll_->setValue(0);
    return;
  }
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
  scroll_->setGeometry(width() - bar, 0, bar, height());
  const int line = fontMetrics().height();
  scroll_->setRange(0, std::max(0, HeightForWidth(width() - bar) - height()));
  scroll_->setPageStep(std::max(line, height() - line));
  scroll_->setSingleStep(line);
  scroll_->show();
}

void StaticText::resizeEvent(QResizeEvent*) { UpdateScrolling(); }

void StaticText::wheelEvent(QWheelEvent* event) {
  if (!Scrolls()) {
    event->ignore();
    return;
  }
  QApplication::sendEvent(scroll_, event);
}

void StaticText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setClipRect(0, 0, TextWidth(), height());
  QTextOption option(alignment_ | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QTextLayout layout(text_, font());
  layout.setTextOption(option);
  Lay(layout, TextWidth(), fontMetrics().height());
  layout.draw(&painter, QPointF(0, -scroll_->value()));
}

}  // namespace win
