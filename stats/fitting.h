// The scheduler's parameters fitted to the decks' review logs, for recallix-stats --fit and
// the statistics window: one call fits (and changes nothing), one keeps the result in the
// decks' files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit/fit.h"
#include "platform/files/profile.h"
#include "review/weights.h"
#include "stats/statistics.h"

namespace recallix::stats {

/// The decks' histories as the fit reads them: each grade on its UTC calendar day, the days
/// the scheduler counts between reviews.
std::vector<fit::History> FitHistories(const std::vector<DeckHistory>& decks);

struct ParameterFit {
  /// The parameters the decks schedule with: their Parameters when every deck has the same
  /// valid set, else the defaults. The fit starts from them, and "before" measures them.
  review::WeightSet start{};
  std::size_t items = 0;  ///< The reviews the fit can learn from (fit::Items).
  std::optional<fit::FitResult> result;  ///< Nothing when items < fit::kMinimumItems.
};
ParameterFit FitParameters(const std::vector<DeckHistory>& decks);

/// Writes `weights` as the Parameters of every deck's file, each through the profile
/// service's atomic, merging write (bound to the file as it was read), which changes no other
/// line. Returns the decks not written, with the cause.
std::vector<std::pair<std::string, win::ProfileWriteError>> SaveParameters(
    const std::vector<DeckHistory>& decks, const review::WeightSet& weights);

/// "parameters: w0, ..., w20", "log loss: BEFORE -> AFTER" and "RMSE: BEFORE -> AFTER", each
/// ending in '\n'; every number locale-free, as a script reads it.
std::string FitReport(const fit::FitResult& result);

}  // namespace recallix::stats
