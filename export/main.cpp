// recallix-export: question files out to Anki and to spreadsheets.
#include <cstdio>
#include <string>
#include <string_view>

#include "export/exporter.h"
#include "util/messagetext.h"
#include "util/terminaltext.h"

namespace {

constexpr char kProgram[] = "recallix-export";

// N_ only marks the text for translation, as a constant cannot hold a lookup made at run time; _()
// fetches the translation where the text is printed.
constexpr char kUsage[] =
    N_("usage: recallix-export -o OUT [--format apkg|csv|tsv] [--schedule] [--force] PATH...\n");

constexpr char kHelp[] =
    N_("Writes Recallix question files as an Anki package or as separated text.\n"
       "\n"
       "Each PATH is a question file or a folder of them (a collection: every *.rcq in it and\n"
       "its subfolders, sync tools' conflict copies left out).\n"
       "\n"
       "OUT's extension tells the format, unless --format names it:\n"
       "  .apkg  an Anki package for Anki and AnkiDroid: one Basic note per question, in a deck\n"
       "         named after its file (a collection's folders as Parent::Child); the review's\n"
       "         states as Anki's schedule with FSRS memory state; disabled questions suspended\n"
       "  .csv   comma-separated text: UTF-8, RFC 4180 quoting, a header line, the question in\n"
       "         the first column and the answer in the second\n"
       "  .tsv   the same, separated by tabs\n"
       "\n"
       "Options:\n"
       "  -o, --output OUT   the file to write\n"
       "      --format F     apkg, csv or tsv, whatever OUT's extension\n"
       "      --schedule     separated text: add the deck and the review's state (state, due,\n"
       "                     stability, difficulty, reviews, lapses, step, last review)\n"
       "  -f, --force        replace OUT if it exists (default: refuse and write nothing)\n"
       "  -h, --help         show this help and exit\n"
       "      --version      show the version and exit\n"
       "\n"
       "recallix-import reads what this writes back to the same questions, answers and states.\n"
       "A question without an answer is left out. A file that does not load stops the export\n"
       "before anything is written; OUT is written whole or not at all.\n"
       "\n"
       "Exit status: 0 written, 1 bad input or a failed write, 2 wrong usage.\n");

// Returns the exit status for wrong usage, so callers can report and leave in one statement. Only
// the problem goes through TerminalText, since it may quote an argument or a file name.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, recallix::TerminalText(problem).c_str(), _(kUsage));
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before the first _() lookup, and the option loop below may already print
  // translated text.
  recallix::UseMessageCatalogue();
  recallix::exporter::ExportOptions options;
  bool onlyInputs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and moves i past it, so the loop does not read
    // it again. Null means the command line ended. A value may begin with a dash: -o -x names the
    // file -x.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    // The empty test must precede arg[0]. A lone "-" counts as a path, and after "--" everything
    // does, so a file named -x.rcq can be given.
    if (onlyInputs || arg.empty() || arg[0] != '-' || arg == "-") {
      options.inputs.emplace_back(arg);
    } else if (arg == "-h" || arg == "--help") {
      std::fputs(_(kUsage), stdout);
      std::fputs(_(kHelp), stdout);
      return 0;
    } else if (arg == "--version") {
      std::printf("%s %s\n", kProgram, RECALLIX_VERSION);
      return 0;
    } else if (arg == "-o" || arg == "--output" || arg.starts_with("--output=")) {
      // "--output=" is 9 characters long, so --output=a.csv yields a.csv. value() runs only for
      // the separate form; calling it for the joined form would swallow the next argument.
      const char* out = arg.starts_with("--output=") ? argv[i] + 9 : value();
      if (out == nullptr || *out == '\0')
        return Usage(recallix::Formatted(_("%s needs a file name"), "--output"));
      options.output = out;
    } else if (arg == "--format" || arg.starts_with("--format=")) {
      const char* word = arg == "--format" ? value() : argv[i] + 9;
      options.format = word != nullptr ? recallix::exporter::FormatOfWord(word)
                                       : recallix::exporter::Format::kUnknown;
      // An unknown word stops here, so kUnknown reaches RunExport only when no --format was given,
      // and there it means going by OUT's extension.
      if (options.format == recallix::exporter::Format::kUnknown)
        return Usage(_("--format needs apkg, csv or tsv"));
    } else if (arg == "--schedule") {
      options.schedule = true;
    } else if (arg == "-f" || arg == "--force") {
      options.force = true;
    } else if (arg == "--") {
      onlyInputs = true;
    } else {
      return Usage(recallix::Formatted(_("unknown option %s"), std::string(arg).c_str()));
    }
  }
  // Checked after the loop because options and paths may come in any order.
  if (options.output.empty()) return Usage(_("no OUT given (-o OUT)"));
  if (options.inputs.empty()) return Usage(_("no PATH given"));
  const recallix::exporter::ExportResult result = recallix::exporter::RunExport(options);
  // Status 2 means the format could not be told. Usage cleans the message itself, so it gets the
  // raw text, before the TerminalText call below.
  if (result.status == 2) return Usage(result.message);
  // An error begins with its file, as editors and build tools read it.
  const std::string message = recallix::TerminalText(result.message);
  // Success is reported on stderr too, which leaves stdout to --help and --version. Only this line
  // starts with the program's name.
  if (result.status == 0) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  return result.status;
}
