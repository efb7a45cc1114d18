// File | Open: the whole life of one question file, from its choice to the saving of its
// settings.
#pragma once

#include "platform/windows/owl.h"

namespace recallix {

/// Lets the user choose a question file, loads its settings, drills it until the user leaves
/// the file, and writes the settings back. `mainWindow` owns every dialog and message.
/// A file that fails loading is not drilled and nothing is written to it by the drill.
void RunQuestionFile(win::TWindow& mainWindow);

}  // namespace recallix
