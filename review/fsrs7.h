// The newest memory model, FSRS-7, beside FSRS-6 (fsrs.h): two memory traces, a slow one and a
// fast one, whose weighted recall is the question's; intervals in fractional days; learning
// steps that a longer interval of the model overrides. Given a question's state and a grade
// at a moment, it gives the state after the grade and when the question comes back, as the
// reference scheduler's default does. Plain C++: no windowing, no files.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "review/fsrs.h"

namespace recallix::review::fsrs7 {

/// Milliseconds since 1970-01-01 00:00 UTC: the model's intervals are fractions of a day.
using UnixMillis = std::int64_t;

struct MemoryState {
  CardState state = CardState::kNew;
  double stability = 0;      ///< The slow trace: days until its recall drops to w[26].
  double fastStability = 0;  ///< The fast trace: days until its recall drops to w[25].
  double difficulty = 0;     ///< 1 (easy) to 10 (hard).
  int reviews = 0;
  int lapses = 0;
  int step = 0;  ///< The learning or relearning step reached.
  UnixMillis due = 0;
  UnixMillis lastReview = 0;  ///< 0 for a question never reviewed.
  friend bool operator==(const MemoryState&, const MemoryState&) = default;
};

struct Outcome {
  MemoryState state;
  double scheduledDays = 0;  ///< Fractional days to the next review, learning steps included.
  double elapsedDays = 0;    ///< Fractional days since the last review.
};

struct Parameters {
  std::array<double, 34> w{0.1104, 2.2395, 3.9221, 11.7841, 6.1686, 0.6457, 3.6807,
                           1.9795, 0,      1.3826, 0.7024,  0.5999, 0.8146, 0.6398,
                           1,      1.3207, 0.6707, 3.8668,  0.4416, 0.0934, 1.8631,
                           0.6162, 1.0869, 0.1567, 0.0801,  0.2421, 0.9464, 0.1433,
                           0.7145, 0,      0.5667, 0.3734,  0.5333, 0.3048};
  double desiredRetention = 0.9;
  int maximumInterval = 36500;            ///< Days.
  std::vector<int> learningSteps{1, 10};  ///< Minutes.
  std::vector<int> relearningSteps{10};   ///< Minutes.
};

/// The memory of one question without its schedule.
struct Memory {
  double stability = 0;
  double fastStability = 0;
  double difficulty = 0;
};

class Scheduler {
 public:
  explicit Scheduler(Parameters parameters = {});

  Outcome Next(const MemoryState& card, UnixMillis now, Grade grade) const;
  /// The outcome of each grade, Again first, as the grade buttons show them.
  std::array<Outcome, 4> Preview(const MemoryState& card, UnixMillis now) const;

  /// The probability of recall `elapsedDays` after the last review.
  double Retrievability(double elapsedDays, const Memory& m) const;
  /// The memory after `grade`, `elapsedDays` after the last review; `previous` null: a first
  /// grade.
  Memory Remember(const Memory* previous, double elapsedDays, Grade grade) const;
  /// Fractional days until recall falls to `retention` (0 for a retention of 0.9999 and more).
  double Interval(const Memory& m, double retention) const;
  const Parameters& Params() const { return p_; }

 private:
  /// What the forgetting curve of a memory is made of, computed once for many moments.
  struct Curve {
    double fastStability, fastDecay, fastFactor, slowDecay, slowFactor, effective, fastWeight,
        slowWeight;
  };
  Curve CurveOf(const Memory& m) const;
  /// Recall at `t` days and its rate of change.
  static std::pair<double, double> RecallAndSlope(double t, const Curve& c);
  double FastRecall(double t, double fastStability) const;

  Parameters p_;
};

}  // namespace recallix::review::fsrs7
