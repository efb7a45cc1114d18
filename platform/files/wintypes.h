// The integer types of the interfaces the program speaks, shared by the file services and the
// windowing layer.
#pragma once

#include <cstdint>

namespace win {

using BOOL = int;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using INT16 = std::int16_t;

}  // namespace win
