// recallix-export: question files out to other programs. An Anki package (.apkg) that Anki and
// AnkiDroid import, one Basic note per question in a deck named after its file (the folders of
// a collection as Parent::Child), the review's states as Anki's scheduling columns and FSRS
// memory state; or separated text (.csv, .tsv) for spreadsheets. recallix-import reads either
// back to the same questions, answers and states. Plain C++: no windowing system.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "review/fsrs.h"

namespace recallix::exporter {

/// One question as it leaves: its texts as the drill shows them, and what the review knows.
struct Question {
  int number = 0;  ///< Its key in the file.
  std::string question;
  std::string answer;
  review::MemoryState memory;  ///< kNew for a question never reviewed.
  bool disabled = false;       ///< Status "2" or "3": suspended in Anki.
};

/// One question file.
struct Deck {
  std::string path;
  std::string name;  ///< "Parent::Child::file": the folders below the collection and the file.
  std::vector<Question> questions;
  std::size_t leftOut = 0;  ///< Questions without an answer, which no program could ask.
};

/// The question files a PATH stands for: a file itself, or every question file (*.rcq, in any
/// case) in a folder and its subfolders, by name, conflict copies of sync tools left out.
/// A folder that cannot be read is an error, with its name.
bool CollectFiles(const std::string& path, std::vector<std::pair<std::string, std::string>>& files,
                  std::string& error);

/// Reads `path` as the review reads it. Empty error when it loads; otherwise "FILE: error: ...".
Deck ReadDeck(const std::string& path, const std::string& name, std::string& error);

enum class Format { kUnknown, kAnki, kCsv, kTsv };

/// By OUT's extension, in any case: .apkg, .csv, .tsv.
Format FormatOfName(std::string_view out);
/// The --format word: apkg, csv, tsv.
Format FormatOfWord(std::string_view word);

/// The package's bytes: a zip of collection.anki2 (Anki's collection of schema 11, the v2
/// scheduler) and an empty media list. `now` is when it is made (ids, the collection's day).
std::string MakeAnkiPackage(const std::vector<Deck>& decks, review::UnixTime now);

/// The separated text: UTF-8, CRLF line ends, RFC 4180 quoting, a header line, the question
/// and the answer, then with `schedule` the deck and the state's columns
/// (review::kScheduleColumns).
std::string MakeSeparatedText(const std::vector<Deck>& decks, char separator, bool schedule);

/// `value` in the fewest digits that read back to it (std::to_chars), whatever the locale.
std::string ShortestText(double value);

/// The text as Anki's field holds it: &, <, >, " and ' as entities, the " / " that stands for
/// a line break in a question file as <br>.
std::string FieldHtml(std::string_view text);

/// What the card's data column holds for `memory`: FSRS's stability and difficulty ("s", "d"),
/// the last review ("lrt") and, as custom data, the exact due time of a review, which Anki's
/// day number rounds.
std::string CardData(const review::MemoryState& memory);

struct ExportOptions {
  std::vector<std::string> inputs;
  std::string output;
  Format format = Format::kUnknown;  ///< kUnknown: by the output's extension.
  bool schedule = false;             ///< Separated text: the state's columns too.
  bool force = false;                ///< Replace an OUT that exists.
  review::UnixTime now = 0;          ///< 0: the review's clock.
};

struct ExportResult {
  int status = 0;  ///< 0 written; 1 bad input or a failed write; 2 wrong usage.
  std::string message;
  std::size_t questions = 0;
  std::size_t decks = 0;
};

/// Reads every input, then writes OUT whole (the whole-file writer); an input that does not
/// load, or an OUT that exists, writes nothing.
ExportResult RunExport(const ExportOptions& options);

}  // namespace recallix::exporter
