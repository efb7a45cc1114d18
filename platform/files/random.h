// The pseudo-random generator: seeding from the time of day and a draw below n.
// The clock is replaceable so that tests can fix or step it.
#pragma once

#include <chrono>

namespace win {

/// A reading of the time of day, as fine as the clock gives it.
struct TimeOfDay {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

/// Where the generator takes the time of day from, and how it waits for the clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Now() = 0;
  /// Blocks for about `duration`; a test clock may step itself instead.
  virtual void Sleep(std::chrono::microseconds duration) = 0;
};

/// The system clock (local time of day).
Clock& SystemClock();

/// Makes `clock` the generator's clock; nullptr restores the system clock. The clock must
/// outlive its use.
void SetClock(Clock* clock);
Clock& CurrentClock();

/// Seeds the generator from the current clock reading and returns that reading. Equal
/// readings give equal seeds, so the draws that follow depend on the reading alone.
TimeOfDay Randomize();

/// A draw below n: an integer from 0 to n - 1, each with equal probability. 0 when n < 1.
int Random(int n);

/// Waits, without spinning, until the clock reads something other than `reading`.
void AwaitClockChange(const TimeOfDay& reading);

}  // namespace win
