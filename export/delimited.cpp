// Separated text for spreadsheets: RFC 4180, a header line, one question a row.
#include <charconv>
#include <string>

#include "export/exporter.h"
#include "review/schedule.h"

namespace recallix::exporter {

namespace {

// Quotes a field only when it holds the separator, a quote or a line-end character, so a comma
// stays bare in tab-separated text. Each inner quote is written twice: say "hi" becomes "say
// ""hi""". Empty text adds nothing, which leaves an empty cell.
void AppendField(std::string& out, std::string_view text, char separator) {
  if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos) {
    out += text;
    return;
  }
  out.push_back('"');
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

std::string ShortestText(double value) {
  // to_chars writes no terminator, so the returned ptr marks where the string ends. The shortest
  // form of a double takes at most 24 characters, so 32 suffice and the error code goes unread.
  char buffer[32];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string MakeSeparatedText(const std::vector<Deck>& decks, char separator, bool schedule) {
  std::string out;
  std::size_t total = 0;
  for (const Deck& deck : decks) total += deck.questions.size();
  out.reserve(total * 64 + 128);
  out += "Question";
  out.push_back(separator);
  out += "Answer";
  if (schedule) {
    for (const char* column : review::kScheduleColumns) {
      out.push_back(separator);
      AppendField(out, column, separator);
    }
  }
  out += "\r\n";
  for (const Deck& deck : decks) {
    for (const Question& q : deck.questions) {
      AppendField(out, q.question, separator);
      out.push_back(separator);
      AppendField(out, q.answer, separator);
      if (schedule) {
        const review::MemoryState& m = q.memory;
        const bool reviewed = m.state != review::CardState::kNew;
        // These cells must keep the order of kScheduleColumns, which gave the header its names;
        // nothing here checks that. A new question leaves its times, stability and difficulty
        // blank, yet its counts and step are written.
        const std::string cells[] = {
            deck.name,
            review::StateName(m.state),
            reviewed ? review::FormatTime(m.due) : "",
            reviewed ? ShortestText(m.stability) : "",
            reviewed ? ShortestText(m.difficulty) : "",
            std::to_string(m.reviews),
            std::to_string(m.lapses),
            std::to_string(m.step),
            reviewed ? review::FormatTime(m.lastReview) : ""};
        for (const std::string& cell : cells) {
          out.push_back(separator);
          AppendField(out, cell, separator);
        }
      }
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace recallix::exporter
