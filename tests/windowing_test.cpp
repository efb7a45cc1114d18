// The class library and window functions on the real Qt widgets, driven through the test seam.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "platform/windows/owl.h"
#include "platform/windows/testseam.h"
#include "platform/windows/user.h"

namespace {

using win::ControlClass;
using win::ControlTemplate;
using win::DialogTemplate;
using win::testing::Modal;
using win::testing::ModalKind;
using win::testing::Seam;

constexpr win::DWORD kChild = win::WS_CHILD | win::WS_VISIBLE;

// Shaped like the priority options dialog: three radio buttons and three edits in one group.
constexpr ControlTemplate kOptionsControls[] = {
    {ControlClass::Button, 120, "First", 24, 24, 132, 12, 0x50010009},
    {ControlClass::Button, 121, "Second", 24, 40, 136, 12, 0x50010009},
    {ControlClass::Button, 122, "Third", 24, 56, 136, 12, 0x50010009},
    {ControlClass::Edit, 123, "", 64, 92, 20, 12, 0x50810000},
    {ControlClass::Edit, 124, "", 64, 112, 20, 12, 0x50810000},
    {ControlClass::Edit, 125, "", 104, 112, 16, 12, 0x50810000},
    {ControlClass::Button, 126, "Nested", 8, 136, 176, 14, 0x50030000},
    {ControlClass::Button, 1, "OK", 8, 176, 72, 14, 0x50030001},
    {ControlClass::Button, 2, "Cancel", 112, 176, 72, 14, 0x50030000},
    {ControlClass::Button, 113, "Box", 8, 80, 80, 48, 0x50000007},
};
// Shaped like the answer dialog: a 1024-byte static and buttons that end with their own id.
constexpr ControlTemplate kTextControls[] = {
    {ControlClass::Static, 20, "Text", 8, 8, 240, 12, kChild | win::WS_GROUP | win::SS_LEFT},
    {ControlClass::Button, 1, "Next", 8, 28, 104, 14,
     kChild | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON},
    {ControlClass::Button, 105, "Again", 8, 48, 104, 14, kChild | win::WS_TABSTOP},
    {ControlClass::Button, 2, "Exit", 6, 68, 244, 14, kChild | win::WS_TABSTOP},
};
// Position and size are in dialog units, not pixels. At the fixture's 8 by 16 base units a unit is
// two pixels both ways, so 192 by 197 gives the client area of 384 by 394 that
// TemplateUnitsBecomePixelsWithTheBaseUnits expects.
constexpr DialogTemplate kOptions{"OPTIONS", 40,         40,        192,
                                  197,       0x80C00080, "Options", kOptionsControls};
constexpr DialogTemplate kText{
    "TEXT", 18,           18, 256, 90, win::WS_VISIBLE | win::WS_CAPTION | win::DS_MODALFRAME,
    "Text", kTextControls};
// Shaped like the text dialog, with a system menu, and with a sizing border.
constexpr DialogTemplate kWithSystemMenu{
    "SYSMENU",
    18,
    18,
    256,
    90,
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME,
    "System menu",
    kTextControls};
// Has neither WS_SYSMENU nor DS_MODALFRAME, so the hints test expects a resizable dialog without a
// close box.
constexpr DialogTemplate kSizable{"SIZABLE",
                                  18,
                                  18,
                                  256,
                                  90,
                                  win::WS_POPUP | win::WS_CAPTION | win::WS_THICKFRAME,
                                  "Sizing border",
                                  kTextControls};
// Dialog classes name their template by string, so a new template must be listed here to be found.
// "NO_SUCH_TEMPLATE" must stay absent, because a test relies on that lookup failing.
constexpr const DialogTemplate* kDialogs[] = {&kOptions, &kText, &kWithSystemMenu, &kSizable};
constexpr win::ResourceModule kModule{kDialogs, {}, {}};

#pragma pack(push, 1)
// Transfer buffer of OptionsDialog. The fields lie in the order in which its constructor makes the
// controls: a word per radio button, then a character array per edit, terminator included.
// Reordering either side alone would put values in the wrong controls.
struct OptionsRecord {
  win::WORD choice[3];
  char low[4];
  char high[4];
  char frequency[3];
};
#pragma pack(pop)
// Three two-byte words plus 4, 4 and 3 characters make 17. Without the packing the words'
// alignment would round the size up to 18, and the memcmp checks would take in a padding byte.
static_assert(sizeof(OptionsRecord) == 17);

// Supplies kModule as the source of dialog templates. InitMainWindow is empty because the fixture
// creates its own owner window.
class TestApplication : public win::TApplication {
 public:
  TestApplication() : TApplication("Test", &kModule) {}
  void InitMainWindow() override {}
};

class OptionsDialog : public win::TDialog {
 public:
  // The children are made in the order of the fields of OptionsRecord, and the length given to an
  // edit equals the size of its array. With 4 an edit holds three characters and the terminator,
  // with 3 it holds two.
  OptionsDialog(win::TWindowsObject* parent, OptionsRecord* record) : TDialog(parent, "OPTIONS") {
    new win::TRadioButton(this, 120);
    new win::TRadioButton(this, 121);
    new win::TRadioButton(this, 122);
    new win::TEdit(this, 123, 4);
    new win::TEdit(this, 124, 4);
    new win::TEdit(this, 125, 3);
    SetTransferBuffer(record);
  }
};

class TextDialog : public win::TDialog {
 public:
  // The buffer must have room for 1024 bytes, the length given to the static, since a dialog ended
  // with OK writes the text back into it.
  TextDialog(win::TWindowsObject* parent, char* buffer) : TDialog(parent, "TEXT") {
    new win::TStatic(this, 20, 1024);
    SetTransferBuffer(buffer);
    // Ends the dialog with the button's own id. ResultsFromClicksEnterEscapeAndClose expects the
    // buffer to be left as it was on this way out, unlike with OK.
    BindCommand(105, [this] { EndDlg(105); });
  }
};

// Handlers are queued on the seam before the call that opens a modal, because that call does not
// return until the modal is closed. The handler runs inside the call, so it may capture the test's
// locals by reference. Members are built in the order application, owner, seam and destroyed in
// reverse.
class WindowingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixed base units make the pixel numbers in the tests independent of the font of the machine.
    win::SetDialogBaseUnits(8, 16);
    owner_.Create();
    owner_.Show(win::SW_SHOWNORMAL);
  }
  void TearDown() override {
    // The message is evaluated only when the check fails, so front() is not reached on an empty
    // list.
    EXPECT_TRUE(seam_.Failures().empty()) << seam_.Failures().front();
    // A handler still queued means that a modal the test expected did not come up.
    EXPECT_EQ(seam_.Pending(), 0u);
    // Takes back the units set above or by the test itself, such as 16 by 32, so they do not carry
    // over into the next test.
    win::SetDialogBaseUnits(0, 0);
  }
  TestApplication app_;
  win::TWindow owner_{nullptr, "Owner"};
  Seam seam_;
};

