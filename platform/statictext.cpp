/*
 * Paints plain text with its own line layout and shows it to screen readers as static text.
 * SetText stores the string and asks for a repaint; paintEvent then lays out the whole text again
 * at the current width, so no layout has to be kept in step with a resize.
 */
#include "platform/statictext.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QTextLayout>

namespace win {

namespace {

// A screen reader meets a static text as a label, as it does the classic static control.
QAccessibleInterface* StaticTextAccessible(const QString&, QObject* object) {
  auto* text = dynamic_cast<StaticText*>(object);
  return text ? new QAccessibleWidget(text, QAccessible::StaticText) : nullptr;
}

}  // namespace

StaticText::StaticText(Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), alignment_(alignment) {
  // The initializer of a function-local static runs once, so the factory is installed with the
  // first control and not again for later ones.
  static const bool accessible = (QAccessible::installFactory(StaticTextAccessible), true);
  (void)accessible;
  setFocusPolicy(Qt::NoFocus);
}

void StaticText::SetText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  update();
}

void StaticText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  QTextOption option(alignment_ | Qt::AlignTop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  QTextLayout layout(text_, font());
  layout.setTextOption(option);
  layout.beginLayout();
  qreal y = 0;
  const qreal lineHeight = fontMetrics().height();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width());
    line.setPosition(QPointF(0, y));
    y += lineHeight;
  }
  layout.endLayout();
  layout.draw(&painter, QPointF(0, 0));
}

}  // namespace win
