// Cards into question files: what an entry can hold, and how a deck is laid out over files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "import/deck.h"
#include "questionfile/openfile.h"
#include "questionfile/validation.h"

namespace recallix::import {

/// The most questions a file holds: those up to the largest MaximumQuestion (997, the last
/// whose key and its answer's are distinct).
inline constexpr std::size_t kQuestionsPerFile = (kLargestMaximumQuestion + 1) / 2;
/// The bytes of an entry the drill reads; the rest would be cut.
inline constexpr std::size_t kEntryBytes = kEntryTextSize - 1;
/// What a line break in a field becomes.
inline constexpr std::string_view kLineBreakSeparator = " / ";
/// Put before a text that begins with "!", which the drill would take for a missing entry: the
/// word joiner (U+2060), which shows nothing.
inline constexpr std::string_view kMissingGuard = "\u2060";

/// How one text is written.
struct EntryValue {
  std::string shown;    ///< What the drill reads and shows (at most kEntryBytes bytes).
  std::string written;  ///< What stands after "=" in the file.
  bool cut = false;
  bool joined = false;          ///< Line breaks became kLineBreakSeparator.
  bool protectedValue = false;  ///< Guarded or quoted so that the drill shows it as it is.
};

EntryValue MakeEntryValue(std::string_view text);

struct QuestionFile {
  std::string path;
  std::string bytes;
  std::size_t questions = 0;
  /// The lines of its review log: the cards' own grades, replayed through the review's
  /// scheduler from a new question for the states before and after each.
  std::string log = {};
};

/// The files for `cards` (at least two), named after `output`: the one file itself, or, for
/// more than kQuestionsPerFile cards, NAME-1.rcq, NAME-2.rcq, ... of nearly equal size in deck
/// order. Counts what it cuts and protects into `counts`. Every file's content is read back by
/// the profile format as the drill reads it; false (with `error`) if any entry would not read
/// as meant.
bool MakeQuestionFiles(const std::vector<Card>& cards, const std::string& output, Counts& counts,
                       std::vector<QuestionFile>& files, std::string& error);

/// The file names MakeQuestionFiles uses for `cardCount` cards.
std::vector<std::string> QuestionFileNames(const std::string& output, std::size_t cardCount);

}  // namespace recallix::import