TEST_F(WindowingTest, MessageBoxShowsPlainTextWithItsIconAndOneButton) {
  struct Case {
    win::UINT style;
    const char* icon;
  };
  const Case cases[] = {{16, "critical"}, {48, "warning"}, {64, "information"}};
  for (const Case& c : cases) {
    std::string buttons;
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.Kind(), ModalKind::MessageBox);
      buttons = m.ControlText(win::IDOK);
      // An empty text stands for a button the box does not have.
      EXPECT_EQ(m.ControlText(win::IDYES), "");
      m.Click(win::IDOK);
    });
    // The markup and the single and double ampersands must come through literally, neither
    // rendered as rich text nor taken as shortcut marks.
    EXPECT_EQ(win::MessageBox(owner_.HWindow, "<b>x</b> & &&y", "Cap & <i>", c.style), win::IDOK)
        << c.icon;
    EXPECT_FALSE(buttons.empty()) << c.icon;
  }
  ASSERT_EQ(seam_.Messages().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(seam_.Messages()[i].caption, "Cap & <i>");
    EXPECT_EQ(seam_.Messages()[i].text, "<b>x</b> & &&y");
    EXPECT_EQ(seam_.Messages()[i].style, cases[i].style);
    EXPECT_EQ(seam_.Messages()[i].owner, owner_.HWindow);
  }
}

