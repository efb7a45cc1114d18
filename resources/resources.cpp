/*
 * Gathers the dialogs, the menu and the icon defined in the other resource sources into one
 * constant module, whose address Instance() hands out as the handle.
 */
#include "resources/resources.h"

namespace recallix {

namespace {
constexpr const win::DialogTemplate* kDialogs[] = {&DIALOG_ABOUT,          &DIALOG_QUESTION,
                                                   &DIALOG_ANSWER,         &DIALOG_SETUPPRIORITY,
                                                   &DIALOG_REVIEWQUESTION, &DIALOG_REVIEWANSWER,
                                                   &DIALOG_REVIEWSUMMARY};
constexpr const win::MenuResource* kMenus[] = {&MENU_MAIN};
constexpr const win::IconResource* kIcons[] = {&RECALLIX};
constexpr win::ResourceModule kModule{kDialogs, kMenus, kIcons};
}  // namespace

// The module has static storage, so the handle stays valid throughout and nobody frees it.
win::HINSTANCE Instance() { return &kModule; }

}  // namespace recallix
