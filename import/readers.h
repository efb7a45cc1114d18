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

/// The most bytes a deck, or one member of a package unpacked, may hold in memory: far above
/// any real deck (whose media are never unpacked), far below what would exhaust the machine.
inline constexpr std::size_t kMaxDeckBytes = std::size_t{256} << 20;
inline constexpr const char* kMaxDeckText = "256 MiB";

/// An Anki deck package or collection package (.apkg, .colpkg): the open file `fd` (which
/// stays the caller's), or, for input that cannot seek (a pipe), its bytes.
std::optional<ImportError> ReadAnkiPackage(int fd, Deck& deck, const Progress& progress);
std::optional<ImportError> ReadAnkiPackageBytes(std::string_view bytes, Deck& deck,
                                                const Progress& progress);

/// An Anki cloze text ("{{c1::...}}", "{{c2::...::hint}}", possibly nested), read once so that
/// each of its cards is rendered in one pass over no more of the text than the card keeps.
class ClozeText {
 public:
  struct Cloze {
    int number = 0;
    std::size_t begin = 0;    ///< of "{{c"
    std::size_t content = 0;  ///< just past "::"
    std::size_t hint = 0;     ///< of the "::" before the hint, or npos
    std::size_t end = 0;      ///< of the closing "}}"
    std::size_t after = 0;    ///< the first cloze that opens after this one's end
  };

  /// `text` must outlive the object.
  explicit ClozeText(std::string_view text);

  /// The cloze numbers, ascending; empty for a text without a closed cloze.
  const std::vector<int>& Numbers() const { return numbers_; }

  /// The text with cloze `number` hidden as "[...]" (or "[hint]") and every other cloze shown;
  /// with number 0, every cloze shown: the full sentence. At most `limit` bytes, cut at a
  /// character.
  std::string Render(int number, std::size_t limit) const;

 private:
  void Render(std::size_t from, std::size_t to, std::size_t k, int number, int depth,
              std::size_t limit, std::string& out) const;
  void Append(std::string& out, std::size_t from, std::size_t to, std::size_t limit) const;

  std::string_view text_;
  std::vector<Cloze> clozes_;  ///< Closed clozes in the order of their openings.
  std::vector<int> numbers_;
};

/// ClozeText(text).Numbers().
std::vector<int> ClozeNumbers(std::string_view text);

/// ClozeText(text).Render(number) without a limit.
std::string RenderCloze(std::string_view text, int number);

}  // namespace recallix::import
