// Fuzzes the number rules of the question file against a reference written here from their
// documented behaviour, in another style: the text-to-number rule of the options fields, the
// integer read of the profile service (directly and through a file), the number-to-text rule,
// and the three-character spelling of settings and keys.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/files/profile.h"
#include "platform/files/profile_format.h"
#include "questionfile/format.h"

namespace {

using recallix::fuzz::Shown;

// The value of a string of decimal or hexadecimal digits, or nothing when it exceeds any
// 16-bit magnitude. Leading zeros do not count.
std::optional<long> Magnitude(std::string digits, int base) {
  const std::size_t first = digits.find_first_not_of('0');
  digits = first == std::string::npos ? "0" : digits.substr(first);
  if (digits.size() > 5) return std::nullopt;
  return std::stol(digits, nullptr, base);
}

recallix::ParsedNumber ReferenceTextToNumber(std::string_view text) {
  static const std::regex kNumber(R"([ \t]*([+-]?)(?:([0-9]+)|\$([0-9A-Fa-f]+)))");
  std::match_results<std::string_view::const_iterator> m;
  if (!std::regex_match(text.begin(), text.end(), m, kNumber)) return {};
  const bool hex = m[3].matched;
  const std::optional<long> magnitude = Magnitude(hex ? m[3].str() : m[2].str(), hex ? 16 : 10);
  if (!magnitude) return {};
  const long value = m[1].str() == "-" ? -*magnitude : *magnitude;
  if (value < -32768 || value > 32767) return {};
  return {true, static_cast<std::int16_t>(value)};
}

// The integer rule of the profile service: blanks, a sign, the digits up to anything else,
// saturated at the 16-bit bounds.
std::int16_t ReferenceProfileInt(std::string_view text) {
  static const std::regex kPrefix(R"([ \t]*([+-]?)([0-9]*))");
  std::match_results<std::string_view::const_iterator> m;
  std::regex_search(text.begin(), text.end(), m, kPrefix, std::regex_constants::match_continuous);
  const std::string digits = m[2].str();
  if (digits.empty()) return 0;
  const std::optional<long> magnitude = Magnitude(digits, 10);
  const bool negative = m[1].str() == "-";
  if (!magnitude) return negative ? -32768 : 32767;
  const long value = negative ? -*magnitude : *magnitude;
  return static_cast<std::int16_t>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
}

// What a reader of "k=<raw>" sees as the value: up to a NUL, without blanks at both ends and
// without one pair of matching enclosing quotes.
std::string ReferenceValue(std::string_view raw) {
  std::string value(raw.substr(0, raw.find('\0')));
  const std::size_t first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  value = value.substr(first, value.find_last_not_of(" \t") - first + 1);
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

std::string Described(const recallix::ParsedNumber& n) {
  return n.valid ? std::to_string(n.value) : std::string("not a number");
}

void CheckTextToNumber(const std::string& bytes, std::size_t size) {
  // Exactly `size` bytes, so that a read past the field is seen by the address sanitizer
  // (and never a null pointer, which an empty vector may give).
  const std::unique_ptr<char[]> field(new char[size]);
  std::memcpy(field.get(), bytes.data(), size);
  const std::string_view text(field.get(), strnlen(field.get(), size));
  const recallix::ParsedNumber got = recallix::TextToNumber(field.get(), size);
  const recallix::ParsedNumber want = ReferenceTextToNumber(text);
  FUZZ_CHECK(got == want, "TextToNumber(\"" + Shown(text) + "\") gave " + Described(got) +
                              ", expected " + Described(want));
}

void CheckNumberToText(std::int16_t value) {
  const std::string digits = std::to_string(value);
  for (std::size_t size = 1; size <= 8; ++size) {
    char field[9];
    std::memset(field, '#', sizeof field);
    const bool fits = recallix::NumberToText(value, field, size);
    FUZZ_CHECK(field[size] == '#', "NumberToText wrote past a field of " + std::to_string(size));
    FUZZ_CHECK(fits == (digits.size() + 1 <= size), "NumberToText(" + digits + ") in " +
                                                        std::to_string(size) + " bytes: fits " +
                                                        std::to_string(fits));
    std::string want(size, '\0');
    if (fits) want.replace(0, digits.size(), digits);
    FUZZ_CHECK(std::string(field, size) == want, "NumberToText(" + digits + ") gave \"" +
                                                     Shown(std::string_view(field, size)) + "\"");
    if (fits) {
      const recallix::ParsedNumber back = recallix::TextToNumber(field, size);
      FUZZ_CHECK(back.valid && back.value == value, "no round trip for " + digits);
    }
  }
}

void CheckRightAligned(std::int16_t value) {
  char want[16];
  std::snprintf(want, sizeof want, "%3d", value);
  want[3] = '\0';
  FUZZ_CHECK(std::strcmp(recallix::RightAlignedText(value).c_str(), want) == 0,
             "RightAlignedText(" + std::to_string(value) + ") gave \"" +
                 recallix::RightAlignedText(value).c_str() + "\"");
  FUZZ_CHECK(std::strcmp(recallix::EntryKey(value).c_str(), want) == 0,
             "EntryKey(" + std::to_string(value) + ")");
}

void CheckIntegerRead(const std::string& raw, int defaultValue) {
  const std::int16_t direct = win::profile_detail::ProfileTextToInt(raw);
  FUZZ_CHECK(direct == ReferenceProfileInt(raw),
             "ProfileTextToInt(\"" + Shown(raw) + "\") gave " + std::to_string(direct));

  static const recallix::fuzz::ScratchDirectory scratch;
  scratch.Put("n.rcq", "[R]\nk=" + raw + "\n");
  const std::string file = scratch.Path() + "/n.rcq";
  const std::string value = ReferenceValue(raw);
  const std::int16_t read = win::GetPrivateProfileInt("R", "k", defaultValue, file.c_str());
  FUZZ_CHECK(read == ReferenceProfileInt(value),
             "GetPrivateProfileInt of k=\"" + Shown(raw) + "\" gave " + std::to_string(read));
  char buffer[4096];
  const win::UINT n =
      win::GetPrivateProfileString("R", "k", "!", buffer, sizeof buffer, file.c_str());
  // The buffer keeps one byte for its terminating NUL, so a longer value comes back cut.
  const std::string_view fits = std::string_view(value).substr(0, sizeof buffer - 1);
  FUZZ_CHECK(std::string_view(buffer, n) == fits, "GetPrivateProfileString of k=\"" + Shown(raw) +
                                                      "\" gave \"" +
                                                      Shown(std::string_view(buffer, n)) + "\"");
  const std::int16_t absent = win::GetPrivateProfileInt("R", "j", defaultValue, file.c_str());
  FUZZ_CHECK(absent == static_cast<std::int16_t>(defaultValue),
             "absent key with default " + std::to_string(defaultValue) + " gave " +
                 std::to_string(absent));
}

}  // namespace

// Input: a field size, a 16-bit number, a factor for the default, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  recallix::fuzz::Input in(data, size);
  const std::uint8_t fieldSelector = in.Byte();
  const auto number = static_cast<std::int16_t>(in.Byte() | in.Byte() << 8);
  const int factor = 1 + in.Byte() % 4;
  std::string text;
  while (!in.Empty()) text.push_back(static_cast<char>(in.Byte()));

  // Mostly the whole text, sometimes a field that cuts it.
  const std::size_t fieldSize =
      fieldSelector < 192 ? text.size() : std::min<std::size_t>(fieldSelector % 8, text.size());
  CheckTextToNumber(text, fieldSize);
  CheckNumberToText(number);
  CheckRightAligned(number);
  // One line of a file holds the value.
  CheckIntegerRead(text.substr(0, text.find_first_of("\r\n")), number * factor);
  return 0;
}
