// Anki's cloze deletions: "{{c1::answer}}" or "{{c1::answer::hint}}", possibly nested.
#include <algorithm>
#include <string>
#include <vector>

#include "import/readers.h"
#include "import/text.h"

namespace recallix::import {

namespace {

// A cloze opening at `at`: "{{c", digits, "::". Sets number and content.
bool OpensCloze(std::string_view text, std::size_t at, ClozeText::Cloze& cloze) {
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

// Clozes nested deeper than any note needs are shown as they stand, so that a crafted note
// cannot exhaust the stack.
constexpr int kDeepestNesting = 32;

constexpr std::size_t kNone = std::string_view::npos;

}  // namespace

ClozeText::ClozeText(std::string_view text) : text_(text) {
  // One pass: each opening waits on a stack for the "}}" that closes it; the first "::" met
  // while a cloze is innermost starts its hint. Openings never closed are plain text.
  std::vector<std::size_t> open;
  std::vector<Cloze> all;
  Cloze cloze;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '{' && OpensCloze(text, i, cloze)) {
      cloze.hint = cloze.end = kNone;
      open.push_back(all.size());
      all.push_back(cloze);
      i = cloze.content;
    } else if (!open.empty() && text.compare(i, 2, "}}") == 0) {
      all[open.back()].end = i;
      open.pop_back();
      i += 2;
    } else if (!open.empty() && text.compare(i, 2, "::") == 0) {
      if (all[open.back()].hint == kNone) all[open.back()].hint = i;
      i += 2;
    } else {
      ++i;
    }
  }
  for (const Cloze& c : all) {
    if (c.end != kNone) clozes_.push_back(c);
  }
  // In order of their openings, a cloze's nested ones follow it directly: the first cloze
  // after its end is where rendering goes on once it is done.
  for (std::size_t k = 0; k < clozes_.size(); ++k) {
    const std::size_t end = clozes_[k].end;
    clozes_[k].after = static_cast<std::size_t>(
        std::partition_point(clozes_.begin() + static_cast<std::ptrdiff_t>(k) + 1, clozes_.end(),
                             [end](const Cloze& c) { return c.begin < end; }) -
        clozes_.begin());
    numbers_.push_back(clozes_[k].number);
  }
  std::sort(numbers_.begin(), numbers_.end());
  numbers_.erase(std::unique(numbers_.begin(), numbers_.end()), numbers_.end());
}

void ClozeText::Append(std::string& out, std::size_t from, std::size_t to,
                       std::size_t limit) const {
  // A few bytes past the limit, so that the final cut can find a character boundary.
  const std::size_t room = out.size() >= limit + 4 ? 0 : limit + 4 - out.size();
  out.append(text_.substr(from, std::min(to - from, room)));
}

void ClozeText::Render(std::size_t from, std::size_t to, std::size_t k, int number, int depth,
                       std::size_t limit, std::string& out) const {
  if (depth > kDeepestNesting) {
    Append(out, from, to, limit);
    return;
  }
  std::size_t i = from;
  while (i < to && out.size() <= limit) {
    const std::size_t stop = k < clozes_.size() && clozes_[k].begin < to ? clozes_[k].begin : to;
    Append(out, i, stop, limit);
    if (stop == to || out.size() > limit) return;
    const Cloze& c = clozes_[k];
    if (c.number == number) {
      out += '[';
      if (c.hint == kNone) {
        out += "...";
      } else {
        Append(out, c.hint + 2, c.end, limit);
      }
      out += ']';
    } else {
      Render(c.content, c.hint == kNone ? c.end : c.hint, k + 1, number, depth + 1, limit, out);
    }
    i = c.end + 2;
    k = c.after;
  }
}

std::string ClozeText::Render(int number, std::size_t limit) const {
  std::string out;
  out.reserve(std::min(text_.size(), limit) + 8);
  Render(0, text_.size(), 0, number, 0, limit, out);
  if (out.size() > limit) out.resize(CutAtCharacter(out, limit).size());
  return out;
}

std::vector<int> ClozeNumbers(std::string_view text) { return ClozeText(text).Numbers(); }

std::string RenderCloze(std::string_view text, int number) {
  return ClozeText(text).Render(number, kNone - 8);
}

}  // namespace recallix::import
