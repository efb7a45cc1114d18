// recallix-import: turns another program's deck into Recallix question files.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "import/importer.h"
#include "import/readers.h"
#include "util/terminaltext.h"

namespace {

// Reads the command line into one ImportOptions, hands it to RunImport in a single call and prints
// the message that comes back. Wrong usage ends through Usage with status 2 before RunImport is
// reached; otherwise the import's own status becomes the exit status. Meanwhile the import can
// report through a callback to ProgressLine, which redraws one line on standard error. That line
// has to be cleared before the message is printed, since both go to the same stream.
constexpr char kProgram[] = "recallix-import";

constexpr char kUsage[] =
    "usage: recallix-import [-o OUT.rcq] [--force] [--separator SEP] [--from N --to M] INPUT\n";

// The limits quoted here are plain text, not built from constants: the 8 times for KVTML entities,
// for one, repeats Expansion::kExpansionFactor and has to be changed along with it.
constexpr char kHelp[] =
    "Writes a Recallix question file from a deck of another program.\n"
    "\n"
    "INPUT is one of (recognised by content, then by extension):\n"
    "  tab-, semicolon- or comma-separated text (.tsv, .txt, .csv): first field the question,\n"
    "      second the answer; RFC 4180 quoting; the separator guessed from the first lines\n"
    "      (outside quotes) unless --separator or Anki's #separator: names it; Anki's header\n"
    "      lines (#separator:, #html:true, #columns:, ...) understood; UTF-8 with or without\n"
    "      byte-order mark, UTF-16 or UTF-32\n"
    "  KVTML 2.0 or 1.x (.kvtml): translation --from as question, --to as answer; a deck of\n"
    "      one language asks the comment and answers the word\n"
    "  Anki deck package (.apkg, .colpkg): first two fields of each note, HTML as text; a\n"
    "      cloze note gives one question per cloze, the cloze shown as [...] or [hint]\n"
    "  a question file in UTF-16 or UTF-32 (.rcq), which the drill refuses: written as\n"
    "      UTF-8, every character and setting kept (default OUT: INPUT's name with -utf8.rcq)\n"
    "\n"
    "Options:\n"
    "  -o, --output OUT.rcq  the file to write (default: INPUT's name with .rcq, in the\n"
    "                        current directory); a deck of more than 499 cards becomes\n"
    "                        OUT-1.rcq, OUT-2.rcq, ... of at most 499 questions each\n"
    "  -f, --force           replace files that exist (default: refuse and write nothing)\n"
    "      --separator SEP   separated text: tab, comma, semicolon or one character\n"
    "      --from N          KVTML: the translation that asks (default 0)\n"
    "      --to M            KVTML: the translation that answers (default 1)\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "What a question file holds: an entry is one line (line breaks become \" / \") of at most\n"
    "1023 bytes (longer text is cut at a character); text beginning with \"!\" gets an\n"
    "invisible word joiner in front, and text the drill would trim or unquote is written in\n"
    "double quotes, so that it shows as written. Cards with an empty side, and sound and\n"
    "image references, are left out; the summary on standard error counts all of these.\n"
    "The files hold [RECALLIX], MaximumQuestion and the entries; the drill adds its settings\n"
    "when a file is first opened. Every file is written whole or not at all.\n"
    "\n"
    "Errors read FILE:LINE:COLUMN: error: TEXT (or FILE: error: TEXT), as editors and build\n"
    "tools read them.\n"
    "\n"
    "Every deck is untrusted: at most 256 MiB of it (or of a package member unpacked) is held\n"
    "in memory, an Anki collection is read as data only, KVTML entities may expand to 8 times\n"
    "the file's size. INPUT may be a pipe (/dev/stdin). A symbolic link is replaced, not\n"
    "followed, unless you own it and its file. Control characters print escaped.\n"
    "\n"
    "Exit status: 0 written, 1 bad input or a failed write, 2 wrong usage.\n";

// The problem may quote an argument as typed, so it is escaped before it reaches the terminal.
// Returning the status lets main leave with a plain return of this call.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "%s: %s\n%s", kProgram, recallix::TerminalText(problem).c_str(), kUsage);
  return 2;
}

// Takes one to four decimal digits and nothing else, so the value stays at or below 9999 and
// cannot overflow; "-1" and "1x" are refused. Null, which main passes when the arguments run out,
// is refused too. On failure out keeps its old value.
bool ParseIndex(const char* text, int& out) {
  if (text == nullptr || *text == '\0' || std::strlen(text) > 4) return false;
  int value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
  }
  out = value;
  return true;
}

