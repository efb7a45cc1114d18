// The statistics written for the command line: JSON and CSV for a student's own tools, and a
// short summary in the student's language. Every number is written locale-free.
#pragma once

#include <string>
#include <vector>

#include "stats/statistics.h"

namespace recallix::stats {

/// One JSON object, ending in '\n': reviews, questions, retention (0 to 1, null without a
/// review-state grade), young_retention, mature_retention, reviews_per_day [{"date", "count",
/// "learning", "young", "mature", "relearning", "minutes"}] for every review day with a
/// review, due_forecast [{"date", "count"}] for today and the next 29 days, states {"new",
/// "learning", "review", "relearning"}, young and mature (of the questions in review),
/// retention_per_week and retention_per_month [{"start", "young", "young_reviews", "mature",
/// "mature_reviews"}], stability and difficulty [{"from", "to", "count"}] (the last "to" is
/// null), unreadable_lines, orphan_logs [paths].
std::string JsonReport(const Statistics& s, const std::vector<std::string>& orphanLogs);

/// The same as tables: each a header row and its rows, the tables apart by an empty line.
std::string CsvReport(const Statistics& s);

/// A few lines for a person, translated.
std::string TextReport(const Statistics& s);

}  // namespace recallix::stats
