/*
 * Converts UTF-16 and UTF-32 input to UTF-8, then lowers, cuts, trims or tidies UTF-8 text.
 * WideTextToUtf8 passes UTF-16 on to Utf16ToUtf8 and decodes UTF-32 itself; both replace what
 * `out` held. CutAtCharacter and TrimSpace return views into the caller's text, which must outlive
 * them, while Lower and TidyLines build new strings. No state is kept between calls.
 */
#include "import/text.h"

#include <vector>

namespace recallix::import {

namespace {

bool IsBlankCode(char32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }

}  // namespace

std::string Lower(std::string_view text) {
  // ASCII letters only, whatever the locale: Turkish's tolower keeps an I (its lower case is
  // the dotless ı), and "[RECALLIX]" would not be known.
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool Utf16ToUtf8(std::string_view bytes, bool bigEndian, std::string& out) {
  if (bytes.size() % 2 != 0) return false;
  // The odd-size check comes first, so a failure leaves `out` as it was. `bytes` must not view
  // `out`, which is emptied here before it is read.
  out.clear();
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    // A pair needs four whole bytes from i. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    // Only an unpaired surrogate is left here; the unit after it was not consumed and is decoded
    // on its own.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    AppendUtf8(c, out);
  }
  return true;
}

bool WideTextToUtf8(std::string_view bytes, win::TextEncoding encoding, std::string& out) {
  using E = win::TextEncoding;
  const bool big = encoding == E::kUtf16BigEndian || encoding == E::kUtf32BigEndian;
  if (encoding == E::kUtf16LittleEndian || encoding == E::kUtf16BigEndian) {
    if (bytes.starts_with(big ? "\xFE\xFF" : "\xFF\xFE")) bytes.remove_prefix(2);
    return Utf16ToUtf8(bytes, big, out);
  }
  if (bytes.size() % 4 != 0) return false;
  out.clear();
  out.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    char32_t c = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      // Takes the most significant byte first in either byte order.
      const auto b = static_cast<unsigned char>(bytes[i + (big ? k : 3 - k)]);
      c = c << 8 | b;
    }
    if (i == 0 && c == 0xFEFF) continue;  // the byte-order mark
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    AppendUtf8(c, out);
  }
  return true;
}

std::string_view CutAtCharacter(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // text[end] is the first byte left out, so it shows whether the cut splits a character: "aé" (61
  // C3 A9) at limit 2 steps back to "a".
  std::size_t end = limit;
  // Step back over continuation bytes to the start of the character that crosses the limit.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string_view TrimSpace(std::string_view text) {
  auto blankAt = [&](std::size_t i) -> std::size_t {  // bytes of a blank at i, or 0
    if (text[i] == ' ' || text[i] == '\t') return 1;
    if (text.substr(i, 2) == "\xC2\xA0") return 2;
    return 0;
  };
  while (!text.empty()) {
    const std::size_t n = blankAt(0);
    if (n == 0) break;
    text.remove_prefix(n);
  }
  // A lone A0 at the end is not enough: it also ends other characters, such as "à" (C3 A0).
  while (!text.empty()) {
    if (text.back() == ' ' || text.back() == '\t') {
      text.remove_suffix(1);
    } else if (text.size() >= 2 && text.substr(text.size() - 2) == "\xC2\xA0") {
      text.remove_suffix(2);
    } else {
      break;
    }
  }
  return text;
}

std::string TidyLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingBlank = false;
  bool pendingBreak = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c = b;
    std::size_t len = 1;
    if (b >= 0x80) {
      len = Utf8SequenceLength(text.substr(i));
      if (len == 0) len = 1;  // the readers hand over UTF-8; keep a stray byte as it is
    }
    const bool lineBreak = c == '\n' || c == '\r' || c == '\v' || c == '\f';
    // A stray A0 byte is a blank too, through IsBlankCode; the valid two-byte form has C2 in `c`
    // and needs its own test.
    const bool blank = IsBlankCode(c) || (len == 2 && text.substr(i, 2) == "\xC2\xA0") ||
                       (c < 0x20 && !lineBreak) || c == 0x7F;
    if (lineBreak) {
      pendingBreak = !out.empty();
      pendingBlank = false;
    } else if (blank) {
      pendingBlank = !out.empty();
    } else {
      // Separators are written only before the next visible character, so trailing ones vanish,
      // and a break wins over blanks around it: " a  b \r\n\n c " becomes "a b\nc".
      if (pendingBreak) {
        out.push_back('\n');
      } else if (pendingBlank) {
        out.push_back(' ');
      }
      pendingBreak = pendingBlank = false;
      out.append(text.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace recallix::import
