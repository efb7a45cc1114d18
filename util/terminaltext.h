// Text on its way to a terminal. File names and the text of decks and question files come from
// whoever made them; printed as they are, their control characters would be the terminal's
// commands (a title set, the screen cleared, a link that hides where it leads).
#pragma once

#include <string>
#include <string_view>

namespace recallix {

/// `text` with every control character escaped, as `ls` and compilers print them: the C0
/// controls and DEL as "\t", "\n", "\r" or "\x1b", the C1 controls (U+0080 to U+009F) and
/// the bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069)
/// as "\u009b" or "\u202e", and each byte that is not part of valid UTF-8 as "\xff".
/// Everything else, in any script, is kept as it is.
std::string TerminalText(std::string_view text);

}  // namespace recallix
