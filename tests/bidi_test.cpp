// Right-to-left text as the drill shows it: Hebrew, Arabic and mixed paragraphs, each laid out
// by the Unicode bidirectional algorithm in the direction of its first strong character and
// aligned to its start side. The static text control is rendered and compared pixel for pixel
// with Qt's own text layout of the same paragraphs at the same width in its automatic
// direction, which the control does not use, and the question and answer dialogs are rendered
// as the user sees them.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cstring>
#include <string>
#include <vector>

#include "drill/drilldialogs.h"
#include "drill_fixture.h"
#include "platform/windows/qtbridge.h"
#include "platform/windows/statictext.h"
#include "platform/windows/testseam.h"
#include "platform/windows/user.h"
#include "questionfile/openfile.h"

namespace recallix {
namespace {

using win::testing::Modal;

// Lays `paragraph` out in lines of `width` from `y`, one font height apart; returns the end.
int LayOut(QTextLayout& layout, int width, int y) {
  const int lineHeight = QFontMetrics(layout.font()).height();
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += lineHeight;
  }
  layout.endLayout();
  return y;
}

// The text drawn black on white by Qt's text layout: each paragraph in Qt's automatic direction
// (the first strong character's), aligned to its start side, lines one font height apart.
QImage Reference(const QString& text, const QFont& font, QSize size, int width) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  int y = 0;
  for (const QString& paragraph : text.split(u'\n')) {
    QTextLayout layout(paragraph, font);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    LayOut(layout, width, y);
    // The direction Qt chose shows where the paragraph's first character went: at the right end
    // of its first line in a right-to-left paragraph. That is the start side to align to.
    const QTextLine first = layout.lineAt(0);
    if (first.textLength() > 0 && first.cursorToX(0) > first.cursorToX(first.textLength())) {
      option.setAlignment(Qt::AlignRight | Qt::AlignTop);
      layout.setTextOption(option);
    }
    y = LayOut(layout, width, y);
    layout.draw(&painter, QPointF(0, 0));
  }
  return image;
}

// The control drawn black on white, its background left out.
QImage Rendered(win::StaticText& control) {
  QImage image(control.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPalette palette = control.palette();
  palette.setColor(QPalette::WindowText, Qt::black);
  control.setPalette(palette);
  control.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The columns between the leftmost and the rightmost pixel that is not white, in rows
// [top, bottom); {-1, -1} when there is none.
std::pair<int, int> Ink(const QImage& image, int top, int bottom) {
  int left = -1, right = -1;
  for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == qRgb(255, 255, 255)) continue;
      if (left < 0 || x < left) left = x;
      right = std::max(right, x);
    }
  }
  return {left, right};
}

struct Paragraphs {
  const char* name;
  QString text;
  std::vector<bool> rightToLeft;  // per paragraph
};

const Paragraphs kCases[] = {
    {"Hebrew question", QStringLiteral(u"מהי בירת ישראל?"), {true}},
    {"Arabic paragraph", QStringLiteral(u"ما هي عاصمة مصر؟ القاهرة هي أكبر مدينة عربية."), {true}},
    {"Hebrew with English inside", QStringLiteral(u"המילה hello פירושה שלום."), {true}},
    {"English with Hebrew inside", QStringLiteral(u"The word שלום means peace."), {false}},
    {"a Hebrew then an English paragraph",
     QStringLiteral(u"שלום עולם!\nHello, world!\nمرحبا بالعالم."),
     {true, false, true}},
    // A number or a blank in front is neutral: the first strong character decides.
    {"digits before Arabic", QStringLiteral(u"12. ما هذا؟"), {true}},
};

class BidiTest : public testing::DrillFixture {
 protected:
  void SetUp() override {
    DrillFixture::SetUp();
    const QFontMetrics metrics{QFont()};
    ASSERT_TRUE(metrics.inFontUcs4(0x05D0) && metrics.inFontUcs4(0x0627))
        << "no Hebrew or Arabic in the font " << QFont().family().toStdString();
  }
};

