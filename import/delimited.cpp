// Tab- and comma-separated decks: RFC 4180 fields, Anki's "#key:value" header lines.
#include <algorithm>
#include <string>
#include <vector>

#include "import/html.h"
#include "import/readers.h"
#include "import/text.h"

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
      return ImportError{"", "text in UTF-16 or UTF-32 that ends in part of a character"};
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
    if (key == "separator") {
      const std::optional<char> separator = SeparatorNamed(value);
      if (!separator)
        return ImportError{Position(line, 12), "unknown separator \"" + std::string(value) + "\""};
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
      if (!digits || std::stoul(number) == 0)
        return ImportError{Position(line, colon + 3), "not a column number: \"" + number + "\""};
      header.metaColumns.push_back(std::stoul(number) - 1);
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

char GuessSeparator(std::string_view text, std::size_t pos, std::string_view extension) {
  const std::string_view firstLine = text.substr(pos, text.find('\n', pos) - pos);
  if (firstLine.find('\t') != std::string_view::npos) return '\t';
  if (firstLine.find(',') != std::string_view::npos) return ',';
  if (firstLine.find(';') != std::string_view::npos && extension != ".tsv") return ';';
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
          return ImportError{Position(quoteLine, quoteColumn), "a quoted field is not closed"};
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

std::optional<ImportError> ReadDelimited(std::string_view bytes, std::string_view extension,
                                         Deck& deck, const Progress& progress) {
  std::string text;
  if (auto error = Decode(bytes, text, deck.counts.windows1252)) return error;
  std::size_t pos = 0;
  std::size_t line = 1;
  Header header;
  if (auto error = ReadHeader(text, pos, line, header)) return error;
  const char separator =
      header.separator != 0 ? header.separator : GuessSeparator(text, pos, extension);
  const auto [front, back] = CardColumns(header);

  std::vector<std::string> fields;
  std::size_t lineStart = pos;
  for (std::size_t records = 0; pos < text.size(); ++records) {
    const std::size_t recordLine = line;
    if (auto error = ReadRecord(text, separator, pos, line, lineStart, fields)) return error;
    if (fields.size() == 1 && TrimSpace(fields[0]).empty()) continue;  // a blank line: no card
    auto side = [&](std::size_t column) {
      if (column >= fields.size()) return std::string();
      return header.html ? HtmlToText(fields[column], &deck.counts.mediaDropped)
                         : FieldText(fields[column], &deck.counts.mediaDropped);
    };
    AddCard(deck, side(front), side(back), "line " + std::to_string(recordLine));
    if (progress && records % 1024 == 0) progress(pos, text.size());
  }
  return std::nullopt;
}

}  // namespace recallix::import