// A line on the terminal that tells how far a long read has come, shown only after a second.
class ProgressLine {
 public:
  // The name is escaped once here, not at each redraw. When standard error is not a terminal,
  // Update returns at once and shown_ stays false, so a log file gets no escape sequences from
  // Clear either.
  explicit ProgressLine(std::string input)
      : input_(recallix::TerminalText(input)), terminal_(isatty(STDERR_FILENO) == 1) {}
  ~ProgressLine() { Clear(); }
  void Update(std::size_t done, std::size_t total) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    // Nothing appears in the first second after construction, so short imports stay quiet; after
    // that there are at most ten redraws a second.
    if (now - start_ < std::chrono::seconds(1) || now - last_ < std::chrono::milliseconds(100))
      return;
    last_ = now;
    // A total of 0 means the size is unknown, and the bare count is shown instead of a percentage:
    // 50 of 200 prints 25%, 50 of 0 prints 50.
    if (total > 0) {
      std::fprintf(stderr, "\r%s: reading %s: %zu%%\x1b[K", kProgram, input_.c_str(),
                   done * 100 / total);
    } else {
      std::fprintf(stderr, "\r%s: reading %s: %zu\x1b[K", kProgram, input_.c_str(), done);
    }
    shown_ = true;
  }
  void Clear() {
    // Without a drawn line this writes nothing, so main can call it before the message and the
    // destructor can call it again.
    if (shown_) std::fprintf(stderr, "\r\x1b[K");
    shown_ = false;
  }

 private:
  std::string input_;
  bool terminal_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace

int main(int argc, char** argv) {
  recallix::import::ImportOptions options;
  bool fromGiven = false;
  bool toGiven = false;
  bool onlyInputs = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the following argument as the option's value, whatever it looks like, and moves i on
    // so that the loop does not read it a second time. Gives null when there is none, which each
    // caller has to check.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (!onlyInputs && (arg == "-h" || arg == "--help")) {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (!onlyInputs && arg == "--version") {
      std::printf("%s %s\n", kProgram, RECALLIX_VERSION);
      return 0;
    }
    if (!onlyInputs && (arg == "-o" || arg == "--output")) {
      const char* out = value();
      if (out == nullptr || *out == '\0') return Usage(std::string(arg) + " needs a file name");
      options.output = out;
    } else if (!onlyInputs && arg.starts_with("--output=")) {
      // 9 is the length of "--output=", as 12 below is that of "--separator=".
      options.output = std::string(arg.substr(9));
      if (options.output.empty()) return Usage("--output needs a file name");
    } else if (!onlyInputs && (arg == "--separator" || arg.starts_with("--separator="))) {
      const char* name = arg == "--separator" ? value() : argv[i] + 12;
      const std::optional<char> separator =
          name != nullptr ? recallix::import::SeparatorOption(name) : std::nullopt;
      if (!separator) return Usage("--separator needs tab, comma, semicolon or one character");
      options.separator = *separator;
    } else if (!onlyInputs && (arg == "-f" || arg == "--force")) {
      options.force = true;
    } else if (!onlyInputs && (arg == "--from" || arg == "--to")) {
      const bool from = arg == "--from";
      int index = 0;
      if (!ParseIndex(value(), index))
        return Usage(std::string(arg) + " needs a translation number (0, 1, ...)");
      (from ? options.languages.from : options.languages.to) = index;
      (from ? fromGiven : toGiven) = true;
    } else if (!onlyInputs && arg == "--") {
      onlyInputs = true;
    } else if (!onlyInputs && arg.size() > 1 && arg[0] == '-') {
      // A lone "-" is too short for this test and counts as an input name. A file whose name
      // begins with a dash has to follow "--". The "--from=1" form also ends here, as --from and
      // --to take their number only as a separate argument.
      return Usage("unknown option " + std::string(arg));
    } else {
      if (!options.input.empty()) return Usage("one INPUT at a time");
      options.input = std::string(arg);
    }
  }
  if (options.input.empty()) return Usage("no INPUT given");
  options.languagesGiven = fromGiven || toGiven;
  // Checked after the loop because either option may come first or stand alone: with the defaults
  // the help gives, "--from 1" by itself meets --to 1 and is refused.
  if (options.languagesGiven && options.languages.from == options.languages.to)
    return Usage("--from and --to name the same translation");

  ProgressLine progress(options.input);
  // The callback holds a reference to progress, so it may be called only while that object lives;
  // RunImport returns well before it goes.
  options.progress = [&progress](std::size_t done, std::size_t total) {
    progress.Update(done, total);
  };
  const recallix::import::ImportResult result = recallix::import::RunImport(options);
  progress.Clear();
  // An error begins with its file and place, as editors and build tools read it. Names and
  // texts of the deck are the deck maker's: their control characters are escaped.
  const std::string message = recallix::TerminalText(result.message);
  if (result.status == 0) {
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  return result.status;
}
