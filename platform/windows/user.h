// Window functions: message boxes, window placement, captions, focus, resources, help.
#pragma once

#include "platform/files/message.h"
#include "platform/windows/windef.h"

namespace win {

/// Shows a modal message box owned by `owner` (may be null) and returns the button pressed
/// (IDOK, or IDYES / IDNO with MB_YESNO). The icon follows the style: 16 stop,
/// 48 exclamation, 64 information. Text and caption are shown as plain text, never markup.
/// The box is centred over its owner; an owner that is null or not shown gives way to the
/// topmost modal dialog, else to the application's main window. It is wide enough for its
/// caption. While the program ends (TApplication::Ending) no box is shown: the caption and
/// the text go to the standard error, and the answer is OK (No for MB_YESNO).
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);
inline int MessageBox(HWND owner, const Message& message) {
  return MessageBox(owner, message.text, message.caption, message.style);
}

/// Makes the messages of the file layers (ShowMessage) message boxes, each owned by the window
/// active at the moment of the message, as the drill shows them.
void ShowMessagesInBoxes();

/// The owner of a dialog or message box, or the parent window of a control; null for none.
HWND GetParent(HWND window);

/// Makes a static text control `id` in the client area of the top-level window `window`, below
/// the ones made there before, as wide as the client area less a margin and following its size;
/// null for a window without a client area. The text is plain and set with SetWindowText and
/// found with GetDlgItem(window, id). It wraps and takes the height its lines need; with
/// SS_PATHELLIPSIS it is one line, and a text too wide for it is drawn with "..." in its middle
/// (a screen reader still reads it whole).
HWND CreateClientStatic(HWND window, int id, DWORD style);

/// The window's menu bar in screen coordinates; 0 when the window shows none.
BOOL GetMenuBarRect(HWND window, RECT* rect);

/// The part of the screen showing `window` (the primary screen for null) that windows may
/// use, without the desktop's panels, in screen coordinates.
BOOL GetWorkArea(HWND window, RECT* rect);

/// The height in pixels that the text of the static control `control` takes when it is
/// wrapped at `width` pixels, as the control wraps and draws it in the font in use; 0 for a
/// window that is not a static text.
int GetTextHeight(HWND control, int width);

/// The active top-level window of this program (the topmost modal dialog while one runs),
/// or null.
HWND GetActiveWindow();

/// Moves and sizes `window`. For a top-level window the rectangle is its outer frame in
/// screen coordinates, for a control its rectangle in the parent's client coordinates. A
/// dialog without a sizing border keeps the new size as its fixed size.
/// Flags: SWP_NOSIZE keeps the size, SWP_NOMOVE the position; SWP_NOZORDER and
/// SWP_NOACTIVATE leave the stacking and the activation alone. Returns 0 for a null window.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

/// The outer rectangle of `window`, as SetWindowPos takes it.
BOOL GetWindowRect(HWND window, RECT* rect);

/// The show state of a top-level window and its outer rectangle when restored, which stays
/// the one last set while the window is minimized or maximized.
BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);

/// Sets the caption of a top-level window or the text of a control (plain text).
BOOL SetWindowText(HWND window, const char* text);

/// Copies the caption or control text into `buffer`, at most size - 1 bytes and a NUL.
int GetWindowText(HWND window, char* buffer, int size);

/// The control with `id` in `dialog`, or null.
HWND GetDlgItem(HWND dialog, int id);

/// The client area's size: left and top are 0.
BOOL GetClientRect(HWND window, RECT* rect);

/// Gives `window` the keyboard focus; returns the window that had it.
HWND SetFocus(HWND window);
HWND GetFocus();

/// Low word: horizontal dialog base unit; high word: vertical base unit. Taken from the
/// dialog font: the average width of A-Z and a-z, and the character height.
DWORD GetDialogBaseUnits();

/// Fixes the base units (for tests); 0, 0 returns to the font's own units.
void SetDialogBaseUnits(WORD horizontal, WORD vertical);

/// Resources by name from the program's module; null when absent.
HMENU LoadMenu(HINSTANCE instance, const char* name);
HICON LoadIcon(HINSTANCE instance, const char* name);

/// Opens `helpFile` in the help viewer, a process of its own that outlives the program.
/// The file is looked up in the current directory, beside the executable and in the
/// installed data directory. Returns 1 when the viewer was started.
BOOL WinHelp(HWND owner, const char* helpFile, UINT command, DWORD data);

/// Opens `fileName` in the user's text editor, a process of its own that outlives the
/// program: the desktop's default application for text/plain (as `xdg-mime` names it,
/// started by `gio launch`), unless that is this program itself; else `$VISUAL`, else
/// `$EDITOR`, in a terminal (`x-terminal-emulator`, else `xterm`). The file name is handed on
/// as one argument and never read by a shell; the editor variable is a command line, as
/// shells take it. Returns 1 when an editor was started, 0 when there is none to start.
BOOL OpenInTextEditor(const char* fileName);

/// The program's desktop entry, without ".desktop": the windows name it (the Wayland app id).
inline constexpr char kDesktopEntryName[] = "org.recallix.Recallix";

/// Hides a control (SW_HIDE) or shows it again (SW_SHOW); a hidden control takes no room in
/// the client area's column of texts and is not read by a screen reader. Returns whether it
/// was visible before.
BOOL ShowWindow(HWND window, int showCommand);

BOOL IsWindowEnabled(HWND window);
BOOL IsWindowVisible(HWND window);

}  // namespace win
