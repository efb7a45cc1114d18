// Entry texts for generated question files: words and blanks only, so that every reader,
// QSettings included, takes the text as it stands.
#pragma once

#include <cstddef>
#include <string>

namespace recallix::bench {

inline constexpr std::size_t kEntryLength = 1023;

/// The text of entry n: "Entry n" and words after it, exactly kEntryLength characters.
inline std::string EntryText(int n) {
  static const char* const kWords[] = {"capital", "river", "answer", "question", "mountain",
                                       "island",  "city",  "north",  "south",    "ocean"};
  std::string text = "Entry " + std::to_string(n);
  for (unsigned i = static_cast<unsigned>(n); text.size() < kEntryLength; i = i * 7 + 3) {
    text += ' ';
    text += kWords[i % 10];
  }
  text.resize(kEntryLength);
  return text;
}

}  // namespace recallix::bench
