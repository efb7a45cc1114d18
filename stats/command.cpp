/*
 * Runs the recallix-stats command: it reads the arguments, gathers the decks and their logs, then
 * prints a report, fits the weights or moves questions to FSRS-7. RunStatsCommand answers help and
 * version before it touches a path, and hands the one Collection that CollectPaths fills to
 * whichever task was chosen. Results go to `out` and problems to `err`, so JSON or CSV output is
 * not mixed with messages. A path that cannot be read makes the exit status 2 and keeps --save and
 * --fsrs7 from writing, while a report or a fit still shows what was read.
 */
#include "stats/command.h"

#include <string_view>

#include "migrate/move.h"
#include "review/schedule.h"
#include "stats/fitting.h"
#include "stats/report.h"
#include "util/messagetext.h"
#include "util/terminaltext.h"

#ifndef RECALLIX_VERSION
// Used when the build defines no version. It must be a string literal, because --version joins it
// to the neighbouring literals.
#define RECALLIX_VERSION "unknown"
#endif

namespace recallix::stats {

namespace {

// Only marked for translation here; the translated text is looked up by _() at each print.
constexpr char kUsage[] =
    N_("Usage: recallix-stats [--json | --csv] PATH...\n"
       "       recallix-stats --fit [--save] PATH...\n"
       "       recallix-stats --fsrs7 PATH...\n");
// Printed right after kUsage. The options and exit statuses it promises are carried out by
// ParseStatsCommandLine and RunStatsCommand and have to change together with them.
constexpr char kHelp[] =
    N_("Shows the statistics of Recallix question files from their review logs: the reviews\n"
       "per day, the true retention, the questions by state and the reviews due in the next\n"
       "30 days. PATH is a question file or a folder of them (a collection). Nothing is written\n"
       "unless --save or --fsrs7 is given.\n"
       "\n"
       "      --json     write the figures as one JSON object\n"
       "      --csv      write the figures as CSV tables, apart by empty lines\n"
       "      --fit      fit the review's 21 parameters to the logs and show them, with the\n"
       "                 log loss and RMSE of the parameters in use and of the fitted ones\n"
       "      --save     with --fit: keep the fitted parameters in every question file read\n"
       "      --fsrs7    move to FSRS-7 the questions on FSRS-6 whose whole history is in the\n"
       "                 log, their memory replayed from it, in every question file read\n"
       "  -h, --help     show this help and exit\n"
       "      --version  show the version and exit\n"
       "\n"
       "Exit status: 0; 1 when the logs hold too few reviews to fit; 2 for a usage error, a\n"
       "path that cannot be read or a file the parameters could not be saved into.\n");

// Why the parameters could not be kept in a file.
const char* SaveFailure(win::ProfileWriteError cause) {
  using E = win::ProfileWriteError;
  // Each text is a format with exactly one %s, which RunFit fills with the path; a new one must
  // keep to that. Causes not listed are told as a refused write.
  switch (cause) {
    case E::kFileReadOnly:
    case E::kFolderReadOnly:
    case E::kAccessNotKept:
      return _("recallix-stats: %s: the parameters were not saved: the file or its folder "
               "cannot be written");
    case E::kMissing:
    case E::kNotAFile:
    case E::kNotAProfile:
    case E::kElsewhere:
    case E::kReplaced:
    case E::kPath:
      return _("recallix-stats: %s: the parameters were not saved: the file is gone or was "
               "replaced since it was read");
    case E::kTooLarge:
      return _("recallix-stats: %s: the parameters were not saved: the file would grow "
               "beyond the size a question file may have");
    default:
      return _("recallix-stats: %s: the parameters were not saved: the disk refused the "
               "write");
  }
}

int RunFit(const Collection& collection, bool save, std::FILE* out, std::FILE* err) {
  const ParameterFit fitted = FitParameters(collection.decks);
  // Too few usable reviews leave no result, but `items` still holds their number for the message.
  if (!fitted.result) {
    std::fprintf(err, "%s\n",
                 Formatted(_("recallix-stats: the logs hold %zu reviews the fit can learn from "
                             "(each on a later day than the question's review before); it "
                             "needs %zu: nothing was fitted"),
                           fitted.items, fit::kMinimumItems)
                     .c_str());
    return 1;
  }
  // The report comes before the saving, so the fitted figures are shown even when a file cannot be
  // written.
  std::fputs(FitReport(*fitted.result).c_str(), out);
  if (!save) return 0;
  int status = 0;
  // Goes through the files that could not be saved, each with its cause; an empty list leaves the
  // status at 0.
  for (const auto& [path, cause] : SaveParameters(collection.decks, fitted.result->weights)) {
    std::fprintf(err, "%s\n",
                 TerminalText(Formatted(SaveFailure(cause), path.c_str())).c_str());
    status = 2;
  }
  return status;
}

// Each deck's questions with a whole history moved to FSRS-7 and written; one line a deck.
int RunMove(Collection& collection, std::FILE* out, std::FILE* err) {
  int status = 0;
  // Taken once before the loop, so that a run passing 04:00 still saves every deck under the same
  // review day.
  const review::ReviewDay day = review::ReviewDayOf(review::Now());
  for (DeckHistory& d : collection.decks) {
    const migrate::MoveCount count = migrate::MoveToFsrs7(d.deck, d.log);
    // A deck with nothing to move is not written, yet still gets its line with 0 moved.
    if (count.moved > 0 && !review::SaveDeck(d.deck, day)) {
      std::fprintf(err, "%s\n",
                   TerminalText(Formatted(_("recallix-stats: %s: nothing was moved: the file "
                                            "could not be written (recallix-check tells why)"),
                                          d.path.c_str()))
                       .c_str());
      status = 2;
      // Skips the success line for this deck only; the decks after it are still tried, and the
      // status stays 2.
      continue;
    }
    std::fprintf(out, "%s\n",
                 TerminalText(Formatted(_("%s: %zu moved to FSRS-7, %zu kept on FSRS-6 (their "
                                          "history is not whole in the log)"),
                                        d.path.c_str(), count.moved, count.kept))
                     .c_str());
  }
  return status;
}

}  // namespace

bool ParseStatsCommandLine(int argc, char** argv, StatsCommandLine& line, std::string& error) {
  bool options = true;
  bool formatGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      // From here on each word is a path, so a file whose name begins with a dash can be given:
      // recallix-stats -- -deck.rcq.
      options = false;
    } else if (options && (arg == "--json" || arg == "--csv")) {
      // A flag of its own is needed, because line.format cannot tell a format that was asked for
      // from its initial value.
      if (formatGiven) {
        error = _("give --json or --csv, not both");
        return false;
      }
      formatGiven = true;
      line.format = arg == "--json" ? OutputFormat::kJson : OutputFormat::kCsv;
    } else if (options && arg == "--fit") {
      line.fit = true;
    } else if (options && arg == "--save") {
      line.save = true;
    } else if (options && arg == "--fsrs7") {
      line.move = true;
    } else if (options && (arg == "-h" || arg == "--help")) {
      line.help = true;
      // Leaves at once, past the checks below, so --help needs no path and words after it are not
      // looked at. An unknown option before it is still an error.
      return true;
    } else if (options && arg == "--version") {
      line.version = true;
      return true;
    } else if (options && arg.size() > 1 && arg.front() == '-') {
      error = Formatted(_("unknown option %s"), TerminalText(arg).c_str());
      return false;
    } else {
      // A lone "-" also lands here, since the option test above asks for more than one character.
      line.paths.emplace_back(arg);
    }
  }
  // Combinations are judged only after all words are read, so the order of the options does not
  // matter: --save --fit is as good as --fit --save.
  if (line.fit && formatGiven) {
    error = _("--fit prints its own three lines: give it without --json or --csv");
    return false;
  }
  // --fsrs7 with --save alone is not caught here but by the next check, which wants --fit.
  if (line.move && (line.fit || formatGiven)) {
    error = _("--fsrs7 moves questions and says how many: give it alone");
    return false;
  }
  if (line.save && !line.fit) {
    error = _("--save keeps fitted parameters: give it with --fit");
    return false;
  }
  if (line.paths.empty()) {
    error = _("no question file or folder given");
    return false;
  }
  return true;
}

