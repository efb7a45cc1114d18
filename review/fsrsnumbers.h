// The arithmetic both memory models share: the reference's rounding of a state to 8 decimals
// and counts that stop short of overflowing. Internal to the review's schedulers.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace recallix::review::numbers {

// Nearest integer, a tie going up (towards positive infinity): the rounding the published
// formulas are computed with, exact for every double (no x + 0.5 that could round itself).
inline double RoundHalfUp(double x) {
  double whole = std::ceil(x);
  if (whole - 0.5 > x) whole -= 1;
  return whole;
}

// The scheduler's values are kept to 8 decimals at fixed points of every formula, so that
// states computed elsewhere with the same published formulas agree to the last digit.
inline double Round8(double x) { return RoundHalfUp(x * 1e8) / 1e8; }

inline double Clamp(double value, double low, double high) { return std::min(std::max(value, low), high); }

// One more, short of overflowing.
inline int Count(int n) { return n < std::numeric_limits<int>::max() ? n + 1 : n; }

}  // namespace recallix::review::numbers
