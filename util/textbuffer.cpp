#include "util/textbuffer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

namespace recallix {

namespace {

constexpr std::size_t kMaxCounted = 255;

// A length-prefixed text of up to 255 characters, as AppendCountedText takes it.
class CountedText {
 public:
  // Fills to `width` with blanks in front and keeps at most 255 characters of the result.
  CountedText(const char* text, std::size_t length, int width) {
    const std::size_t padded = std::max<std::size_t>(length, width > 0 ? width : 0);
    const std::size_t blanks = std::min(padded - length, kMaxCounted);
    const std::size_t kept = std::min(length, kMaxCounted - blanks);
    std::fill_n(bytes_.begin() + 1, blanks, ' ');
    std::memcpy(bytes_.data() + 1 + blanks, text, kept);
    bytes_[0] = static_cast<std::uint8_t>(blanks + kept);
  }
  const std::uint8_t* data() const { return bytes_.data(); }

 private:
  std::array<std::uint8_t, kMaxCounted + 1> bytes_{};
};

}  // namespace

TextBuffer::TextBuffer(std::uint16_t capacity)
    : storage_(nullptr), capacity_(std::min(capacity, kMaxCapacity)) {
  storage_ = new char[std::size_t{capacity_} + 1];
  storage_[0] = '\0';
}

TextBuffer::~TextBuffer() { delete[] storage_; }

void TextBuffer::AppendText(const char* text) {
  if (text == nullptr) return;
  const std::size_t length = Length();
  const std::size_t free = capacity_ - length;
  if (free == 0) return;
  // Bounded by `free`, so a text read from this very storage ends at its old NUL and the
  // copy never overlaps its source.
  const std::size_t count = strnlen(text, free);
  std::memmove(storage_ + length, text, count);
  storage_[length + count] = '\0';
}

void TextBuffer::AppendCountedText(const std::uint8_t* counted) {
  if (counted == nullptr) return;
  std::array<char, kMaxCounted + 1> text{};
  std::memcpy(text.data(), counted + 1, counted[0]);
  text[counted[0]] = '\0';
  AppendText(text.data());
}

void TextBuffer::AppendBuffer(const TextBuffer& other) { AppendText(other.Text()); }

void TextBuffer::AppendInteger(std::int16_t value, std::int16_t width) {
  char digits[8];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  AppendCountedText(CountedText(digits, result.ptr - digits, width).data());
}

void TextBuffer::AppendReal(double value, std::int16_t width, std::int16_t decimals) {
  // Room for every digit the conversion can make, so that the cut to 255 characters below
  // never changes a digit that is kept.
  const int precision = decimals >= 0 ? decimals : -decimals;
  std::string text(std::size_t{400} + precision, '\0');
  const auto format = decimals >= 0 ? std::chars_format::fixed : std::chars_format::scientific;
  const auto result =
      std::to_chars(text.data(), text.data() + text.size(), value, format, precision);
  text.resize(result.ptr - text.data());
  if (format == std::chars_format::scientific) {
    std::replace(text.begin(), text.end(), 'e', 'E');
  }
  AppendCountedText(CountedText(text.data(), text.size(), width).data());
}

void TextBuffer::AppendHexByte(std::uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char text[3] = {kDigits[value >> 4], kDigits[value & 0x0F], '\0'};
  AppendText(text);
}

void TextBuffer::AppendHexWord(std::uint16_t value) {
  AppendHexByte(static_cast<std::uint8_t>(value >> 8));
  AppendHexByte(static_cast<std::uint8_t>(value & 0xFF));
}

void TextBuffer::Clear() { storage_[0] = '\0'; }

std::uint16_t TextBuffer::Length() const {
  return static_cast<std::uint16_t>(strnlen(storage_, capacity_));
}

void TextBuffer::AppendLineBreak() {
  static constexpr std::uint8_t kLineBreak[] = {2, '\r', '\n'};
  AppendCountedText(kLineBreak);
}

const char* TextBuffer::Text() const { return storage_; }

}  // namespace recallix
