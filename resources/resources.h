// The program's resources: dialog templates, the main menu and the icon, as data.
#pragma once

#include "platform/windows/resource.h"

namespace recallix {

/// The program's module, handed to the application object and used to find every resource.
win::HINSTANCE Instance();

// Each resource is defined beside the others of its subsystem and listed in the module.
extern const win::MenuResource MENU_MAIN;
extern const win::DialogTemplate DIALOG_ABOUT;
extern const win::DialogTemplate DIALOG_QUESTION;
extern const win::DialogTemplate DIALOG_ANSWER;
extern const win::DialogTemplate DIALOG_SETUPPRIORITY;
extern const win::DialogTemplate DIALOG_REVIEWQUESTION;
extern const win::DialogTemplate DIALOG_REVIEWANSWER;
extern const win::DialogTemplate DIALOG_REVIEWSUMMARY;
extern const win::IconResource RECALLIX;

}  // namespace recallix
