// The common file dialogs: choose a file to open or a name to save under, described by one
// OPENFILENAME record.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/windows/windef.h"

namespace win {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;

/// The hook of a common dialog. It is handed WM_INITDIALOG (lParam: the record) once the
/// dialog exists, and WM_COMMAND with wParam IDOK or IDCANCEL before the dialog acts on its OK
/// or on its cancel (the Cancel button, Escape, a close request from the window manager).
/// Answer 0 to let the dialog go on; a nonzero answer to a command makes the dialog ignore it.
using LPOFNHOOKPROC = std::function<UINT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)>;

struct OPENFILENAME {
  DWORD lStructSize = 0;  ///< Must be sizeof(OPENFILENAME).
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  /// Pairs of NUL-terminated texts, a description and its patterns (separated by ';'),
  /// closed by an empty text. Null: every file is listed.
  const char* lpstrFilter = nullptr;
  char* lpstrCustomFilter = nullptr;  ///< Not kept: the dialog offers no custom filter.
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;  ///< 1-based filter shown first (0 or too large: the first).
  /// In: the initial file name (a name or a path). Out: the chosen path.
  char* lpstrFile = nullptr;
  DWORD nMaxFile = 0;              ///< Size of lpstrFile in bytes, NUL included.
  char* lpstrFileTitle = nullptr;  ///< Out, if not null: the chosen name without its folder.
  DWORD nMaxFileTitle = 0;
  const char* lpstrInitialDir = nullptr;  ///< Null, empty or missing: the current directory.
  const char* lpstrTitle = nullptr;       ///< Null: "Open" or "Save As".
  DWORD Flags = 0;
  WORD nFileOffset = 0;     ///< Out: where the name starts in lpstrFile.
  WORD nFileExtension = 0;  ///< Out: where the extension starts (after the dot), else the NUL.
  const char* lpstrDefExt = nullptr;  ///< Added, after a dot, to a name typed without one.
  LPARAM lCustData = 0;
  LPOFNHOOKPROC lpfnHook;                ///< Called only with OFN_ENABLEHOOK.
  const char* lpTemplateName = nullptr;  ///< Not used: the dialog has one look.
};

// Flags. Any other bit is accepted and has no effect.
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;  ///< Save: ask before replacing a file.
/// The dialog leaves the current directory alone. Without it, the current directory becomes
/// the folder of the chosen file, or after a cancel the folder the dialog showed last.
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;  ///< The chosen file's folder must exist.
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;  ///< The chosen file must exist.

// Codes of CommDlgExtendedError.
constexpr DWORD CDERR_DIALOGFAILURE = 0xFFFF;    ///< The dialog could not be shown.
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;       ///< lStructSize is not sizeof(OPENFILENAME).
constexpr DWORD CDERR_INITIALIZATION = 0x0002;   ///< A null record or a null lpstrFile.
constexpr DWORD CDERR_NOHOOK = 0x000B;           ///< OFN_ENABLEHOOK without a hook.
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;  ///< lpstrFile holds no NUL within nMaxFile.
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;   ///< nMaxFile is 0.

// Control ids inside the dialog, as GetDlgItem finds them (IDOK and IDCANCEL for the buttons).
constexpr int lst1 = 0x0460;  ///< The list of files and folders.
constexpr int cmb1 = 0x0470;  ///< The filter ("files of type") list.
constexpr int cmb2 = 0x0471;  ///< The folder ("look in") list.
constexpr int edt1 = 0x0480;  ///< The file name.

/// Runs the open dialog modally over hwndOwner. Returns nonzero once the user has confirmed
/// a file: lpstrFile then holds its full path (bytes as the file system names it, '/' as the
/// separator, never cut), and nFileOffset, nFileExtension, nFilterIndex and lpstrFileTitle
/// are filled in. A name typed without a folder is looked for in the folder shown. The dialog
/// refuses, telling the user and staying open, a file that must exist and does not, and a
/// path that does not fit nMaxFile (or a name that does not fit nMaxFileTitle). Returns 0
/// after a cancel (CommDlgExtendedError 0) or a failure (its code); lpstrFile is then left
/// as it was.
BOOL GetOpenFileName(OPENFILENAME* ofn);

/// The same for the save dialog, which also takes a name that does not exist yet.
BOOL GetSaveFileName(OPENFILENAME* ofn);

/// For a file named outside the dialog (the command line): takes `path` as the open dialog
/// takes a name typed into it, with the same checks and messages. A relative path is taken in
/// the current directory. A path the dialog would refuse is refused in a message box over
/// hwndOwner, captioned lpstrTitle, and 0 is returned (CommDlgExtendedError 0, lpstrFile left
/// as it was); otherwise the record and the current directory are left as after a confirmed
/// GetOpenFileName and nonzero is returned. Nothing is shown when the path is taken.
BOOL CheckOpenFileName(OPENFILENAME* ofn, const char* path);

/// The code of the last GetOpenFileName or GetSaveFileName that returned 0: 0 when the user
/// cancelled.
DWORD CommDlgExtendedError();

}  // namespace win
