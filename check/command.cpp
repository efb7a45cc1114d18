// The command line of recallix-check.
#include <string>
#include <vector>

#include "check/check.h"
#include "util/terminaltext.h"

#ifndef RECALLIX_VERSION
// Implements the recallix-check command: it parses all arguments first, then checks the files one
// by one, prints their findings and adds up the totals behind the exit status. Since no file is
// checked until parsing has succeeded, a usage error yields no findings. Files that could not be
// checked are kept out of the error and warning counts and have a tally of their own.
#define RECALLIX_VERSION "unknown"
#endif

namespace recallix::check {

namespace {

// Only a count of 1 goes without the "s": "0 errors", "1 error", "2 errors".
std::string Plural(std::size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

constexpr char kUsage[] = "Usage: recallix-check [--quiet] FILE.rcq...\n";
constexpr char kHelp[] =
    "Checks Recallix question files the way the drill reads them and reports each problem\n"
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
    "that could not be checked (no private copy could be made in the temporary directory).\n";

}  // namespace

int RunCheckCommand(int argc, char** argv, std::FILE* out, std::FILE* err) {
  bool quiet = false;
  std::vector<const char*> files;
  // Cleared by "--", after which every argument is a file name, even one that begins with a dash.
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-q" || arg == "--quiet")) {
      quiet = true;
    } else if (options && (arg == "-h" || arg == "--help")) {
      // Returns at once, so files named before the option are not checked; an unknown option
      // further left has already ended the run with 2.
      std::fputs(kUsage, out);
      std::fputs(kHelp, out);
      return 0;
    } else if (options && arg == "--version") {
      // The version is joined to the text by literal concatenation, so RECALLIX_VERSION must be
      // defined as a quoted string.
      std::fputs("recallix-check " RECALLIX_VERSION "\n", out);
      // A lone "-" fails the size test below and is taken as a file name.
      return 0;
    } else if (options && arg.size() > 1 && arg.front() == '-') {
      std::fprintf(err, "recallix-check: unknown option %s\n%s",
                   recallix::TerminalText(arg).c_str(), kUsage);
      return 2;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(err, "recallix-check: no question file given\n%s", kUsage);
    return 2;
  }
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t unchecked = 0;
  for (const char* file : files) {
    std::string notChecked;
    const std::vector<Finding> findings = CheckQuestionFile(file, &notChecked);
    if (!notChecked.empty()) {
      // The checker's own trouble, not the file's: said as such, and counted apart.
      ++unchecked;
      std::fprintf(err, "recallix-check: %s: the check could not run: %s\n",
                   recallix::TerminalText(file).c_str(),
                   recallix::TerminalText(notChecked).c_str());
      continue;
    }
    for (const Finding& finding : findings) {
      const bool error = finding.severity == Severity::kError;
      (error ? errors : warnings) += 1;
      // The file's name and its text are whoever made it: control characters are escaped.
      if (error || !quiet)
        std::fprintf(err, "%s\n", recallix::TerminalText(FormatFinding(file, finding)).c_str());
    }
  }
  // With three files, one of them unchecked, the line ends in "in 2 files; 1 file not checked".
  // The temporary strings live until the call returns, so their c_str() pointers stay valid.
  std::fprintf(err, "%s and %s in %s%s\n", Plural(errors, "error").c_str(),
               Plural(warnings, "warning").c_str(),
               Plural(files.size() - unchecked, "file").c_str(),
               unchecked == 0 ? "" : ("; " + Plural(unchecked, "file") + " not checked").c_str());
  // Tested before the errors: a run with both an unchecked file and a faulty one returns 2, not 1.
  // Warnings alone still give 0.
  if (unchecked != 0) return 2;
  return errors == 0 ? 0 : 1;
}

}  // namespace recallix::check
