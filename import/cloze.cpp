// Anki's cloze deletions: "{{c1::answer}}" or "{{c1::answer::hint}}", possibly nested.
#include <algorithm>
#include <string>
#include <vector>

#include "import/readers.h"

namespace recallix::import {

namespace {

struct Cloze {
  int number = 0;
  std::size_t begin = 0;    // of "{{c"
  std::size_t content = 0;  // just past "::"
  std::size_t end = 0;      // of the closing "}}"
};

// A cloze opening at `at`: "{{c", digits, "::". Sets number and content.
bool OpensCloze(std::string_view text, std::size_t at, Cloze& cloze) {
  if (text.compare(at, 3, "{{c") != 0) return false;
  std::size_t i = at + 3;
  int number = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && number < 100000)
    number = number * 10 + (text[i++] - '0');
  if (i == at + 3 || number == 0 || text.compare(i, 2, "::") != 0) return false;
  cloze.number = number;
  cloze.begin = at;
  cloze.content = i + 2;
  return true;
}

// The "}}" that closes the cloze whose content starts at `from`, past nested ones; npos if none.
std::size_t ClosingOf(std::string_view text, std::size_t from) {
  int depth = 1;
  Cloze nested;
  for (std::size_t i = from; i + 1 < text.size();) {
    if (OpensCloze(text, i, nested)) {
      ++depth;
      i = nested.content;
    } else if (text.compare(i, 2, "}}") == 0) {
      if (--depth == 0) return i;
      i += 2;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

// The first "::" of the content outside nested clozes: where a hint begins, or npos.
std::size_t HintOf(std::string_view content) {
  Cloze nested;
  for (std::size_t i = 0; i + 1 < content.size();) {
    if (OpensCloze(content, i, nested)) {
      const std::size_t close = ClosingOf(content, nested.content);
      if (close == std::string_view::npos) return std::string_view::npos;
      i = close + 2;
    } else if (content.compare(i, 2, "::") == 0) {
      return i;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

// Clozes nested deeper than any note needs are shown as they stand, so that a crafted note
// cannot exhaust the stack.
constexpr int kDeepestNesting = 32;

void Render(std::string_view text, int number, std::string& out, int depth) {
  if (depth > kDeepestNesting) {
    out.append(text);
    return;
  }
  Cloze cloze;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t close = std::string_view::npos;
    if (text[i] == '{' && OpensCloze(text, i, cloze) &&
        (close = ClosingOf(text, cloze.content)) != std::string_view::npos) {
      const std::string_view inner = text.substr(cloze.content, close - cloze.content);
      const std::size_t hint = HintOf(inner);
      if (cloze.number == number) {
        out += '[';
        out += hint == std::string_view::npos ? std::string_view("...") : inner.substr(hint + 2);
        out += ']';
      } else {
        Render(inner.substr(0, hint), number, out, depth + 1);
      }
      i = close + 2;
    } else {
      out.push_back(text[i++]);
    }
  }
}

}  // namespace

std::vector<int> ClozeNumbers(std::string_view text) {
  std::vector<int> numbers;
  // An opening with a "}}" somewhere after it; one pass, whatever the note holds.
  const std::size_t lastClose = text.rfind("}}");
  if (lastClose == std::string_view::npos) return numbers;
  Cloze cloze;
  for (std::size_t i = text.find("{{c"); i != std::string_view::npos; i = text.find("{{c", i + 1)) {
    if (OpensCloze(text, i, cloze) && cloze.content <= lastClose) numbers.push_back(cloze.number);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  return numbers;
}

std::string RenderCloze(std::string_view text, int number) {
  std::string out;
  out.reserve(text.size());
  Render(text, number, out, 0);
  return out;
}

}  // namespace recallix::import
