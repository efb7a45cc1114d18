// Question files and decks as an editor saves them in UTF-16 or UTF-32, for the tests that
// make sure such files are recognised and never damaged.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/profile.h"

namespace recallix::testing {

/// `text` in `encoding` (not kBytes), with its byte-order mark in front when `mark`.
inline std::string EncodeWide(std::u32string_view text, win::TextEncoding encoding, bool mark) {
  using E = win::TextEncoding;
  const bool wide = encoding == E::kUtf32LittleEndian || encoding == E::kUtf32BigEndian;
  const bool big = encoding == E::kUtf16BigEndian || encoding == E::kUtf32BigEndian;
  std::string out;
  auto unit = [&](char32_t u) {
    const int bytes = wide ? 4 : 2;
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (big ? bytes - 1 - i : i);
      out.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
  };
  if (mark) unit(0xFEFF);
  for (const char32_t c : text) {
    if (!wide && c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

}  // namespace recallix::testing
