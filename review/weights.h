// FSRS-6's 21 weights as a student's file may set them: the range each keeps its meaning in
// (positive stabilities, difficulty changes that keep 1 to 10, a decay between the power
// curves of the published models). The fit moves the weights only within them; the review
// takes a set from the file only when every weight is in its range.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace recallix::review {

inline constexpr std::size_t kWeightCount = 21;
using WeightSet = std::array<double, kWeightCount>;

struct WeightRange {
  double low;
  double high;
};

inline constexpr std::array<WeightRange, kWeightCount> kWeightRanges{{
    {0.001, 100}, {0.001, 100}, {0.001, 100}, {0.001, 100},  // first stabilities
    {1, 10},      {0.001, 4},   {0.001, 4},   {0.001, 0.75},  // difficulty
    {0, 4.5},     {0, 0.8},     {0.001, 3.5},                 // recall
    {0.001, 5},   {0.001, 0.25}, {0.001, 0.9}, {0, 4},        // lapse
    {0, 1},       {1, 6},                                     // hard and easy
    {0, 2},       {0, 2},       {0.01, 0.8},                  // same day
    {0.1, 0.8},                                               // decay
}};

/// The first weight outside its range (or not finite), or kWeightCount when all are in theirs.
inline std::size_t FirstWeightOutOfRange(const WeightSet& w) {
  for (std::size_t i = 0; i < kWeightCount; ++i) {
    if (!std::isfinite(w[i]) || w[i] < kWeightRanges[i].low || w[i] > kWeightRanges[i].high) {
      return i;
    }
  }
  return kWeightCount;
}

}  // namespace recallix::review
