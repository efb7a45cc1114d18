// The statistics window: the figures of stats/ for one deck or a collection's decks, each as a
// chart (Qt Charts; the calendar of the year painted, as no chart type draws one) and as a
// table beside it that a screen reader reads. Pages: reviews per day (the last 30 days, and
// the last year by week) by state, the due forecast, true retention per week and month,
// young and mature apart, the questions by state, stability, difficulty, the calendar, and
// the minutes spent per day. The charts follow a dark palette.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/windows/windef.h"

namespace win {

/// Control ids of the window, for the test seam: the pages, and the table of each page in
/// the order above.
inline constexpr int kStatisticsPagesId = 300;
inline constexpr int kStatisticsSummaryId = 301;
inline constexpr int kStatisticsFitId = 302;  ///< Fit Parameters... (fitoffer.h)
inline constexpr int kStatisticsFirstTableId = 310;
inline constexpr int kStatisticsTables = 8;

/// Shows the statistics of the question files `deckPaths` (with the review logs beside them)
/// in a modal window owned by `owner`, and returns when the student closes it. The caption
/// names the deck, or counts the decks.
void ShowStatistics(HWND owner, const std::vector<std::string>& deckPaths);

/// For the benchmark: reads the decks, builds the window at `now` (seconds since 1970) and
/// draws it once into an image off the screen, as it first shows; returns the image's width.
int DrawStatisticsOnce(const std::vector<std::string>& deckPaths, std::int64_t now);

}  // namespace win
