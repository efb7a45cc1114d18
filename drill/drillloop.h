// File | Open: the whole life of one question file, from its choice to the saving of its
// settings.
#pragma once

#include <functional>

#include "drill/standing.h"
#include "platform/windows/owl.h"

namespace recallix {

/// Lets the user choose a question file, loads its settings, drills it until the user leaves
/// the file, and writes the settings back. `report` is told where the student stands once the
/// file is loaded (or refused), after each question and when the file has been left. `mainWindow`
/// owns every dialog and message. Whatever the drill changes is saved before each next question is
/// shown, so that an end of the program loses no more than the answer being given; a drill that
/// changes nothing writes nothing. A file that fails loading is not drilled and nothing is written
/// to it by the drill.
void RunQuestionFile(win::TWindow& mainWindow, const StandingReport& report = {});

}  // namespace recallix

namespace recallix {

/// While a drill runs: writes what it has changed and not yet saved, as the save before the
/// next question does, but without a word (a failure is tried again at the next change and at
/// the end). Outside a drill it does nothing. For the session manager's request for data.
void SaveRunningDrill();

/// File | Edit Question File: opens the file of the last File | Open (or, before any, the one
/// chosen now in the open dialog) in the user's text editor, and goes on at once. What the
/// editor saves is what the next drill of the file reads; during a drill (Ctrl+E in the
/// question dialog) it shows from the next question on, the drill's saves merging onto it.
void EditQuestionFile(win::TWindow& mainWindow);

/// The same for the file `path` (from the command line), taken as if the user had typed it
/// into the open dialog: a path the dialog refuses is refused with its message (over
/// `mainWindow`), and the file is then loaded and drilled as one chosen there.
void OpenQuestionFile(win::TWindow& mainWindow, const char* path,
                      const StandingReport& report = {});

}  // namespace recallix