bool CollectPaths(const std::vector<std::string>& paths, Collection& collection, std::FILE* err) {
  bool good = true;
  for (const std::string& path : paths) {
    std::string why;
    // Marks where this path's decks begin, so that the warnings below are not repeated for decks
    // of earlier paths.
    const std::size_t first = collection.decks.size();
    if (!AddPath(collection, path, why)) {
      std::fprintf(err, "recallix-stats: %s: %s\n", TerminalText(path).c_str(), why.c_str());
      // Remembers the failure but goes on, so one run names every path that cannot be read.
      good = false;
      continue;
    }
    for (std::size_t i = first; i < collection.decks.size(); ++i) {
      const DeckHistory& d = collection.decks[i];
      // Skipped log lines are only a warning: `good` stays true, and neither the exit status nor
      // the writing is affected.
      if (!d.log.unreadable.empty()) {
        std::fprintf(err, "%s\n",
                     TerminalText(Formatted(P_("recallix-stats: %s: %zu line of the review log "
                                               "skipped (recallix-check tells why)",
                                               "recallix-stats: %s: %zu lines of the review log "
                                               "skipped (recallix-check tells why)",
                                               d.log.unreadable.size()),
                                            history::LogPathOf(d.path).c_str(),
                                            d.log.unreadable.size()))
                         .c_str());
      }
    }
  }
  // Reported once after all paths are read, since the list belongs to the whole collection. This
  // too leaves `good` as it is.
  for (const std::string& log : collection.orphanLogs) {
    std::fprintf(err, "%s\n",
                 TerminalText(Formatted(_("recallix-stats: %s: warning: no question file %s "
                                          "beside this review log: was it moved or renamed "
                                          "without its log?"),
                                        log.c_str(), history::DeckPathOf(log).c_str()))
                     .c_str());
  }
  return good;
}

int RunStatsCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
  StatsCommandLine line;
  std::string error;
  if (!ParseStatsCommandLine(argc, argv, line, error)) {
    std::fprintf(err, "recallix-stats: %s\n", error.c_str());
    // The usage goes to `err` here and to `out` for --help, where it is the answer asked for.
    std::fputs(_(kUsage), err);
    return 2;
  }
  if (line.help) {
    std::fputs(_(kUsage), out);
    std::fputs(_(kHelp), out);
    return 0;
  }
  if (line.version) {
    std::fputs("recallix-stats " RECALLIX_VERSION "\n", out);
    return 0;
  }
  Collection collection;
  const bool good = CollectPaths(line.paths, collection, err);
  // One unreadable path stops the move for all decks, before any file is written.
  if (line.move) return good ? RunMove(collection, out, err) : 2;
  if (line.fit) {
    // A path that could not be read fits what was read, but saves nothing.
    const int status = RunFit(collection, line.save && good, out, err);
    // An unreadable path outweighs RunFit's own status: even when too few reviews would give 1,
    // the command ends with 2.
    return good ? status : 2;
  }
  // The time is read once, so all the figures of a report refer to the same moment.
  const Statistics s = Compute(collection.decks, review::Now());
  switch (line.format) {
    case OutputFormat::kJson:
      // Only the JSON report takes the logs without a question file; for the other formats
      // CollectPaths has named them on `err`.
      std::fputs(JsonReport(s, collection.orphanLogs).c_str(), out);
      break;
    case OutputFormat::kCsv:
      std::fputs(CsvReport(s).c_str(), out);
      break;
    case OutputFormat::kText:
      std::fputs(TextReport(s).c_str(), out);
      break;
  }
  return good ? 0 : 2;
}

}  // namespace recallix::stats
