// Fit Parameters... of the statistics window: the review's parameters fitted to the decks'
// logs, the log loss and RMSE of the parameters in use and of the fitted ones shown, and the
// fitted ones kept in the decks' files when the student says yes.
#pragma once

#include <string>
#include <vector>

#include "platform/windows/windef.h"

namespace win {

/// Reads the decks `deckPaths` and their logs, fits, and asks in a message box owned by
/// `owner` whether to keep the result (or says that the logs hold too few reviews). Returns
/// whether the fitted parameters were written into every deck.
bool OfferFittedParameters(HWND owner, const std::vector<std::string>& deckPaths);

}  // namespace win
