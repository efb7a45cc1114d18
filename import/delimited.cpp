// Tab- and comma-separated decks: RFC 4180 fields, Anki's "#key:value" header lines.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "import/html.h"
#include "import/readers.h"
#include "import/text.h"
#include "review/schedule.h"
#include "util/messagetext.h"
#include "util/numbertext.h"

namespace recallix::import {

namespace {

std::string Position(std::size_t line, std::size_t column) {
  return std::to_string(line) + ":" + std::to_string(column);
}

// The text of the file in UTF-8: UTF-16 and UTF-32 (with or without a byte-order mark) as the
// text they are, other bytes read as the drill reads them.
std::optional<ImportError> Decode(std::string_view bytes, std::string& text, bool& cp1252) {
  if (const win::TextEncoding wide = win::DetectTextEncoding(bytes);
      wide != win::TextEncoding::kBytes) {
    if (!WideTextToUtf8(bytes, wide, text))
      return ImportError{"", _("text in UTF-16 or UTF-32 that ends in part of a character")};
    return std::nullopt;
  }
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) {
    text.assign(bytes);
  } else {
    text = DrillBytesToUtf8(bytes, &cp1252);
  }
  return std::nullopt;
}

struct Header {
  char separator = 0;
  bool html = false;
  std::vector<std::string> columns;      // as #columns: names them
  std::vector<std::size_t> metaColumns;  // 0-based: guid, notetype, deck, tags
};

std::optional<char> SeparatorNamed(std::string_view value) {
  const std::string name = Lower(TrimSpace(value));
  if (name == "tab" || value == "\t") return '\t';
  if (name == "comma" || name == ",") return ',';
  if (name == "semicolon" || name == ";") return ';';
  if (name == "space" || value == " ") return ' ';
  if (name == "pipe" || name == "|") return '|';
  if (name == "colon" || name == ":") return ':';
  return std::nullopt;
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(TrimSpace(text.substr(start, end - start)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

constexpr std::string_view kHeaderKeys[] = {
    "separator",       "html",        "tags",        "columns",     "notetype",  "deck",
    "notetype column", "deck column", "tags column", "guid column", "if matches"};

// Reads the "#key:value" lines at the top; `pos` and `line` end on the first other line.
std::optional<ImportError> ReadHeader(std::string_view text, std::size_t& pos, std::size_t& line,
                                      Header& header) {
  std::string columnsValue;
  while (pos < text.size() && text[pos] == '#') {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view content = text.substr(pos + 1, end - pos - 1);
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    const std::size_t colon = content.find(':');
    if (colon == std::string_view::npos || colon == 0) break;  // not a header: data
    const std::string key = Lower(TrimSpace(content.substr(0, colon)));
    const std::string_view value = content.substr(colon + 1);
    // Only the keys of Anki's own text export make a header; "#tag:x,answer" is a card.
    if (std::find(std::begin(kHeaderKeys), std::end(kHeaderKeys), key) == std::end(kHeaderKeys))
      break;
    if (key == "separator") {
      const std::optional<char> separator = SeparatorNamed(value);
      if (!separator)
        return ImportError{Position(line, 12),
                           Formatted(_("unknown separator \"%s\""), std::string(value).c_str())};
      header.separator = *separator;
    } else if (key == "html") {
      header.html = Lower(TrimSpace(value)) == "true";
    } else if (key == "columns") {
      columnsValue = value;
    } else if (key == "guid column" || key == "notetype column" || key == "deck column" ||
               key == "tags column") {
      const std::string number(TrimSpace(value));
      const bool digits =
          !number.empty() && number.size() < 6 &&
          std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
      std::size_t column = 0;
      if (digits) std::from_chars(number.data(), number.data() + number.size(), column);
      if (column == 0)
        return ImportError{Position(line, colon + 3),
                           Formatted(_("not a column number: \"%s\""), number.c_str())};
      header.metaColumns.push_back(column - 1);
    }
    // Other keys (#notetype:, #deck:, #tags:, ...) say nothing about the cards' text.
    pos = end < text.size() ? end + 1 : end;
    ++line;
  }
  if (!columnsValue.empty()) {
    // Named with the file's separator, which an earlier or later #separator: may give.
    header.columns = Split(columnsValue, header.separator != 0 ? header.separator : '\t');
    if (header.columns.size() == 1 && header.separator == 0)
      header.columns = Split(columnsValue, ',');
  }
  return std::nullopt;
}

// The separators a deck without a #separator: line is guessed among, in the order that
// decides a tie: a comma is the likeliest of them to stand in the text itself.
constexpr char kGuessed[] = {'\t', ';', ','};

// How many times `separator` separates fields in each of the first records from `pos`, read as
// ReadRecord reads them with that separator, so that one inside a quoted field does not count.
// Blank lines give no record; a record cut by the end of the sample is left out.
std::vector<std::size_t> SeparatorCounts(std::string_view text, std::size_t pos, char separator) {
  constexpr std::size_t kRecords = 50;
  const std::string_view sample = text.substr(pos, std::size_t{64} << 10);
  const bool cut = sample.size() < text.size() - pos;
  std::vector<std::size_t> counts;
  std::size_t i = 0;
  while (i < sample.size() && counts.size() < kRecords) {
    std::size_t count = 0;
    bool content = false;
    bool ended = false;
    while (i < sample.size() && !ended) {
      if (sample[i] == '"') {  // a quoted field, up to its closing quote
        content = true;
        for (++i; i < sample.size(); ++i) {
          if (sample[i] != '"') continue;
          if (i + 1 < sample.size() && sample[i + 1] == '"') {
            ++i;
            continue;
          }
          break;
        }
        if (i >= sample.size()) break;  // not closed within the sample
        ++i;
      }
      while (i < sample.size() && sample[i] != separator && sample[i] != '\n') {
        if (sample[i] != '\r' && sample[i] != ' ') content = true;
        ++i;
      }
      if (i >= sample.size()) break;
      if (sample[i] == separator) {
        ++count;
        ++i;
      } else {
        ended = true;
        ++i;
      }
    }
    if (!ended && (cut || i < sample.size())) break;  // cut short
    if (content || count > 0) counts.push_back(count);
  }
  return counts;
}

// A deck's separator as a spreadsheet's import dialog guesses it: the candidate that separates
// every one of the first records into the same number of fields (most often, when none does
// in all), counted outside quoted fields; without one, the extension decides.
char GuessSeparator(std::string_view text, std::size_t pos, std::string_view extension) {
  char best = 0;
  double bestShare = 0;
  for (const char candidate : kGuessed) {
    const std::vector<std::size_t> counts = SeparatorCounts(text, pos, candidate);
    if (counts.empty()) continue;
    // The most frequent count of separators per record, and the share of records that have it.
    std::size_t mode = 0, modeRecords = 0;
    for (const std::size_t c : counts) {
      if (c == 0) continue;
      const auto n = static_cast<std::size_t>(std::count(counts.begin(), counts.end(), c));
      if (n > modeRecords || (n == modeRecords && c < mode)) {
        mode = c;
        modeRecords = n;
      }
    }
    if (mode == 0) continue;
    const double share = static_cast<double>(modeRecords) / static_cast<double>(counts.size());
    if (share > bestShare) {
      best = candidate;
      bestShare = share;
    }
  }
  if (best != 0) return best;
  return extension == ".csv" ? ',' : '\t';
}

// One record (RFC 4180) from `pos`; `line` and `pos` end past its line break.
std::optional<ImportError> ReadRecord(std::string_view text, char separator, std::size_t& pos,
                                      std::size_t& line, std::size_t& lineStart,
                                      std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  for (;;) {
    field.clear();
    if (pos < text.size() && text[pos] == '"') {
      const std::size_t quoteLine = line;
      const std::size_t quoteColumn = pos - lineStart + 1;
      ++pos;
      for (;;) {
        if (pos >= text.size())
          return ImportError{Position(quoteLine, quoteColumn), _("a quoted field is not closed")};
        const char c = text[pos];
        if (c == '"') {
          if (pos + 1 < text.size() && text[pos + 1] == '"') {
            field.push_back('"');
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        if (c == '\n') {
          ++line;
          lineStart = pos + 1;
        }
        field.push_back(c);
        ++pos;
      }
    }
    // Unquoted text, or what follows a closing quote before the separator (kept, as spreadsheet
    // programs keep it).
    while (pos < text.size() && text[pos] != separator && text[pos] != '\n' && text[pos] != '\r')
      field.push_back(text[pos++]);
    fields.push_back(field);
    if (pos < text.size() && text[pos] == separator) {
      ++pos;
      continue;
    }
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    ++line;
    lineStart = pos;
    return std::nullopt;
  }
}

// A field of a deck that is not HTML, as its card shows it: blanks at its ends and inside are
// the card's own (the writer quotes what the drill would trim), line breaks at its ends are
// not. A field with [sound:] tags is tidied, since taking them out leaves blanks behind.
std::string FieldText(std::string_view field, std::size_t* media) {
  if (field.find("[sound:") != std::string_view::npos) return PlainText(field, media);
  if (TidyLines(field).empty()) return {};
  auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  while (isBreak(field.front())) field.remove_prefix(1);
  while (isBreak(field.back())) field.remove_suffix(1);
  return std::string(field);
}

// The header line recallix-export writes: Question, Answer and, with the schedule, its
// columns, names as written in any case. A deck of someone else's that begins so has a header
// line too, and its first row is no card either.
bool IsExportHeader(const std::vector<std::string>& fields, bool& schedule) {
  constexpr std::size_t kScheduled = 2 + std::size(review::kScheduleColumns);
  if (fields.size() != 2 && fields.size() != kScheduled) return false;
  if (Lower(TrimSpace(fields[0])) != "question" || Lower(TrimSpace(fields[1])) != "answer")
    return false;
  for (std::size_t i = 2; i < fields.size(); ++i)
    if (Lower(TrimSpace(fields[i])) != Lower(review::kScheduleColumns[i - 2])) return false;
  schedule = fields.size() == kScheduled;
  return true;
}

// The state the schedule's columns of a row hold, or none (a new card) when any is missing or
// does not read; counted as the package's states are.
std::optional<review::MemoryState> ScheduleOf(const std::vector<std::string>& fields,
                                              Counts& counts) {
  counts.schedules = true;
  const auto cell = [&](std::size_t column) {
    return column + 2 < fields.size() ? TrimSpace(fields[column + 2]) : std::string_view();
  };
  const auto state = review::ParseStateName(cell(1));
  if (!state || *state == review::CardState::kNew) {
    ++counts.newCards;
    return std::nullopt;
  }
  review::MemoryState m;
  m.state = *state;
  const auto number = [&](std::size_t column, auto& out) {
    return ParseWholeNumber(cell(column), out);
  };
  const auto due = review::ParseTime(cell(2));
  const auto last = review::ParseTime(cell(8));
  if (!due || !last || !number(3, m.stability) || !number(4, m.difficulty) ||
      !number(5, m.reviews) || !number(6, m.lapses) || !number(7, m.step) ||
      !std::isfinite(m.stability) || !std::isfinite(m.difficulty)) {
    ++counts.newCards;
    return std::nullopt;
  }
  m.due = *due;
  m.lastReview = *last;
  ++counts.fsrsStates;
  return m;
}

// The columns that hold the question and the answer: those #columns: names so, else the first
// two that are no guid, note type, deck or tags column.
std::pair<std::size_t, std::size_t> CardColumns(const Header& header) {
  std::vector<std::size_t> meta = header.metaColumns;
  std::optional<std::size_t> front, back;
  for (std::size_t i = 0; i < header.columns.size(); ++i) {
    const std::string name = Lower(header.columns[i]);
    if (name == "tags" || name == "guid" || name == "deck" || name == "notetype") meta.push_back(i);
    if (!front && (name == "front" || name == "question")) front = i;
    if (!back && (name == "back" || name == "answer")) back = i;
  }
  std::vector<std::size_t> free;
  for (std::size_t i = 0; free.size() < 2; ++i) {
    if (std::find(meta.begin(), meta.end(), i) == meta.end() && i != front && i != back)
      free.push_back(i);
  }
  if (!front) front = free[0];
  if (!back) back = free[front == free[0] ? 1 : 0];
  return {*front, *back};
}

}  // namespace

std::optional<char> SeparatorOption(std::string_view name) {
  if (name.size() == 1 && name[0] > ' ' && name[0] < 0x7F && name[0] != '"') return name[0];
  const std::string lower = Lower(name);
  if (lower == "tab") return '\t';
  if (lower == "comma") return ',';
  if (lower == "semicolon") return ';';
  return std::nullopt;
}

std::optional<ImportError> ReadDelimited(std::string_view bytes, std::string_view extension,
                                         char separatorGiven, Deck& deck,
                                         const Progress& progress) {
  std::string text;
  if (auto error = Decode(bytes, text, deck.counts.windows1252)) return error;
  std::size_t pos = 0;
  std::size_t line = 1;
  Header header;
  if (separatorGiven != 0) header.separator = separatorGiven;  // before #columns: is split
  if (auto error = ReadHeader(text, pos, line, header)) return error;
  // The command line overrules the file's own #separator: line.
  if (separatorGiven != 0) header.separator = separatorGiven;
  const char separator =
      header.separator != 0 ? header.separator : GuessSeparator(text, pos, extension);
  const auto [front, back] = CardColumns(header);

  std::vector<std::string> fields;
  std::size_t lineStart = pos;
  bool schedule = false;
  bool exact = false;  // recallix-export's text: every field a question file's text as it is
  for (std::size_t records = 0; pos < text.size(); ++records) {
    const std::size_t recordLine = line;
    if (auto error = ReadRecord(text, separator, pos, line, lineStart, fields)) return error;
    if (fields.size() == 1 && TrimSpace(fields[0]).empty()) continue;  // a blank line: no card
    if (records == 0 && header.columns.empty() && IsExportHeader(fields, schedule)) {
      exact = true;
      continue;
    }
    auto side = [&](std::size_t column) {
      if (column >= fields.size()) return std::string();
      if (exact) return fields[column];
      return header.html ? HtmlToText(fields[column], &deck.counts.mediaDropped)
                         : FieldText(fields[column], &deck.counts.mediaDropped);
    };
    if (AddCard(deck, side(front), side(back), "line " + std::to_string(recordLine)) && schedule)
      deck.cards.back().memory = ScheduleOf(fields, deck.counts);
    if (progress && records % 1024 == 0) progress(pos, text.size());
  }
  return std::nullopt;
}

}  // namespace recallix::import
