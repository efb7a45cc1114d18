// The review's scheduler: FSRS-6 with its published default parameters, short-term learning
// steps included, as its reference implementation computes it today. Given a question's memory state and a grade at a moment, it gives the state
// after the grade and when the question comes back. Plain C++: no windowing, no files.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace recallix::review {

/// Seconds since 1970-01-01 00:00 UTC.
using UnixTime = std::int64_t;

enum class CardState { kNew = 0, kLearning = 1, kReview = 2, kRelearning = 3 };

enum class Grade { kAgain = 1, kHard = 2, kGood = 3, kEasy = 4 };

/// The memory model a question's state belongs to: FSRS-6 (this file) or FSRS-7 (fsrs7.h).
enum class Model { kFsrs6 = 6, kFsrs7 = 7 };
inline constexpr std::array<Grade, 4> kGrades{Grade::kAgain, Grade::kHard, Grade::kGood,
                                              Grade::kEasy};

/// What the review knows of one question. A question never reviewed is kNew with every other
/// field 0.
struct MemoryState {
  CardState state = CardState::kNew;
  double stability = 0;   ///< Days until recall drops to 90 %.
  double difficulty = 0;  ///< 1 (easy) to 10 (hard).
  int reviews = 0;
  int lapses = 0;
  int step = 0;  ///< The learning or relearning step reached.
  UnixTime due = 0;
  UnixTime lastReview = 0;  ///< 0 for a question never reviewed.
  Model model = Model::kFsrs6;
  double fastStability = 0;  ///< FSRS-7's fast trace, in days; 0 under FSRS-6.
  friend bool operator==(const MemoryState&, const MemoryState&) = default;
};

/// A grade's outcome: the new state, and what the grade decided.
struct Outcome {
  MemoryState state;
  int scheduledDays = 0;  ///< Whole days to the next review; 0 for a learning step.
  int elapsedDays = 0;    ///< Days since the last review, counted in UTC calendar days.
};

struct Parameters {
  std::array<double, 21> w{0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                           0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                           1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};
  double desiredRetention = 0.9;
  int maximumInterval = 36500;            ///< Days.
  std::vector<int> learningSteps{1, 10};  ///< Minutes.
  std::vector<int> relearningSteps{10};   ///< Minutes.
};

class Scheduler {
 public:
  explicit Scheduler(Parameters parameters = {});

  /// The state after `grade` given at `now`.
  Outcome Next(const MemoryState& card, UnixTime now, Grade grade) const;
  /// The outcome of each grade, Again first, as the grade buttons show them.
  std::array<Outcome, 4> Preview(const MemoryState& card, UnixTime now) const;

  /// The probability of recall after `elapsedDays` days with `stability`.
  double Retrievability(double elapsedDays, double stability) const;
  const Parameters& Params() const { return p_; }

 private:
  struct StepPlan {
    double seconds = 0;  ///< Until the step is due; 0: the grade graduates the question.
    int nextStep = 0;
  };
  StepPlan PlanStep(CardState before, int beforeStep, Grade grade) const;
  void ApplySteps(Outcome& out, CardState before, int beforeStep, Grade grade, CardState into,
                  UnixTime now) const;
  int Interval(double stability) const;
  double InitDifficulty(Grade g) const;
  double NextDifficulty(double d, Grade g) const;
  double RecallStability(double d, double s, double r, Grade g) const;
  double ForgetStability(double d, double s, double r) const;
  double ShortTermStability(double s, Grade g) const;
  /// The difficulty and stability after `grade`, `elapsedDays` after the last review, with
  /// recall probability `r`.
  void Remember(MemoryState& into, const MemoryState& card, int elapsedDays, double r,
                Grade grade) const;

  Parameters p_;
  double decay_;
  double factor_;
};

/// Whole UTC calendar days from `from` to `to` (midnights passed), as the scheduler counts
/// the time since a review.
int CalendarDaysBetween(UnixTime from, UnixTime to);

}  // namespace recallix::review
