// Resources of the application shell: the main menu and the About box.
#include "resources/resources.h"
#include "util/uitext.h"

namespace recallix {

namespace {

using win::ControlClass;
using win::ControlTemplate;
using win::MenuItemTemplate;

// The keys the classic menu left free: Ctrl+O, Ctrl+E, Ctrl+R and F1.
constexpr MenuItemTemplate kFileMenu[] = {
    {N_("&Open..."), 110, {}, "Ctrl+O"},
    {N_("Open &Folder..."), 118, {}},
    {N_("&Edit Question File"), 115, {}, "Ctrl+E"},
    {N_("&Review"), 114, {}, "Ctrl+R"},
    {N_("Review A&ll"), 119, {}, "Ctrl+Shift+R"},
    {N_("Review &Another Deck..."), 117, {}},
    {N_("&Drill Selected Deck"), 121, {}},
    {N_("&Statistics..."), 116, {}},
    {nullptr, 0, {}},
    {N_("E&xit"), 111, {}},
};
// Exit (111), Index (113) and About (112) keep their numbers whatever their place in the menus, so
// an item can be moved without touching the code that handles its command.
constexpr MenuItemTemplate kHelpMenu[] = {
    {N_("&Index"), 113, {}, "F1"},
    {nullptr, 0, {}},
    {N_("&About Recallix..."), 112, {}},
};
// The two headings open a submenu and carry id 0; the command ids belong to the items inside.
constexpr MenuItemTemplate kMainMenu[] = {
    {N_("&File"), 0, kFileMenu},
    {N_("&Help"), 0, kHelpMenu},
};

constexpr win::DWORD kVisibleChild = win::WS_CHILD | win::WS_VISIBLE;

// All three controls are centred on x = 82, half the dialog's width of 164: the text at 12 + 140 /
// 2, the icon at 74 + 16 / 2, the button at 8 + 148 / 2. "RECALLIX" is the name of the icon
// resource, not text to read, so it stays outside N_: a translated name would no longer match.
constexpr ControlTemplate kAboutControls[] = {
    {ControlClass::Static, -1, N_("Recallix [tm] 2.0"), 12, 8, 140, 9,
     kVisibleChild | win::WS_GROUP | win::SS_CENTER},
    {ControlClass::Static, -1, "RECALLIX", 74, 24, 16, 16, kVisibleChild | win::SS_ICON},
    {ControlClass::Button, 1, N_("Thank You"), 8, 100, 148, 14,
     kVisibleChild | win::WS_TABSTOP | win::BS_PUSHBUTTON},
};

}  // namespace

const win::MenuResource MENU_MAIN{"MENU_MAIN", kMainMenu};

const win::DialogTemplate DIALOG_ABOUT{"DIALOG_ABOUT",
                                       20,
                                       16,
                                       164,
                                       122,
                                       win::WS_POPUP | win::WS_CAPTION | win::DS_MODALFRAME,
                                       N_("About...Recallix"),
                                       kAboutControls};

}  // namespace recallix
