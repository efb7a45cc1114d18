/*
 * Converts 16-bit numbers to and from text. RightAlignedText pads with blanks and cuts what is too
 * long, while NumberToText writes bare digits and refuses a value that does not fit. TextToNumber
 * reads both forms, but a cut text gives another number: 1001 becomes "100" and reads as 100.
 */
#include "questionfile/format.h"

#include <charconv>
#include <cstring>

#include "util/textbuffer.h"

namespace recallix {

ThreeCharacterText RightAlignedText(std::int16_t value) {
  TextBuffer buffer(3);
  buffer.AppendInteger(value, 3);
  ThreeCharacterText result;
  // The extra byte is the NUL; three characters and it just fill the four bytes of `text`.
  std::memcpy(result.text, buffer.Text(), buffer.Length() + 1u);
  return result;
}

ThreeCharacterText EntryKey(std::int16_t n) { return RightAlignedText(n); }

std::string StatusStringValue(const char (&status)[kStatusPositions]) {
  return std::string(status, strnlen(status, kStatusPositions));
}

bool NumberToText(std::int16_t value, char* field, std::size_t size) {
  std::memset(field, 0, size);
  // The longest text, "-32768", has six characters, so the conversion cannot run out of room.
  char digits[8];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  const std::size_t length = static_cast<std::size_t>(end - digits);
  // Counts the NUL left by the memset: 100 needs four bytes and is refused by a three-byte field.
  if (length + 1 > size) return false;
  std::memcpy(field, digits, length);
  return true;
}

namespace {

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

ParsedNumber TextToNumber(const char* text, std::size_t size) {
  const std::size_t length = strnlen(text, size);
  std::size_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < length && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < length && text[i] == '$';
  if (hex) ++i;
  // Without this, a lone sign or "$" would read as 0.
  if (i == length) return {};
  const int base = hex ? 16 : 10;
  long magnitude = 0;
  for (; i < length; ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) return {};
    magnitude = magnitude * base + digit;
    // Checked at each digit so that `magnitude` cannot overflow; 32768 passes here because
    // "-32768" is valid.
    if (magnitude > 32768) return {};
  }
  const long value = negative ? -magnitude : magnitude;
  if (value > 32767) return {};
  return {true, static_cast<std::int16_t>(value)};
}

void FillOptionsTransfer(OptionsTransferRecord& record, const PrioritySettings& settings) {
  // A negative mode word wraps: -1 becomes 65535.
  record.NoPriorityChoice = static_cast<std::uint16_t>(settings.NoPriority);
  record.UseListChoice = static_cast<std::uint16_t>(settings.UseList);
  record.UseRangeChoice = static_cast<std::uint16_t>(settings.UseRange);
  NumberToText(settings.LowRange, record.LowRangeText);
  NumberToText(settings.HighRange, record.HighRangeText);
  NumberToText(settings.Frequency, record.FrequencyText);
}

}  // namespace recallix
