// The window styles the dialog templates of the drill and the review are written with.
#pragma once

#include "platform/windows/windef.h"

namespace recallix::styles {

constexpr win::DWORD kVisibleChild = win::WS_CHILD | win::WS_VISIBLE;
constexpr win::DWORD kText = kVisibleChild | win::WS_GROUP | win::SS_LEFT;
constexpr win::DWORD kDefault = kVisibleChild | win::WS_TABSTOP | win::BS_DEFPUSHBUTTON;
constexpr win::DWORD kPush = kVisibleChild | win::WS_TABSTOP | win::BS_PUSHBUTTON;
constexpr win::DWORD kIcon = kVisibleChild | win::SS_ICON;
constexpr win::DWORD kDialogStyle = win::WS_VISIBLE | win::WS_CAPTION | win::DS_MODALFRAME;

}  // namespace recallix::styles