TEST_F(BidiTest, EachParagraphRunsInItsOwnDirectionAndStartsOnItsOwnSide) {
  for (const Paragraphs& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const int width : {600, 140}) {  // on one line each, and wrapped
      SCOPED_TRACE(width);
      win::StaticText control(Qt::AlignLeft, nullptr);
      const int lineHeight = control.fontMetrics().height();
      control.resize(width, 12 * lineHeight);
      control.SetText(c.text);
      const QImage image = Rendered(control);
      EXPECT_EQ(image, Reference(c.text, control.font(), control.size(), width));
      if (width != 600) continue;
      // One line per paragraph: a right-to-left one ends at the right edge, a left-to-right one
      // starts at the left.
      ASSERT_EQ(control.HeightForWidth(width), lineHeight * static_cast<int>(c.rightToLeft.size()));
      for (std::size_t p = 0; p < c.rightToLeft.size(); ++p) {
        const auto [left, right] =
            Ink(image, static_cast<int>(p) * lineHeight, static_cast<int>(p + 1) * lineHeight);
        ASSERT_GE(left, 0) << "paragraph " << p << " shows nothing";
        if (c.rightToLeft[p]) {
          EXPECT_GT(left, width / 3) << "paragraph " << p;
          EXPECT_GE(right, width - 4) << "paragraph " << p;
        } else {
          EXPECT_LE(left, 3) << "paragraph " << p;
          EXPECT_LT(right, width * 2 / 3) << "paragraph " << p;
        }
      }
    }
  }
}

// A question mark ends a Hebrew question: on its left, where the sentence ends.
TEST_F(BidiTest, TheQuestionMarkOfAHebrewQuestionStandsAtItsLeftEnd) {
  win::StaticText control(Qt::AlignLeft, nullptr);
  control.resize(600, 3 * control.fontMetrics().height());
  control.SetText(QStringLiteral(u"מהי בירת ישראל?"));
  const QImage question = Rendered(control);
  control.SetText(QStringLiteral(u"מהי בירת ישראל"));
  const QImage withoutMark = Rendered(control);
  const auto [left, right] = Ink(question, 0, question.height());
  const auto [leftWithout, rightWithout] = Ink(withoutMark, 0, withoutMark.height());
  EXPECT_LT(left, leftWithout) << "the mark adds ink on the left";
  EXPECT_EQ(right, rightWithout) << "and none on the right";
}

// In the drill: a Hebrew question in the question dialog, its English answer in the answer
// dialog, each control drawn as the reference draws its text at the control's width; and the
// dialog sized to the text holds it whole.
TEST_F(BidiTest, ARightToLeftQuestionWithALeftToRightAnswer) {
  const std::string question =
      "מהי בירת ישראל? (שאלה ארוכה מאוד על ההיסטוריה של העיר, "
      "על אנשיה ועל המקומות הקדושים בה, שנמשכת על פני כמה שורות)";
  const std::string answer = "Jerusalem";
  auto check = [](int id, const char* what, bool rightToLeft) {
    return [=](Modal& m) {
      for (const std::string& cut : m.CutTexts()) ADD_FAILURE() << what << ": " << cut;
      auto* control =
          dynamic_cast<win::StaticText*>(win::WidgetOf(win::GetDlgItem(m.Handle(), id)));
      ASSERT_NE(control, nullptr);
      const QImage image = Rendered(*control);
      EXPECT_EQ(image,
                Reference(control->Text(), control->font(), control->size(), control->TextWidth()))
          << what;
      const auto [left, right] = Ink(image, 0, control->fontMetrics().height());
      if (rightToLeft) {
        EXPECT_GE(right, control->TextWidth() - 4) << what;
      } else {
        EXPECT_LE(left, 3) << what;
      }
      m.PressEscape();
    };
  };
  // The dialogs copy whole entry buffers, as the drill hands them.
  std::strncpy(OpenFile().QuestionText, question.c_str(), kEntryTextSize - 1);
  std::strncpy(OpenFile().AnswerText, answer.c_str(), kEntryTextSize - 1);
  seam_.Expect(check(20, "question", true));
  ShowQuestion(OpenFile().QuestionText, &main_);
  seam_.Expect(check(104, "answer", false));
  ShowAnswer(OpenFile().AnswerText, &main_);
}

}  // namespace
}  // namespace recallix