TEST_F(WindowingTest, AnUnexpectedModalIsRecordedAndClosedInsteadOfHanging) {
  // No handler is queued, so the seam itself has to close the box and note a failure that names
  // its caption.
  win::MessageBox(nullptr, "nobody answers", "Stray", 48);
  ASSERT_EQ(seam_.Failures().size(), 1u);
  EXPECT_NE(seam_.Failures()[0].find("Stray"), std::string::npos);
  // The failure was wanted here; left in place it would trip the check in TearDown.
  seam_.Clear();
}

// Horizontal units are scaled by a quarter of the base width, vertical ones by an eighth of the
// base height. Edit 123 is at 64, 92 with size 20 by 12: at 8 by 16 its left is 64 * 8 / 4 = 128
// and its bottom (92 + 12) * 16 / 8 = 208. Doubling the base units doubles all of these.
TEST_F(WindowingTest, TemplateUnitsBecomePixelsWithTheBaseUnits) {
  struct Case {
    win::WORD bx, by;
    win::RECT edit123, client;
  };
  const Case cases[] = {
      {8, 16, {128, 184, 168, 208}, {0, 0, 384, 394}},
      {16, 32, {256, 368, 336, 416}, {0, 0, 768, 788}},
  };
  for (const Case& c : cases) {
    win::SetDialogBaseUnits(c.bx, c.by);
    OptionsRecord record{};
    seam_.Expect([&](Modal& m) {
      const win::RECT r = m.ControlRect(123);
      EXPECT_EQ(r.left, c.edit123.left);
      EXPECT_EQ(r.top, c.edit123.top);
      EXPECT_EQ(r.right, c.edit123.right);
      EXPECT_EQ(r.bottom, c.edit123.bottom);
      win::RECT client;
      win::GetClientRect(m.Handle(), &client);
      EXPECT_EQ(client.right, c.client.right);
      EXPECT_EQ(client.bottom, c.client.bottom);
      m.PressEscape();
    });
    EXPECT_EQ(app_.ExecDialog(new OptionsDialog(&owner_, &record)), 2);
  }
}

TEST_F(WindowingTest, TransferFillsTheControlsAndOkReadsThemBack) {
  // The strings are shorter than or just fill their arrays, and the rest is zeroed, so whole
  // records can be compared byte by byte.
  OptionsRecord record{{0, 0, 1}, "1", "3", "50"};
  seam_.Expect([&](Modal& m) {
    EXPECT_FALSE(m.IsChecked(120));
    EXPECT_TRUE(m.IsChecked(122));
    EXPECT_EQ(m.ControlText(123), "1");
    EXPECT_EQ(m.ControlText(124), "3");
    EXPECT_EQ(m.ControlText(125), "50");
    // Choosing the second button must also clear the third, which the record had checked; hence
    // {0, 1, 0} afterwards.
    m.Click(121);
    m.Type(123, "12345");  // at most three characters fit
    m.Type(125, "789");    // at most two
    m.Click(win::IDOK);
  });
  EXPECT_EQ(app_.ExecDialog(new OptionsDialog(&owner_, &record)), 1);
  const OptionsRecord expected{{0, 1, 0}, "123", "3", "78"};
  // Compares all 17 bytes, so the zeros behind the terminator in `high` count as well as the
  // visible text.
  EXPECT_EQ(std::memcmp(&record, &expected, sizeof record), 0)
      << record.choice[0] << record.choice[1] << record.choice[2] << " " << record.low << " "
      << record.high << " " << record.frequency;
}

