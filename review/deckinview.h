// The deck in view: the question file the main window shows (the last drilled or reviewed, or
// the one a view of the collection selects), which File | Review reviews without asking for a
// file. Whoever shows a deck sets it; the review reads it. No windowing, no files.
#pragma once

#include <string>

namespace recallix::review {

/// Makes `fileName` the deck in view; empty: none, File | Review asks for a file.
void SetDeckInView(std::string fileName);
const std::string& DeckInView();

}  // namespace recallix::review
