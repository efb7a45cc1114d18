// The student's statistics, from decks and their review logs: reviews per review day by the
// state each question was in, minutes spent, true retention (the share of grades given in the
// review state that were not Again, young and mature apart), the due forecast, the counts by
// state, the distributions of stability and difficulty. One computation for the statistics
// window and recallix-stats; plain C++, no windowing system.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "history/reviewlog.h"
#include "review/deck.h"
#include "review/fsrs.h"

namespace recallix::stats {

/// A question in the review state is young while its interval is under 21 days, mature from
/// then on (the convention students know from other programs).
inline constexpr int kMatureDays = 21;
inline constexpr int kYearDays = 365;
inline constexpr int kForecastDays = 30;
inline constexpr int kRetentionWeeks = 52;
inline constexpr int kRetentionMonths = 12;

/// A deck as the statistics see it: its questions' present states and its log.
struct DeckHistory {
  std::string path;
  review::Deck deck;
  history::LogContents log;
};

/// Reads the deck at `path` and the log beside it.
DeckHistory ReadDeckHistory(const std::string& path);

/// Adds the decks `path` names: a question file, or the question files of a collection's
/// folder as the collection lists them (its subfolders too; hidden names and sync tools'
/// conflict copies left out). A log in such a folder whose question file is gone is an
/// orphan: its path goes to `orphanLogs`. False, with `error` (errno's text), when `path`
/// cannot be read.
struct Collection {
  std::vector<DeckHistory> decks;
  std::vector<std::string> orphanLogs;
};
bool AddPath(Collection& collection, const std::string& path, std::string& error);

/// What a review was, by the state of its question before the grade.
enum class ReviewKind { kLearning = 0, kYoung = 1, kMature = 2, kRelearning = 3 };
ReviewKind KindOf(const history::LoggedReview& review);

struct DayFigures {
  std::string date;  ///< The review day, "2026-03-02".
  std::array<int, 4> byKind{};  ///< Reviews by ReviewKind.
  std::int64_t milliseconds = 0;  ///< Time spent from the answers shown to the grades.
  int Count() const { return byKind[0] + byKind[1] + byKind[2] + byKind[3]; }
};

struct Retention {
  int passed = 0;  ///< Review-state grades that were not Again.
  int total = 0;   ///< Review-state grades.
  /// passed / total, or -1 when there were none.
  double Rate() const { return total == 0 ? -1 : static_cast<double>(passed) / total; }
};

struct PeriodRetention {
  std::string start;  ///< The period's first review day (a week) or its month, "2026-03".
  Retention young, mature;
};

struct Histogram {
  std::vector<double> edges;  ///< Bucket i holds values from edges[i] up to edges[i+1].
  std::vector<int> counts;    ///< edges.size() - 1 counts; the last bucket has no upper end.
};

struct Statistics {
  int reviews = 0;  ///< Every grade logged and not taken back.
  int questions = 0;
  std::vector<DayFigures> reviewDays;  ///< Every review day with a review, oldest first.
  std::vector<DayFigures> year;        ///< The last 365 review days, today last, zeros kept.
  std::vector<std::pair<std::string, int>> dueForecast;  ///< Today (overdue too) and 29 more.
  Retention retention, youngRetention, matureRetention;
  std::vector<PeriodRetention> weeks;   ///< The last 52 weeks (7 review days each), oldest first.
  std::vector<PeriodRetention> months;  ///< The last 12 calendar months, oldest first.
  std::array<int, 4> states{};  ///< Questions by review::CardState: new, learning, review, relearning.
  int young = 0, mature = 0;    ///< Of the questions in review.
  Histogram stability;          ///< Days, of every question reviewed.
  Histogram difficulty;         ///< 1 to 10.
  int unreadableLines = 0;      ///< Skipped in the logs (torn or unreadable).
};

/// The statistics of `decks` at `now`, review days as the review counts them (from 04:00
/// local time).
Statistics Compute(const std::vector<DeckHistory>& decks, review::UnixTime now);

/// Every history of the decks' logs, for fitting the scheduler's parameters.
std::vector<history::ReviewHistory> HistoriesOf(const std::vector<DeckHistory>& decks);

}  // namespace recallix::stats