TEST_F(WindowingTest, CancelAndEscapeReadNothingBack) {
  for (bool escape : {false, true}) {
    OptionsRecord record{{1, 0, 0}, "5", "7", "9"};
    const OptionsRecord before = record;
    // Both a radio button and an edit are changed first, so that a wrong transfer would show up in
    // the record.
    seam_.Expect([&](Modal& m) {
      m.Click(122);
      m.Type(123, "99");
      if (escape) {
        m.PressEscape();
      } else {
        m.Click(win::IDCANCEL);
      }
    });
    EXPECT_EQ(app_.ExecDialog(new OptionsDialog(&owner_, &record)), 2);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0);
  }
}

TEST_F(WindowingTest, ResultsFromClicksEnterEscapeAndClose) {
  struct Case {
    const char* name;
    std::function<void(Modal&)> act;
    int result;
    // True for the ways out that end in OK, result 1; the others must leave the caller's buffer
    // alone.
    bool transferred;
  };
  const Case cases[] = {
      {"click default", [](Modal& m) { m.Click(1); }, 1, true},
      {"enter", [](Modal& m) { m.PressEnter(); }, 1, true},
      {"click handler", [](Modal& m) { m.Click(105); }, 105, false},
      {"enter on focused push button",
       [](Modal& m) {
         m.PressTab();  // from "Next" to "Again"
         EXPECT_EQ(m.FocusedId(), 105);
         m.PressEnter();
       },
       105, false},
      {"escape", [](Modal& m) { m.PressEscape(); }, 2, false},
      {"window manager close", [](Modal& m) { m.RequestClose(); }, 2, false},
  };
  for (const Case& c : cases) {
    std::array<char, 1024> buffer{};
    // Fills the buffer to its limit: 1023 characters and the terminator, the longest text a length
    // of 1024 allows.
    std::memset(buffer.data(), 'q', 1023);
    buffer[1023] = '\0';
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.ControlText(20), std::string(1023, 'q')) << c.name;
      EXPECT_EQ(m.FocusedId(), 1) << c.name;
      // Alters the control after the transfer in, so the buffer shows afterwards whether the text
      // was read back.
      win::SetWindowText(win::GetDlgItem(m.Handle(), 20), "changed");
      c.act(m);
    });
    EXPECT_EQ(app_.ExecDialog(new TextDialog(&owner_, buffer.data())), c.result) << c.name;
    EXPECT_EQ(std::string(buffer.data()), c.transferred ? "changed" : std::string(1023, 'q'))
        << c.name;
  }
}

TEST_F(WindowingTest, TabAndArrowsMoveAsInAClassicDialog) {
  OptionsRecord record{{1, 0, 0}, "1", "3", "50"};
  seam_.Expect([&](Modal& m) {
    EXPECT_EQ(m.FocusedId(), 120);
    // The arrow moves the focus and the check mark together. Tab, further down, goes on to the
    // next radio button instead of leaving the group.
    m.PressArrow(true);
    EXPECT_EQ(m.FocusedId(), 121);
    EXPECT_TRUE(m.IsChecked(121));
    EXPECT_FALSE(m.IsChecked(120));
    m.PressTab();
    EXPECT_EQ(m.FocusedId(), 122);
    m.PressTab();
    EXPECT_EQ(m.FocusedId(), 123);
    m.PressTab(true);
    EXPECT_EQ(m.FocusedId(), 122);
    m.PressEscape();
  });
  app_.ExecDialog(new OptionsDialog(&owner_, &record));
}

