// How the program turns the bytes of a question file into the text it shows. Files are
// UTF-8, but older ones were written in Windows-1252: every valid UTF-8 sequence stands for
// its character, and every other byte for its Windows-1252 character. The drill, the
// importer and the checker all read texts by this one rule. No Qt here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace win {

/// Length of the valid UTF-8 sequence at the start of `text` (no overlong forms, surrogates or
/// code points above U+10FFFF); 0 when the bytes there are not one, a cut-off one included.
std::size_t Utf8SequenceLength(std::string_view text);

/// Whether `text` begins with a valid beginning of a UTF-8 sequence that its end cuts off.
bool IsCutUtf8Sequence(std::string_view text);

bool IsValidUtf8(std::string_view text);

/// Appends `code` encoded as UTF-8.
void AppendUtf8(char32_t code, std::string& out);

/// `bytes` as the program shows them, in UTF-8: valid sequences as they stand, any other byte
/// as its Windows-1252 character (the five bytes Windows-1252 leaves unassigned as Latin-1).
/// A text that fills a buffer of `capacity` bytes (capacity - 1 bytes or more) may have been
/// cut there, so an incomplete sequence at its very end is dropped; in any other text (and
/// with capacity 0) those bytes are Windows-1252 like every other invalid byte. Sets *recoded
/// (when not null) when a byte was taken as Windows-1252.
std::string DrillTextToUtf8(std::string_view bytes, std::size_t capacity = 0,
                            bool* recoded = nullptr);

}  // namespace win
