// One import from a deck file to question files: the format chosen, the deck read, the files
// laid out and written, and the lines that tell the user what happened.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "import/deck.h"

namespace recallix::import {

enum class Format { kUnknown, kDelimited, kKvtml, kAnki, kQuestionFile };

/// By content first ("PK" zip, XML with a <kvtml> root, a "[RECALLIX]" section, text without
/// NUL bytes or in UTF-16 or UTF-32), the extension deciding only between text and an unknown
/// binary, and naming a question file. `head` is the start of the file.
Format DetectFormat(std::string_view head, std::string_view path);

struct ImportOptions {
  std::string input;
  std::string output;  ///< Empty: the input's name with .rcq, in the current directory.
  bool force = false;
  Languages languages;
  bool languagesGiven = false;
  char separator = 0;  ///< Of separated text; 0: the file's header, else guessed.
  Progress progress;
};

struct ImportResult {
  int status = 0;  ///< 0 written, 1 bad input or a failed write.
  /// The summary, or the error as editors and build tools read it: "FILE:LINE:COLUMN: error:
  /// TEXT", "FILE:LINE: error: TEXT" or "FILE: error: TEXT".
  std::string message;
  std::vector<std::string> written;
  std::size_t questions = 0;
  Counts counts;
};

ImportResult RunImport(const ImportOptions& options);

/// The summary line: "412 questions written to spanish.rcq; 3 cards skipped (empty), ...".
std::string Summary(std::size_t questions, const std::vector<std::string>& files,
                    const Counts& counts);

/// The name written when no -o is given: the input's base name with ".rcq" for its extension;
/// for a question file, which is converted to UTF-8, NAME-utf8.rcq.
std::string DefaultOutputName(std::string_view input, Format format = Format::kDelimited);

}  // namespace recallix::import
