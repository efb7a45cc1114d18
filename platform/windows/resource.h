// Resources as data: dialog templates, menus and icons, tabled as the program's resource
// script would give them. The program's module (HINSTANCE) is a table of these.
#pragma once

#include <span>

#include "platform/windows/windef.h"

namespace win {

/// The window class of a control: it decides, with the low style bits, what the control is.
enum class ControlClass { Button, Static, Edit };

/// One control of a dialog template, in dialog units.
struct ControlTemplate {
  ControlClass cls;
  int id;
  const char* text;  ///< Label, or the icon's resource name for SS_ICON statics.
  int x, y, cx, cy;
  DWORD style;
};

/// A key of a dialog's accelerator table and the command it sends, whatever has the focus.
/// Keys are virtual-key codes: '0' to '9' and 'A' to 'Z' for those keys, ' ' for Space (then
/// no push button takes it); `flags` FCONTROL asks for the Control key held with it, none for
/// the key alone.
inline constexpr UINT FCONTROL = 0x08;
struct AcceleratorTemplate {
  UINT key;
  int command;
  UINT flags = 0;
};

struct DialogTemplate {
  const char* name;
  int x, y, cx, cy;
  DWORD style;
  const char* caption;
  std::span<const ControlTemplate> controls;
  std::span<const AcceleratorTemplate> accelerators = {};
};

/// A menu item; a popup has children and no command, a separator has neither text nor command.
struct MenuItemTemplate {
  const char* text;  ///< Null for a separator.
  int command;
  std::span<const MenuItemTemplate> popup;
  /// The item's key ("Ctrl+O", "F1"), bound to it and shown beside it in the menu; null: none.
  const char* key = nullptr;
};

struct MenuResource {
  const char* name;
  std::span<const MenuItemTemplate> items;
};

/// An icon as XPM source lines.
struct IconResource {
  const char* name;
  const char* const* xpm;
};

/// The resources of a program, each defined where it belongs and listed here by address.
struct ResourceModule {
  std::span<const DialogTemplate* const> dialogs;
  std::span<const MenuResource* const> menus;
  std::span<const IconResource* const> icons;
};

/// The dialog template of that name in `instance`, or null.
const DialogTemplate* FindDialogTemplate(HINSTANCE instance, const char* name);

}  // namespace win
