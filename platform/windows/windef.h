// Basic types and constants of the windowing interface that the program speaks.
// Handles are opaque: only platform/ knows what stands behind them.
#pragma once

#include "platform/files/message.h"
#include "platform/files/wintypes.h"

namespace win {

class Window;           ///< A window or control; lives as long as its widget.
using HWND = Window*;   ///< Null means "no window".
struct ResourceModule;  ///< The program's resources: templates, menus, icons.
using HINSTANCE = const ResourceModule*;
struct MenuResource;
using HMENU = const MenuResource*;
struct IconResource;
using HICON = const IconResource*;

struct RECT {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

constexpr WORD LOWORD(DWORD v) { return static_cast<WORD>(v & 0xFFFFu); }
constexpr WORD HIWORD(DWORD v) { return static_cast<WORD>(v >> 16); }
constexpr DWORD MAKELONG(WORD lo, WORD hi) { return DWORD{lo} | (DWORD{hi} << 16); }

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD DS_MODALFRAME = 0x80;

// Control styles (the low bits, read by control kind).
constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_RIGHT = 0x2;
constexpr DWORD SS_ICON = 0x3;
/// A thin sunken line across the control, such as a rule between two texts.
constexpr DWORD SS_ETCHEDHORZ = 0x10;
/// One line; a text too wide for it is drawn with "..." in its middle.
constexpr DWORD SS_PATHELLIPSIS = 0x8000;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_AUTOHSCROLL = 0x80;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOACTIVATE = 0x0010;

// WinHelp commands.
constexpr UINT HELP_INDEX = 3;

// Show states handed to a program at its start.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;

/// Where a top-level window stands: its show state and its frame when restored.
struct WINDOWPLACEMENT {
  int showCmd = 0;  ///< SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED.
  RECT rcNormalPosition;
};

// Virtual key codes.
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_F1 = 0x70;

}  // namespace win
