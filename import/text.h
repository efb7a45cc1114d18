// Byte-level text helpers shared by the deck readers and the question-file writer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files/drilltext.h"
#include "platform/files/profile.h"

namespace recallix::import {

// The drill's own reading of bytes, so that an imported text shows as the drill would show it.
using win::AppendUtf8;
using win::IsValidUtf8;
using win::Utf8SequenceLength;

/// The bytes read as the drill shows an entry (see win::DrillTextToUtf8, no buffer limit).
/// Sets *changed when any byte was not UTF-8.
inline std::string DrillBytesToUtf8(std::string_view bytes, bool* changed) {
  return win::DrillTextToUtf8(bytes, 0, changed);
}

/// UTF-16 (little- or big-endian, without its byte-order mark) as UTF-8; an unpaired surrogate
/// becomes U+FFFD. False when the byte count is odd.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out);

/// Text in UTF-16 or UTF-32 (`encoding` as win::DetectTextEncoding tells it, not kBytes) as
/// UTF-8, its byte-order mark left out; an unpaired surrogate or a code unit above U+10FFFF
/// becomes U+FFFD. False when the text ends inside a code unit.
bool WideTextToUtf8(std::string_view bytes, win::TextEncoding encoding, std::string& out);

/// The longest start of `text` of at most `limit` bytes that ends on a character boundary.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit);

/// `text` in small letters, byte by byte (format names, header keys, extensions).
std::string Lower(std::string_view text);

/// Spaces, tabs and the no-break space count as blanks.
std::string_view TrimSpace(std::string_view text);

/// Blanks collapsed to one space in every line, lines trimmed, empty lines dropped, the lines
/// joined with "\n". Other control characters become spaces.
std::string TidyLines(std::string_view text);

}  // namespace recallix::import
