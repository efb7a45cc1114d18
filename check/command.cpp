// The command line of recallix-check.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "check/check.h"
#include "collection/collection.h"
#include "collection/settings.h"
#include "review/schedule.h"
#include "util/messagetext.h"
#include "util/terminaltext.h"

#ifndef RECALLIX_VERSION
// Has to stay a string literal, because --version joins it to the literals on either side of it at
// compile time.
#define RECALLIX_VERSION "unknown"
#endif

namespace recallix::check {

namespace {

// N_ only marks the text for translation; the lookup happens where it is printed, through _(), so
// these constants can be set up before any language is chosen.
constexpr char kUsage[] = N_("Usage: recallix-check [--quiet] FILE.rcq...\n");
constexpr char kHelp[] =
    N_("Checks Recallix question files the way the drill reads them and reports each problem\n"
       "on one line, as FILE:LINE: error: TEXT or FILE:LINE: warning: TEXT. Errors are what\n"
       "makes the drill refuse a file; warnings are what it passes over without a word (a\n"
       "question without an answer, a key written twice, a line it never reads). The files are\n"
       "never written.\n"
       "\n"
       "  -q, --quiet    report errors only (the closing count still counts the warnings)\n"
       "  -h, --help     show this help and exit\n"
       "      --version  show the version and exit\n"
       "\n"
       "Exit status: 0 when no file has an error, 1 when any has, 2 for a usage error or a file\n"
       "that could not be checked (no private copy could be made in the temporary directory).\n");
// The collection's part of the help, after the rest.
constexpr char kHelpCollection[] =
    N_("\n"
       "A FOLDER in place of a file stands for every question file below it, as the main\n"
       "window lists it as a collection (hidden files and conflict copies left out).\n"
       "\n"
       "      --counts   check nothing; print each deck's counts for today as the main window\n"
       "                 shows them, one line per deck: FILE, new today, learning and due,\n"
       "                 separated by tabs; a deck that cannot be reviewed has -, -, - and\n"
       "                 then why. Exit status 0, or 1 when a deck cannot be reviewed.\n");

// The files a name given stands for: a folder's question files, in list order; else itself.
std::vector<std::string> FilesOf(const char* name) {
  // With the error_code overload a name that is missing or cannot be examined does not throw: the
  // test is false and the name goes on as a plain file, left for the check or the count to deal
  // with.
  std::error_code error;
  if (!std::filesystem::is_directory(name, error)) return {name};
  std::vector<std::string> files;
  for (collection::DeckFile& deck : collection::ListCollection(name).decks) {
    files.push_back(std::move(deck.path));
  }
  return files;
}

// One line per deck, as the main window counts it, the time taken from the review's clock.
int PrintCounts(const std::vector<std::string>& files, std::FILE* out) {
  // The clock is read once, before the loop, so that all decks are counted for the same review day
  // even when the run passes from one day into the next.
  const review::UnixTime now = review::Now();
  const review::ReviewDay day = review::ReviewDayOf(now);
  int status = 0;
  for (const std::string& file : files) {
    const collection::LoadedDeck loaded = collection::LoadForList(file.c_str());
    const std::string name = recallix::TerminalText(file);
    // A deck with a problem still gets its line, with dashes where the three counts would be and
    // the reason as a fifth field; the loop then goes on, so one bad deck changes the exit status
    // but hides no other deck.
    if (loaded.problem) {
      status = 1;
      std::fprintf(out, "%s\t-\t-\t-\t%s\n", name.c_str(), _(loaded.problem->text));
      continue;
    }
    const collection::Counts counts = collection::CountsOf(loaded.deck, day);
    std::fprintf(out, "%s\t%d\t%d\t%d\n", name.c_str(), counts.newToday, counts.learning,
                 counts.due);
  }
  return status;
}

}  // namespace

// Arguments are read to the end before any file is checked, so --quiet or --counts applies to
// names on either side of it. --help, --version and an unknown option return from inside that
// loop, whichever comes first. Folders are expanded as they are met, which keeps the files in the
// order of the command line.
int RunCheckCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
  bool quiet = false;
  bool counts = false;
  std::vector<std::string> files;
  // Counts the names given, not the files they expand to. A single folder without question files
  // leaves `files` empty but `named` at 1, so it is no usage error: the run ends with zero counts
  // and status 0.
  std::size_t named = 0;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      // From here on each argument is a name, even one that begins with a dash or a second "--".
      options = false;
    } else if (options && (arg == "-q" || arg == "--quiet")) {
      quiet = true;
    } else if (options && arg == "--counts") {
      counts = true;
    } else if (options && (arg == "-h" || arg == "--help")) {
      std::fputs(_(kUsage), out);
      std::fputs(_(kHelp), out);
      std::fputs(_(kHelpCollection), out);
      return 0;
    } else if (options && arg == "--version") {
      std::fputs("recallix-check " RECALLIX_VERSION "\n", out);
      return 0;
    } else if (options && arg.size() > 1 && arg.front() == '-') {
      std::fprintf(err, _("recallix-check: unknown option %s\n"),
                   recallix::TerminalText(arg).c_str());
      std::fputs(_(kUsage), err);
      return 2;
    } else {
      ++named;
      for (std::string& file : FilesOf(argv[i])) files.push_back(std::move(file));
    }
  }
  if (named == 0) {
    std::fputs(_("recallix-check: no question file given\n"), err);
    std::fputs(_(kUsage), err);
    return 2;
  }
  // Counting replaces the check altogether, so --quiet has no effect with it and no closing count
  // is printed.
  if (counts) return PrintCounts(files, out);
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t unchecked = 0;
  for (const std::string& name : files) {
    const char* file = name.c_str();
    std::string notChecked;
    const std::vector<Finding> findings = CheckQuestionFile(file, &notChecked);
    if (!notChecked.empty()) {
      // The checker's own trouble, not the file's: said as such, and counted apart.
      ++unchecked;
      std::fprintf(err, _("recallix-check: %s: the check could not run: %s\n"),
                   recallix::TerminalText(file).c_str(),
                   recallix::TerminalText(notChecked).c_str());
      continue;
    }
    for (const Finding& finding : findings) {
      // Both severities are counted before --quiet is looked at, so the closing count includes
      // warnings that were not printed.
      const bool error = finding.severity == Severity::kError;
      (error ? errors : warnings) += 1;
      // The file's name and its text are whoever made it: control characters are escaped.
      if (error || !quiet)
        std::fprintf(err, "%s\n", recallix::TerminalText(FormatFinding(file, finding)).c_str());
    }
  }
  // One sentence, for the word order of every language; each count takes its own plural.
  const std::size_t checked = files.size() - unchecked;
  const std::string errorCount = Formatted(P_("%zu error", "%zu errors", errors), errors);
  const std::string warningCount = Formatted(P_("%zu warning", "%zu warnings", warnings), warnings);
  const std::string fileCount = Formatted(P_("%zu file", "%zu files", checked), checked);
  std::string count =
      Formatted(_("%s and %s in %s"), errorCount.c_str(), warningCount.c_str(), fileCount.c_str());
  if (unchecked != 0) {
    count +=
        Formatted(P_("; %zu file not checked", "; %zu files not checked", unchecked), unchecked);
  }
  std::fprintf(err, "%s\n", count.c_str());
  // Tested before the errors: 2 outranks 1, so a caller that sees 0 or 1 knows that every file was
  // checked.
  if (unchecked != 0) return 2;
  return errors == 0 ? 0 : 1;
}

}  // namespace recallix::check
