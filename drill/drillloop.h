// File | Open: the whole life of one question file, from its choice to the saving of its
// settings.
#pragma once

#include "platform/windows/owl.h"

namespace recallix {

/// Lets the user choose a question file, loads its settings, drills it until the user leaves
/// the file, and writes the settings back. `mainWindow` owns every dialog and message.
/// A file that fails loading is not drilled and nothing is written to it by the drill.
void RunQuestionFile(win::TWindow& mainWindow);

/// The same for the file `path` (from the command line), taken as if the user had typed it
/// into the open dialog: a path the dialog refuses is refused with its message (over
/// `mainWindow`), and the file is then loaded and drilled as one chosen there.
void OpenQuestionFile(win::TWindow& mainWindow, const char* path);

/// File | Edit Question File: opens the file of the last File | Open (or, before any, the one
/// chosen now in the open dialog) in the user's text editor, and goes on at once. What the
/// editor saves is what the next drill of the file reads.
void EditQuestionFile(win::TWindow& mainWindow);

}  // namespace recallix
