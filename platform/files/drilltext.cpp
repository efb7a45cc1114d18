#include "platform/files/drilltext.h"

namespace win {

namespace {

// Windows-1252 for 0x80..0x9F; the five unassigned bytes keep their Latin-1 value.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t Cp1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : byte;
}

// Length of the valid sequence at the start of `text`, 0 when invalid, -1 when it is a valid
// beginning cut off by the end of the text.
int Sequence(std::string_view text) {
  const auto b = static_cast<unsigned char>(text[0]);
  if (b < 0x80) return 1;
  int len = 0;
  char32_t code = 0;
  char32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2, code = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3, code = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4, code = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  for (int i = 1; i < len; ++i) {
    if (static_cast<std::size_t>(i) >= text.size()) return -1;
    const auto c = static_cast<unsigned char>(text[static_cast<std::size_t>(i)]);
    if ((c & 0xC0) != 0x80) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text) {
  if (text.empty()) return 0;
  const int len = Sequence(text);
  return len > 0 ? static_cast<std::size_t>(len) : 0;
}

bool IsCutUtf8Sequence(std::string_view text) { return !text.empty() && Sequence(text) < 0; }

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = Utf8SequenceLength(text.substr(i));
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string DrillTextToUtf8(std::string_view bytes, std::size_t capacity, bool* recoded) {
  // Only a text that fills its buffer can have lost the end of its last character.
  const bool mayBeCut = capacity > 0 && bytes.size() + 1 >= capacity;
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (std::size_t i = 0; i < bytes.size();) {
    const std::string_view rest = bytes.substr(i);
    const int len = Sequence(rest);
    if (len > 0) {
      out.append(rest.substr(0, static_cast<std::size_t>(len)));
      i += static_cast<std::size_t>(len);
      continue;
    }
    if (len < 0 && mayBeCut) break;  // A character cut off at the end of an entry.
    AppendUtf8(Cp1252(static_cast<unsigned char>(bytes[i++])), out);
    if (recoded != nullptr) *recoded = true;
  }
  return out;
}

}  // namespace win
