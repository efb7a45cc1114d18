// Linked into every test program: tests make their files an instant before the program
// writes them, and the wait for a file another program may still be writing would only slow
// them down. The tests of that wait set it themselves (robustness_test, profile_test).
#include "platform/files/profile_testing.h"

namespace {

const bool kWriteAtOnce = (win::profile_detail::SetWriteSettleTimeForTesting(0), true);

}  // namespace
