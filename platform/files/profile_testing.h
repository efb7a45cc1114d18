// Test hooks of the profile file service. Not for program code.
#pragma once

#include <cstdint>

namespace win::profile_detail {

/// The time a file must have stood unchanged before a read of it may be cached for later
/// reads. Files on disk carry coarse timestamps, so a file changed within that time could
/// change again without any visible difference in its status; tests use 0 to exercise the
/// cache on files they have just written. A negative value restores the built-in rule.
void SetCacheSettleTimeForTesting(std::int64_t nanoseconds);

/// The time a file must have stood unchanged before a write reads it (half a second), and
/// the time after which a write gives up on a file that never settles (five seconds). Tests
/// use 0 to write at once into files they have just made. A negative value restores the
/// built-in time.
void SetWriteSettleTimeForTesting(std::int64_t settle, std::int64_t giveUp = -1);

}  // namespace win::profile_detail
