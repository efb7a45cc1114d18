// A short NUL-terminated text of fixed capacity, built by appending pieces to it.
#pragma once

#include <cstdint>

namespace recallix {

/// Every append ends in AppendText, which is the only place where the capacity is enforced:
/// whatever does not fit is cut off without notice. The appends that build on others call
/// them as virtual operations on the same buffer, so a derived buffer that overrides
/// AppendText sees every character that reaches the storage.
class TextBuffer {
 public:
  /// The most characters a buffer can hold; the storage takes one byte more for the NUL.
  static constexpr std::uint16_t kMaxCapacity = 65534;

  /// Makes an empty text of at most `capacity` characters. A capacity above kMaxCapacity is
  /// taken as kMaxCapacity.
  explicit TextBuffer(std::uint16_t capacity);
  virtual ~TextBuffer();
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  /// Appends `text` (read up to its NUL), cut at the capacity. A null text appends nothing.
  virtual void AppendText(const char* text);

  /// Appends a length-prefixed text: the first byte gives the number of characters (0 to
  /// 255) that follow. A NUL among them ends the appended text there. Null appends nothing.
  virtual void AppendCountedText(const std::uint8_t* counted);

  /// Appends the text of `other`. A buffer appended to itself gets its own text once more,
  /// as it stood before the call, cut at the capacity.
  virtual void AppendBuffer(const TextBuffer& other);

  /// Appends `value` in decimal, with "-" in front when negative, right-aligned with blanks
  /// in front to `width` characters. A longer text is not shortened; width 0 or less adds no
  /// blanks; at most 255 characters are made.
  virtual void AppendInteger(std::int16_t value, std::int16_t width);

  /// Appends `value` with `decimals` digits after the point when decimals is 0 or more, and
  /// otherwise in exponent notation with -decimals digits after the point of the mantissa:
  /// "1.235E+03" for 1234.56 with decimals -3 (at least two exponent digits, sign always).
  /// The decimal point is always "."; blanks in front fill to `width`, as AppendInteger does.
  virtual void AppendReal(double value, std::int16_t width, std::int16_t decimals);

  /// Appends two upper-case hexadecimal digits, the high four bits first.
  virtual void AppendHexByte(std::uint8_t value);

  /// Appends four upper-case hexadecimal digits, the most significant first.
  virtual void AppendHexWord(std::uint16_t value);

  /// Makes the text empty; storage and capacity stay.
  virtual void Clear();

  /// The number of characters before the NUL.
  virtual std::uint16_t Length() const;

  /// Appends carriage return and line feed.
  virtual void AppendLineBreak();

  /// The text itself, valid until the buffer is changed or destroyed.
  virtual const char* Text() const;

 private:
  char* storage_;
  std::uint16_t capacity_;
};

}  // namespace recallix
