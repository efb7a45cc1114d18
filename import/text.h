// Byte-level text helpers shared by the deck readers and the question-file writer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace recallix::import {

/// Length of the valid UTF-8 sequence at the start of `text`, 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text);

bool IsValidUtf8(std::string_view text);

/// The bytes read as the drill shows an entry: every valid UTF-8 sequence as it stands, every
/// other byte as its Windows-1252 character (the five unassigned ones as Latin-1), in UTF-8.
/// Sets *changed when any byte was not UTF-8.
std::string DrillBytesToUtf8(std::string_view bytes, bool* changed);

/// UTF-16 (little- or big-endian, without its byte-order mark) as UTF-8; an unpaired surrogate
/// becomes U+FFFD. False when the byte count is odd.
bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out);

void AppendUtf8(char32_t code, std::string& out);

/// The longest start of `text` of at most `limit` bytes that ends on a character boundary.
std::string_view CutAtCharacter(std::string_view text, std::size_t limit);

/// Spaces, tabs and the no-break space count as blanks.
std::string_view TrimSpace(std::string_view text);

/// Blanks collapsed to one space in every line, lines trimmed, empty lines dropped, the lines
/// joined with "\n". Other control characters become spaces.
std::string TidyLines(std::string_view text);

}  // namespace recallix::import
