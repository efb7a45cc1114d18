// The deck readers, one per kind of input. Each fills `deck` with the cards that have both
// sides (counting the others) or returns the error that stops the import.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "import/deck.h"

namespace recallix::import {

/// Tab-, semicolon- or comma-separated text (RFC 4180 quoting), with the "#key:value" header
/// lines of Anki's text export. The separator is `separator` when not 0, else the header's,
/// else guessed from the first records (outside quoted fields); `extension` (".csv", ".tsv",
/// ...) decides only when none of them does.
std::optional<ImportError> ReadDelimited(std::string_view bytes, std::string_view extension,
                                         char separator, Deck& deck, const Progress& progress);

/// The separator a --separator option names: "tab", "comma", "semicolon" or one printable
/// ASCII character other than the quote.
std::optional<char> SeparatorOption(std::string_view name);

/// KVTML 2.0 or 1.x.
std::optional<ImportError> ReadKvtml(std::string_view bytes, const Languages& languages,
                                     Deck& deck);

/// An Anki deck package or collection package (.apkg, .colpkg) at `path`.
std::optional<ImportError> ReadAnkiPackage(const std::string& path, Deck& deck,
                                           const Progress& progress);

/// The cloze numbers of an Anki cloze text ("{{c1::...}}"), ascending; empty for no cloze.
std::vector<int> ClozeNumbers(std::string_view text);

/// The text with cloze `number` hidden as "[...]" (or "[hint]") and every other cloze shown;
/// with number 0, every cloze shown: the full sentence.
std::string RenderCloze(std::string_view text, int number);

}  // namespace recallix::import
