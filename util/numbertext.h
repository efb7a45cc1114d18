// Numbers read from the text of a file: the whole text, in the C locale's notation whatever
// the program's locale (a decimal point, never a comma; no blanks, no thousands separators).
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace recallix {

/// Reads `text` as one number into `value`: true only when the whole text is that number and
/// it fits the type. Integers in `base`; floating point as std::from_chars reads it. `value`
/// is unspecified when false.
template <typename T>
bool ParseWholeNumber(std::string_view text, T& value, int base = 10) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>) {
    r = std::from_chars(text.data(), end, value);
  } else {
    r = std::from_chars(text.data(), end, value, base);
  }
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace recallix
