// How tests compare the message boxes shown with those a table expects, and how gtest prints
// a record when they differ.
#pragma once

#include <ostream>
#include <vector>

#include "platform/windows/testseam.h"
#include "platform/windows/user.h"

namespace win::testing {
inline void PrintTo(const MessageRecord& m, std::ostream* os) {
  *os << "{\"" << m.caption << "\", \"" << m.text << "\", " << m.style << "}";
}
}  // namespace win::testing

namespace recallix::testing {
/// The records the seam keeps of `messages`, in order; the owner is not compared.
inline std::vector<win::testing::MessageRecord> Records(const std::vector<win::Message>& messages) {
  std::vector<win::testing::MessageRecord> records;
  for (const win::Message& m : messages) records.push_back({nullptr, m.caption, m.text, m.style});
  return records;
}
}  // namespace recallix::testing
