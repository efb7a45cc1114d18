// The command line of recallix-stats: the statistics of decks and collection folders, for a
// person (the default), as JSON (--json) or as CSV tables (--csv).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "stats/statistics.h"

namespace recallix::stats {

enum class OutputFormat { kText, kJson, kCsv };

/// What the command line asks for. A new option gets a field here and its words in
/// ParseStatsCommandLine.
struct StatsCommandLine {
  OutputFormat format = OutputFormat::kText;
  bool fit = false;   ///< Fit the scheduler's parameters to the logs instead.
  bool save = false;  ///< With fit: keep them in the files.
  bool move = false;  ///< Move the questions with a whole history to FSRS-7 instead.
  std::vector<std::string> paths;
  bool help = false;
  bool version = false;
};

/// Parses argv; false with the reason in `error` (translated, without the program's name) for
/// an unknown option, two formats, --fit with a format, --save without --fit or no path.
bool ParseStatsCommandLine(int argc, char** argv, StatsCommandLine& line, std::string& error);

/// Reads every deck the paths name, with their logs. Says on `err` each path that is neither
/// a question file nor a folder, each log whose deck is not beside it (left behind when the
/// deck was moved or renamed) and each log with lines skipped. False when a path could not be
/// read.
bool CollectPaths(const std::vector<std::string>& paths, Collection& collection, std::FILE* err);

/// `recallix-stats [--json | --csv] PATH...`, `recallix-stats --fit [--save] PATH...` and
/// `recallix-stats --fsrs7 PATH...`.
/// Returns 0; 1 when the logs hold too few reviews to fit; 2 for a usage error, a path that
/// could not be read or a file the parameters could not be saved into.
int RunStatsCommand(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace recallix::stats
