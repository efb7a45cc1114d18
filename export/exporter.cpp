/*
 * Carries an export from its options to the finished file and turns each failure into a status and
 * a message. RunExport settles the format first, then gathers the question files, reads them into
 * decks, builds the whole output in memory and only then hands it to the file writer. A failure at
 * any step returns at once, so the steps that could touch OUT come last. The counts gathered while
 * reading end up in the closing message.
 */
#include "export/exporter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <string>

#include "platform/files/wholefile.h"
#include "review/schedule.h"
#include "util/messagetext.h"

namespace recallix::exporter {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // ASCII whatever the locale: Turkish's tolower keeps an I ("ANKI").
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

ExportResult Failure(int status, std::string message) {
  ExportResult result;
  result.status = status;
  result.message = std::move(message);
  return result;
}

}  // namespace

// FormatOfName passes extensions through here too, so "anki" works as a --format word and also as
// the extension in cards.anki.
Format FormatOfWord(std::string_view word) {
  const std::string w = Lower(word);
  if (w == "apkg" || w == "anki") return Format::kAnki;
  if (w == "csv") return Format::kCsv;
  if (w == "tsv") return Format::kTsv;
  return Format::kUnknown;
}

Format FormatOfName(std::string_view out) {
  const std::size_t slash = out.rfind('/');
  const std::size_t dot = out.rfind('.');
  // A dot before the last slash belongs to a folder: in my.decks/out the dot is at 2 and the slash
  // at 8, so the name has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return Format::kUnknown;
  return FormatOfWord(out.substr(dot + 1));
}

ExportResult RunExport(const ExportOptions& options) {
  const Format format = options.format != Format::kUnknown ? options.format : FormatOfName(options.output);
  if (format == Format::kUnknown)
    return Failure(2, Formatted(_("cannot tell the format of %s: name it .apkg, .csv or .tsv, or "
                                  "give --format"),
                                options.output.c_str()));
  std::vector<std::pair<std::string, std::string>> files;
  std::string error;
  for (const std::string& input : options.inputs)
    if (!CollectFiles(input, files, error)) return Failure(1, error);
  // front() needs at least one input, which main checks before the call. With several inputs the
  // message names just the first.
  if (files.empty())
    return Failure(1, options.inputs.front() + ": error: " + _("no question file (*.rcq) in it"));

  struct stat out {};
  const bool outExists = stat(options.output.c_str(), &out) == 0;
  std::vector<Deck> decks;
  decks.reserve(files.size());
  ExportResult result;
  std::size_t leftOut = 0;
  for (const auto& [path, name] : files) {
    struct stat in {};
    // Device and inode identify the file itself, so a link or another spelling of the path is
    // caught as well. The test comes before force is looked at, so --force cannot replace an
    // input.
    if (outExists && stat(path.c_str(), &in) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino)
      return Failure(1, options.output + ": error: " + _("is an input; not replaced"));
    Deck deck = ReadDeck(path, name, error);
    // ReadDeck reports failure through error alone, so the string has to be empty before each
    // call; returning on the first failure keeps it so.
    if (!error.empty()) return Failure(1, Formatted(_("%s; nothing written"), error.c_str()));
    result.questions += deck.questions.size();
    leftOut += deck.leftOut;
    decks.push_back(std::move(deck));
  }
  result.decks = decks.size();
  const review::UnixTime now = options.now != 0 ? options.now : review::Now();
  std::string bytes;
  try {
    bytes = format == Format::kAnki ? MakeAnkiPackage(decks, now)
                                    : MakeSeparatedText(decks, format == Format::kCsv ? ',' : '\t',
                                                        options.schedule);
  } catch (const std::exception& e) {
    return Failure(1, options.output + ": error: " +
                          Formatted(_("the package cannot be made: %s; nothing written"), e.what()));
  }
  win::WholeFileSet set;
  // Stage gets the complete bytes and the force choice, and Commit may follow only once it has
  // succeeded. Either can fail, and the set then supplies both the path and the reason.
  if (!set.Stage(options.output, bytes, options.force))
    return Failure(1, set.ErrorPath() + ": error: " +
                          Formatted(_("%s; nothing written"), set.ErrorText().c_str()));
  if (!set.Commit())
    return Failure(1, set.ErrorPath() + ": error: " +
                          Formatted(_("%s; nothing written"), set.ErrorText().c_str()));
  // The count goes in twice: P_ picks the singular or plural form by it, and Formatted prints it.
  result.message = Formatted(P_("%zu question written to %s", "%zu questions written to %s",
                                result.questions),
                             result.questions, options.output.c_str());
  result.message += " (" + Formatted(P_("%zu deck", "%zu decks", result.decks), result.decks) + ")";
  if (leftOut > 0)
    result.message += "; " + Formatted(P_("%zu question without an answer left out",
                                          "%zu questions without an answer left out", leftOut),
                                       leftOut);
  return result;
}

}  // namespace recallix::exporter
