#include "platform/windows/statictext.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QWheelEvent>
#include <memory>
#include <vector>

namespace win {

namespace {

// A screen reader meets a static text as a label, as it does the classic static control.
QAccessibleInterface* StaticTextAccessible(const QString&, QObject* object) {
  auto* text = dynamic_cast<StaticText*>(object);
  return text ? new QAccessibleWidget(text, QAccessible::StaticText) : nullptr;
}

// The text split at its line breaks: LF, CR LF, a lone CR, or the paragraph separator.
QStringList Paragraphs(const QString& text) {
  QStringList paragraphs;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'\n' && c != u'\r' && c != QChar::ParagraphSeparator) continue;
    paragraphs << text.mid(start, i - start);
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  paragraphs << text.mid(start);
  return paragraphs;
}

// The text's paragraphs (split at line breaks), each laid out in lines of `width` pixels, one
// font height apart, below the one before; returns the height. Each paragraph runs in its own
// direction, that of its first strong character (the Unicode bidirectional algorithm's rule),
// so a Hebrew question reads right to left even in a left-to-right dialog, and a left-aligned
// control aligns it to its start side, the right (a right-aligned one to its end, the left).
int Lay(const QString& text, const QFont& font, Qt::Alignment alignment, int width, int lineHeight,
        std::vector<std::unique_ptr<QTextLayout>>* laid) {
  int y = 0;
  for (const QString& paragraph : Paragraphs(text)) {
    auto layout = std::make_unique<QTextLayout>(paragraph, font);
    const Qt::LayoutDirection direction =
        paragraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    // Left and right are the start and end sides: they swap in a right-to-left paragraph.
    QTextOption option(QStyle::visualAlignment(direction, alignment) | Qt::AlignTop);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, y));
      y += lineHeight;
    }
    layout->endLayout();
    if (laid != nullptr) laid->push_back(std::move(layout));
  }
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

void StaticText::SetElided(bool elided) {
  elided_ = elided;
  UpdateScrolling();
  updateGeometry();
  update();
}

QSize StaticText::sizeHint() const {
  const int line = fontMetrics().height();
  return {std::max(line, width()), HeightForWidth(std::max(line, width()))};
}

void StaticText::SetText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  UpdateScrolling();
  updateGeometry();
  update();
}

int StaticText::HeightForWidth(int width) const {
  if (elided_) return fontMetrics().height();
  return Lay(text_, font(), alignment_, width, fontMetrics().height(), nullptr);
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
  if (elided_ || HeightForWidth(width()) <= height()) {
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
  if (elided_) {
    const QString shown = fontMetrics().elidedText(text_, Qt::ElideMiddle, width());
    painter.drawText(rect(), static_cast<int>(alignment_ | Qt::AlignTop) | Qt::TextSingleLine,
                     shown);
    return;
  }
  std::vector<std::unique_ptr<QTextLayout>> layouts;
  Lay(text_, font(), alignment_, TextWidth(), fontMetrics().height(), &layouts);
  for (const auto& layout : layouts) layout->draw(&painter, QPointF(0, -scroll_->value()));
}

}  // namespace win