// As in a classic dialog, the push button with the focus is the default one (drawn so, and
// pressed by Enter); while the focus is on any other control the template's default is.
TEST_F(WindowingTest, TheDefaultButtonFollowsTheFocus) {
  OptionsRecord record{{1, 0, 0}, "1", "3", "50"};
  seam_.Expect([&](Modal& m) {
    EXPECT_EQ(m.FocusedId(), 120);
    EXPECT_EQ(m.DefaultButtonId(), win::IDOK);
    // Pairs of the control focused after a Tab and the default button then. Only the push buttons
    // 126 and 2 take the default away from OK. The group box 113 is passed over, and the last pair
    // shows the focus wrapping round to the first control.
    const std::pair<int, int> afterTab[] = {{121, 1},   {122, 1}, {123, 1}, {124, 1}, {125, 1},
                                            {126, 126}, {1, 1},   {2, 2},   {120, 1}};
    for (auto [focused, drawn] : afterTab) {
      m.PressTab();
      EXPECT_EQ(m.FocusedId(), focused);
      EXPECT_EQ(m.DefaultButtonId(), drawn) << "focus on " << focused;
    }
    // Steps back from 120 over the wrap to Cancel.
    m.PressTab(true);
    EXPECT_EQ(m.DefaultButtonId(), win::IDCANCEL);
    m.PressEnter();  // Cancel, drawn as the default, is the one Enter presses
  });
  EXPECT_EQ(app_.ExecDialog(new OptionsDialog(&owner_, &record)), 2);
}

