// The program on a screen of twice the usual pixel density: layouts keep their sizes in
// pixels of the desktop's scale, and the pixel-art icon stays crisp instead of blurred.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "drill/drilldialogs.h"
#include "drill_fixture.h"
#include "platform/windows/owl.h"
#include "platform/windows/testseam.h"
#include "platform/windows/user.h"
#include "questionfile/openfile.h"
#include "resources/resources.h"

namespace recallix {
namespace {

constexpr int kDensity = 2;

using win::testing::Image;
using win::testing::Modal;

// Each pixel of the 32 x 32 icon must cover a whole `scale` x `scale` block of one colour; a
// smooth scaling mixes neighbours at every edge. A blank picture has one colour, the icon
// several.
void ExpectCrispIcon(const Image& image, int scale) {
  ASSERT_EQ(image.width, 32 * scale);
  ASSERT_EQ(image.height, 32 * scale);
  std::set<win::DWORD> colours;
  int mixedBlocks = 0;
  for (int y = 0; y < image.height; y += scale) {
    for (int x = 0; x < image.width; x += scale) {
      const win::DWORD block = image.At(x, y);
      colours.insert(block);
      bool mixed = false;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) mixed |= image.At(x + dx, y + dy) != block;
      }
      mixedBlocks += mixed;
    }
  }
  EXPECT_EQ(mixedBlocks, 0) << "at " << scale << " times";
  EXPECT_GE(colours.size(), 4u);
}

class WindowWithIcon : public win::TWindow {
 public:
  WindowWithIcon() : TWindow(nullptr, "Recallix") {}
  const char* GetClassName() override { return "WindowWithIcon"; }
  void GetWindowClass(win::WNDCLASS& wndClass) override {
    TWindow::GetWindowClass(wndClass);
    wndClass.hIcon = win::LoadIcon(recallix::Instance(), "RECALLIX");
  }
};

class HighDensityTest : public testing::DrillFixture {};

TEST_F(HighDensityTest, TheQuestionDialogKeepsItsLayoutAndACrispIcon) {
  std::memset(OpenFile().QuestionText, 'q', 65);
  seam_.Expect([](Modal& m) {
    // The worked values at base units 8 and 16 hold in the desktop's pixels, whatever the
    // density of the screen.
    const win::RECT window = m.WindowRect();
    EXPECT_EQ(window.left, 62);
    EXPECT_EQ(window.top, 62);
    EXPECT_EQ(window.right - window.left, 526);
    EXPECT_EQ(window.bottom - window.top, 154);
    const win::RECT text = m.ControlRect(20);
    EXPECT_EQ(text.right - text.left, 492);
    EXPECT_EQ(text.bottom - text.top, 60);
    const win::RECT icon = m.ControlRect(22);
    EXPECT_EQ(icon.left, 240);
    EXPECT_EQ(icon.right - icon.left, 32);
    EXPECT_EQ(icon.bottom - icon.top, 32);
    ExpectCrispIcon(win::testing::WindowImage(win::GetDlgItem(m.Handle(), 22)), kDensity);
    m.PressEscape();
  });
  ShowQuestion(OpenFile().QuestionText, &main_);
}

// At twice the density the test screen is 300 pixels high: the longest answer in capitals
// does not fit even in a dialog as high as the screen, so it scrolls inside its control, and
// the dialog stands whole on the screen with every button.
TEST_F(HighDensityTest, AnAnswerTallerThanTheScreenScrollsInsideItsControl) {
  std::string capitals;
  while (capitals.size() < kEntryTextSize - 1) capitals += "WMWMWMWMWMW ";
  capitals.resize(kEntryTextSize - 1);
  std::memcpy(OpenFile().AnswerText, capitals.c_str(), kEntryTextSize);
  seam_.Expect([](Modal& m) {
    win::RECT screen;
    ASSERT_TRUE(win::GetWorkArea(m.Handle(), &screen));
    const win::RECT window = m.WindowRect();
    EXPECT_EQ(window.top, screen.top);
    EXPECT_EQ(window.bottom, screen.bottom);
    EXPECT_TRUE(m.Scrolls(104));
    for (const std::string& cut : m.CutTexts()) ADD_FAILURE() << cut;
    // Read on with the keyboard, the focus staying on "Next Question".
    EXPECT_EQ(m.ScrollPosition(104), 0);
    m.PressPage(true);
    const int page = m.ScrollPosition(104);
    EXPECT_GT(page, 0);
    m.PressPage(false);
    EXPECT_EQ(m.ScrollPosition(104), 0);
    EXPECT_EQ(m.FocusedId(), win::IDOK);
    m.PressEscape();
  });
  ShowAnswer(OpenFile().AnswerText, &main_);
}

TEST_F(HighDensityTest, TheWindowIconGivesTheDesktopCrispLargerSizes) {
  WindowWithIcon window;
  ASSERT_TRUE(window.Create());
  for (int scale : {1, 2, 4, 8}) {
    ExpectCrispIcon(win::testing::WindowIconImage(window.HWindow, 32 * scale), scale);
  }
}

}  // namespace
}  // namespace recallix

int main(int argc, char** argv) {
  setenv("QT_SCALE_FACTOR", "2", 1);
  win::testing::InitTestApplication(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