// A message box stands centred over its owner; one whose owner is null or not shown stands
// over the topmost dialog instead of over the middle of the screen.
TEST_F(WindowingTest, MessageBoxesAreCentredOverTheirOwner) {
  win::SetWindowPos(owner_.HWindow, nullptr, 20, 30, 700, 400, win::SWP_NOZORDER);
  win::TWindow hidden{nullptr, "Hidden"};
  // Created but not shown, so it has a handle yet cannot serve as a place to centre on.
  hidden.Create();
  auto centre = [](const win::RECT& r) {
    return std::pair<int, int>{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  auto expectOver = [&](win::HWND over, const char* what) {
    // `over` and `what` are captured by value because the handler runs after expectOver has
    // returned; `centre` is a local of the test and outlives it.
    seam_.Expect([&, over, what](Modal& m) {
      win::RECT expected;
      win::GetWindowRect(over, &expected);
      const auto [x, y] = centre(m.WindowRect());
      // One pixel of tolerance, since halving odd sums in whole numbers can shift a centre.
      EXPECT_NEAR(x, centre(expected).first, 1) << what;
      EXPECT_NEAR(y, centre(expected).second, 1) << what;
      m.Click(win::IDOK);
    });
  };
  expectOver(owner_.HWindow, "owned by the main window");
  win::MessageBox(owner_.HWindow, "Text", "Caption", 64);
  std::array<char, 1024> buffer{};
  seam_.Expect([&](Modal& dialog) {
    // Queued from within the running handler, just before the box it is meant for, as the dialog
    // stays open beneath both boxes.
    expectOver(dialog.Handle(), "owner null");
    win::MessageBox(nullptr, "Text", "Caption", 64);
    expectOver(dialog.Handle(), "owner not shown");
    win::MessageBox(hidden.HWindow, "Text", "Caption", 64);
    dialog.PressEscape();
  });
  app_.ExecDialog(new TextDialog(&owner_, buffer.data()));
}

// A template without a sizing border makes a dialog of fixed size, which SetWindowPos moves
// to the size it sets; without a system menu it has no close box; none has a maximise or
// minimise box.
TEST_F(WindowingTest, DialogsWithoutASizingBorderHaveAFixedSize) {
  struct Case {
    const char* templateName;
    bool fixed, closeBox;
  };
  const Case cases[] = {{"TEXT", true, false}, {"SYSMENU", true, true}, {"SIZABLE", false, false}};
  // Adds no control objects and no transfer buffer, so the hints come from the template alone.
  struct Styled : win::TDialog {
    Styled(win::TWindowsObject* parent, const char* name) : TDialog(parent, name) {}
  };
  for (const Case& c : cases) {
    seam_.Expect([&](Modal& m) {
      // Also done for the fixed dialogs: a fixed size keeps the user from resizing, not the
      // program.
      win::SetWindowPos(m.Handle(), nullptr, 50, 60, 400, 300, 0);
      const win::RECT r = m.WindowRect();
      EXPECT_EQ(r.right - r.left, 400);
      EXPECT_EQ(r.bottom - r.top, 300);
      const win::testing::WindowHints hints = m.Hints();
      EXPECT_EQ(hints.fixedSize, c.fixed) << c.templateName;
      EXPECT_EQ(hints.closeBox, c.closeBox) << c.templateName;
      EXPECT_FALSE(hints.maximizeBox) << c.templateName;
      EXPECT_FALSE(hints.minimizeBox) << c.templateName;
      m.PressEscape();
    });
    EXPECT_EQ(app_.ExecDialog(new Styled(&owner_, c.templateName)), 2);
  }
}

// Page Down in a text that scrolls moves it by the control's height less one line, so that the
// line just read stays in sight, as text views keep it.
TEST_F(WindowingTest, PageDownKeepsTheLineJustReadInSight) {
  std::string words;
  while (words.size() < 1000) words += "word ";
  // The loop stops at exactly 1000 characters, 200 times "word ", so the zeros left in the buffer
  // terminate the copied text.
  std::array<char, 1024> buffer{};
  std::memcpy(buffer.data(), words.data(), words.size());
  seam_.Expect([](Modal& m) {
    ASSERT_TRUE(m.Scrolls(20));
    const win::RECT r = m.ControlRect(20);
    m.PressPage(true);
    const int page = m.ScrollPosition(20);
    EXPECT_GT(page, 0);
    // A step of the full height or more would fail here; it must be smaller so that a line stays
    // visible.
    EXPECT_LT(page, r.bottom - r.top);
    m.PressPage(true);
    // The text must be long enough for two full pages. If it ended sooner, the second step would
    // be cut short and the position would not be twice the first.
    EXPECT_EQ(m.ScrollPosition(20), 2 * page);
    m.PressEscape();
  });
  app_.ExecDialog(new TextDialog(&owner_, buffer.data()));
}

TEST_F(WindowingTest, NestedModalsRunToAnyDepth) {
  // Options dialog -> text dialog above it -> message box above that.
  struct Outer : OptionsDialog {
    Outer(win::TWindowsObject* parent, OptionsRecord* record) : OptionsDialog(parent, record) {
      BindCommand(126, [this] {
        nestedResult = win::GetApplication()->ExecDialog(new TextDialog(this, text));
      });
    }
    // Transfer buffer of the inner dialog, as large as the static's length of 1024.
    char text[1024] = "inner";
    int nestedResult = 0;
  };
  OptionsRecord record{{1, 0, 0}, "1", "3", "50"};
  auto* outer = new Outer(&owner_, &record);
  // Read in the handler while the outer dialog is still up; the object is not touched after
  // ExecDialog.
  int* nested = &outer->nestedResult;
  int boxResult = 0;
  win::HWND textDialog = nullptr;
  // The handlers are taken in the order the modals open: options dialog, text dialog, message box.
  // They run nested, so Click(126) returns here only after the inner two have finished, and the
  // result 105 can be checked at once.
  seam_.Expect([&](Modal& m) {
    EXPECT_EQ(m.TemplateName(), "OPTIONS");
    m.Click(126);
    EXPECT_EQ(*nested, 105);
    m.Click(win::IDOK);
  });
  seam_.Expect([&](Modal& m) {
    EXPECT_EQ(m.TemplateName(), "TEXT");
    EXPECT_EQ(m.ControlText(20), "inner");
    textDialog = m.Handle();
    boxResult = win::MessageBox(m.Handle(), "deep", "Third level", 64);
    m.Click(105);
  });
  seam_.Expect([&](Modal& m) {
    EXPECT_EQ(m.Owner(), textDialog);
    EXPECT_EQ(win::GetActiveWindow(), m.Handle());
    m.PressEnter();
  });
  EXPECT_EQ(app_.ExecDialog(outer), 1);
  EXPECT_EQ(boxResult, win::IDOK);
  // Three modals ran, but dialogs are not counted among the messages.
  ASSERT_EQ(seam_.Messages().size(), 1u);
  EXPECT_EQ(seam_.Messages()[0].caption, "Third level");
}

TEST_F(WindowingTest, ADialogThatCannotBeMadeGoesThroughTheErrorBox) {
  struct Missing : win::TDialog {
    explicit Missing(win::TWindowsObject* parent) : TDialog(parent, "NO_SUCH_TEMPLATE") {}
  };
  // Yes has to come first: No sets the application to ending, after which the error box would not
  // be reached again.
  for (int answer : {win::IDYES, win::IDNO}) {
    seam_.Expect([&](Modal& m) {
      EXPECT_EQ(m.Caption(), "Application Error");
      EXPECT_EQ(m.Text(), "Error code = -1. Continue?");
      EXPECT_EQ(m.Style(), 20u);
      m.Click(answer);
    });
    // The caller gets the same 2 as from a cancelled dialog, whichever button answers the error
    // box.
    EXPECT_EQ(app_.ExecDialog(new Missing(&owner_)), 2);
    EXPECT_EQ(app_.Ending(), answer == win::IDNO);
  }
  // Once ending, no further dialog comes up.
  OptionsRecord record{};
  // No handler is queued, so a dialog that did come up would be recorded as a failure and caught
  // in TearDown.
  EXPECT_EQ(app_.ExecDialog(new OptionsDialog(&owner_, &record)), 2);
}

TEST_F(WindowingTest, WindowPositionsAndClientRectangles) {
  win::SetWindowPos(owner_.HWindow, nullptr, 40, 40, 540, 240,
                    win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  win::RECT r;
  win::GetWindowRect(owner_.HWindow, &r);
  EXPECT_EQ(r.left, 40);
  EXPECT_EQ(r.top, 40);
  EXPECT_EQ(r.right - r.left, 540);
  EXPECT_EQ(r.bottom - r.top, 240);
  std::array<char, 1024> buffer{};
  seam_.Expect([&](Modal& m) {
    win::HWND text = win::GetDlgItem(m.Handle(), 20);
    win::RECT client;
    win::GetClientRect(text, &client);
    // The static is 240 by 12 units, which is 480 by 24 pixels at two pixels per unit.
    EXPECT_EQ(client.right, 480);
    EXPECT_EQ(client.bottom, 24);
    // The last two numbers are width and height, not a corner: the right edge becomes 12 + 492 =
    // 504 and the bottom 12 + 48 = 60.
    win::SetWindowPos(text, nullptr, 12, 12, 492, 48, 0);
    // With these flags the position is applied and the absurd 999 by 999 ignored; the width stays
    // 104 units, or 208 pixels.
    win::SetWindowPos(win::GetDlgItem(m.Handle(), 1), nullptr, 12, 68, 999, 999, 5);
    const win::RECT moved = m.ControlRect(20);
    EXPECT_EQ(moved.left, 12);
    EXPECT_EQ(moved.right, 504);
    EXPECT_EQ(moved.bottom, 60);
    const win::RECT button = m.ControlRect(1);
    EXPECT_EQ(button.top, 68);
    EXPECT_EQ(button.right - button.left, 208);  // size kept
    win::SetWindowPos(m.Handle(), nullptr, 62, 62, 526, 142, 0);
    const win::RECT frame = m.WindowRect();
    EXPECT_EQ(frame.left, 62);
    EXPECT_EQ(frame.bottom - frame.top, 142);
    m.PressEscape();
  });
  app_.ExecDialog(new TextDialog(&owner_, buffer.data()));
}

}  // namespace
