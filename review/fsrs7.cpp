#include "review/fsrs7.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "review/fsrsnumbers.h"

namespace recallix::review::fsrs7 {

using numbers::Clamp;
using numbers::Count;
using numbers::Round8;

namespace {

constexpr double kMinimumStability = 0.0001;
constexpr double kMaximumStability = 36500;
constexpr double kMillisPerDay = 86400000.0;
constexpr double kMinutesPerDay = 1440;
// Recall is never certain nor impossible, not even at the moment of a review: the mixture is
// squeezed into [kRecallMargin, 1 - kRecallMargin].
constexpr double kRecallMargin = 0.00001;
// The share of a first stability that the fast trace begins with.
constexpr double kFirstFastShare = 0.8;
// The pull of every difficulty towards that of a first Easy.
constexpr double kMeanReversion = 0.01;
// The shortest time a question waits once it leaves its learning steps.
constexpr double kGraduatingDays = 1;

int GradeNumber(Grade g) { return static_cast<int>(g); }

}  // namespace

Scheduler::Scheduler(Parameters parameters) : p_(std::move(parameters)) {}

double Scheduler::FastRecall(double t, double fastStability) const {
  const auto& w = p_.w;
  const double decay = -Clamp(w[23] * std::pow(fastStability, w[33] - 0.3), 0.01, 0.95);
  const double factor = std::exp(std::min(std::log(w[25]) / decay, 60.0)) - 1;
  return std::pow(1 + factor * t / fastStability, decay);
}

Scheduler::Curve Scheduler::CurveOf(const Memory& m) const {
  const auto& w = p_.w;
  const double sf = m.fastStability, d = m.difficulty;
  Curve c;
  c.fastStability = sf;
  c.fastDecay = -Clamp(w[23] * std::pow(sf, w[33] - 0.3), 0.01, 0.95);
  c.fastFactor = std::exp(std::min(std::log(w[25]) / c.fastDecay, 60.0)) - 1;
  c.slowDecay = -Clamp(w[24], 0.01, 0.95);
  c.slowFactor = std::exp(std::min(std::log(w[26]) / c.slowDecay, 60.0)) - 1;
  // A hard question's slow trace lasts as if its stability were shorter.
  c.effective = m.stability * std::exp((w[32] - 0.3) * (5 - d));
  c.fastWeight = w[27] * std::pow(sf, -w[29]);
  c.slowWeight = w[28] * std::pow(m.stability, w[30]) * std::exp((w[31] - 0.5) * (d - 5));
  return c;
}

std::pair<double, double> Scheduler::RecallAndSlope(double t, const Curve& c) {
  const double sf = c.fastStability;
  const double fastBase = 1 + c.fastFactor * t / sf, slowBase = 1 + c.slowFactor * t / c.effective;
  const double fast = std::pow(fastBase, c.fastDecay), slow = std::pow(slowBase, c.slowDecay);
  const double total = c.fastWeight + c.slowWeight;
  const double recall = (c.fastWeight * fast + c.slowWeight * slow) / total;
  const double slope = (c.fastWeight * fast / fastBase * c.fastDecay * c.fastFactor / sf +
                        c.slowWeight * slow / slowBase * c.slowDecay * c.slowFactor / c.effective) /
                       total;
  const double squeeze = 1 - 2 * kRecallMargin;
  return {kRecallMargin + squeeze * recall, squeeze * slope};
}

double Scheduler::Retrievability(double elapsedDays, const Memory& m) const {
  return RecallAndSlope(std::max(0.0, elapsedDays), CurveOf(m)).first;
}

Memory Scheduler::Remember(const Memory* previous, double elapsedDays, Grade grade) const {
  const auto& w = p_.w;
  const int g = GradeNumber(grade);
  const double firstEasy = w[4] - std::exp(3 * w[5]) + 1;
  Memory m;
  if (previous == nullptr) {
    m.stability = Round8(Clamp(w[static_cast<std::size_t>(g - 1)], kMinimumStability, kMaximumStability));
    m.fastStability = Round8(Clamp(m.stability * kFirstFastShare, kMinimumStability, kMaximumStability));
    m.difficulty = Round8(Clamp(w[4] - std::exp((g - 1) * w[5]) + 1, 1, 10));
    return m;
  }
  const double s = previous->stability, sf = previous->fastStability, d = previous->difficulty;
  const double r = Retrievability(elapsedDays, *previous);
  // The fast trace grows or falls with its own recall, the slow one with the question's.
  const double rf = FastRecall(std::max(0.0, elapsedDays), sf);
  double delta;
  if (grade == Grade::kAgain) {
    m.stability = w[10] * (std::pow(s + 1, w[11]) - 1) * std::exp(w[12] * (1 - r));
    m.fastStability = w[18] * (std::pow(sf + 1, w[19]) - 1) * std::exp(w[20] * (1 - rf));
    // A question forgotten when it seemed sure is the harder for it.
    delta = w[6] * 2 * (r + 0.1);
  } else {
    const double slowBonus = grade == Grade::kHard ? w[13] : grade == Grade::kEasy ? w[14] : 1;
    const double fastBonus = grade == Grade::kHard ? w[21] : grade == Grade::kEasy ? w[22] : 1;
    m.stability = s * (1 + std::exp(w[7] - 1.5) * (11 - d) * std::pow(s, -w[8]) *
                               (std::exp(w[9] * (1 - r)) - 1) * slowBonus);
    m.fastStability = sf * (1 + std::exp(w[15] - 1.5) * (11 - d) * std::pow(sf, -w[16]) *
                                    (std::exp(w[17] * (1 - rf)) - 1) * fastBonus);
    delta = -w[6] * (g - 3);
  }
  m.stability = Clamp(m.stability, kMinimumStability, kMaximumStability);
  // After a lapse the fast trace starts again no stronger than a first grade leaves it.
  if (grade == Grade::kAgain) m.fastStability = std::min(m.fastStability, m.stability * kFirstFastShare);
  m.stability = Round8(m.stability);
  m.fastStability = Round8(Clamp(m.fastStability, kMinimumStability, kMaximumStability));
  const double damped = d + delta * (10 - d) / 9;
  m.difficulty = Round8(Clamp(kMeanReversion * firstEasy + (1 - kMeanReversion) * damped, 1, 10));
  return m;
}

double Scheduler::Interval(const Memory& m, double retention) const {
  if (retention >= 0.9999) return 0;
  // Recall falls steadily with time, and the moment is sought within the longest stability.
  // Beyond it, the reference gives the bound itself when recall there is within 0.001 of
  // the retention, else the end of its search, short of the bound by a part in 2^51.
  const Curve curve = CurveOf(m);
  const double atBound = RecallAndSlope(kMaximumStability, curve).first - retention;
  if (atBound > 0) return atBound < 0.001 ? kMaximumStability : kMaximumStability * (1 - 0x1p-51);
  // Newton's steps on the curve, kept inside a bracket that every step narrows; a step that
  // would leave it halves the bracket instead (on a log scale while it reaches down to 0).
  double low = 0, high = kMaximumStability;
  double t = std::min(m.stability, kMaximumStability / 2);
  for (int i = 0; i < 200; ++i) {
    const auto [recall, slope] = RecallAndSlope(t, curve);
    const double f = recall - retention;
    if (f == 0) return t;
    (f > 0 ? low : high) = t;
    double next = slope < 0 ? t - f / slope : high;
    if (!(next > low && next < high)) next = low > 0 ? low + (high - low) / 2 : high / 64;
    if (std::abs(next - t) <= 1e-15 * t) return next;
    t = next;
  }
  return t;
}

std::array<Outcome, 4> Scheduler::Preview(const MemoryState& card, UnixMillis now) const {
  const bool reviewedBefore = card.state != CardState::kNew;
  Outcome base;
  base.elapsedDays =
      reviewedBefore ? std::max(0.0, static_cast<double>(now - card.lastReview) / kMillisPerDay) : 0;
  base.state = card;
  base.state.reviews = Count(card.reviews);
  base.state.lastReview = now;
  const Memory before{card.stability, card.fastStability, card.difficulty};
  const bool relearning = card.state == CardState::kReview || card.state == CardState::kRelearning;
  const std::vector<int>& steps = relearning ? p_.relearningSteps : p_.learningSteps;
  const int count = static_cast<int>(steps.size());
  const double cap = p_.maximumInterval;

  std::array<Outcome, 4> out{base, base, base, base};
  std::array<double, 4> days{};
  for (std::size_t i = 0; i < 4; ++i) {
    const Grade grade = kGrades[i];
    Outcome& o = out[i];
    const Memory m = Remember(reviewedBefore ? &before : nullptr, base.elapsedDays, grade);
    o.state.stability = m.stability;
    o.state.fastStability = m.fastStability;
    o.state.difficulty = m.difficulty;
    const double model = std::min(Interval(m, p_.desiredRetention), cap);
    // The step the grade leads to, in minutes; none: the question leaves its steps.
    double stepMinutes = -1;
    int nextStep = 0;
    if (count > 0 && card.step < count) {
      if (card.state == CardState::kReview) {
        if (grade == Grade::kAgain) stepMinutes = steps[static_cast<std::size_t>(std::max(0, card.step))];
      } else if (grade == Grade::kAgain) {
        stepMinutes = steps[0];
      } else if (grade == Grade::kHard) {
        stepMinutes = count == 1 ? steps[0] * 1.5 : (steps[0] + steps[1]) / 2.0;
        nextStep = card.step;
      } else if (grade == Grade::kGood && card.step + 1 < count &&
                 steps[static_cast<std::size_t>(card.step + 1)] > 0) {
        stepMinutes = steps[static_cast<std::size_t>(card.step + 1)];
        nextStep = card.step + 1;
      }
    }
    const CardState learningState = card.state == CardState::kNew ? CardState::kLearning
                                    : relearning                  ? CardState::kRelearning
                                                                  : CardState::kLearning;
    if (stepMinutes > 0) {
      // A longer interval of the model overrides the step; Again never waits past a day.
      double interval = std::max(stepMinutes / kMinutesPerDay, model);
      if (grade == Grade::kAgain) interval = std::min(interval, kGraduatingDays);
      if (interval < kGraduatingDays || grade == Grade::kAgain) {
        o.state.state = learningState;
        o.state.step = std::max(0, nextStep);
      } else {
        o.state.state = CardState::kReview;
        o.state.step = 0;
      }
      days[i] = interval;
    } else {
      o.state.state = CardState::kReview;
      o.state.step = 0;
      days[i] = std::max(model, kGraduatingDays);
    }
    if (grade == Grade::kAgain && card.state == CardState::kReview) o.state.lapses = Count(card.lapses);
  }
  // A higher grade never comes back sooner; once one comes back after days, each higher one
  // comes back at least a day later, all within the maximum.
  days[0] = std::min(days[0], cap);
  for (std::size_t i = 1; i < 4; ++i) {
    const double floor = days[i - 1] >= kGraduatingDays ? days[i - 1] + 1 : days[i - 1];
    days[i] = std::min(std::max(days[i], floor), cap);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    out[i].scheduledDays = days[i];
    // The due moment is the sum in doubles, cut to the millisecond, as the reference's clock
    // computes it.
    out[i].state.due =
        static_cast<UnixMillis>(std::floor(static_cast<double>(now) + days[i] * kMillisPerDay));
  }
  return out;
}

Outcome Scheduler::Next(const MemoryState& card, UnixMillis now, Grade grade) const {
  return Preview(card, now)[static_cast<std::size_t>(GradeNumber(grade) - 1)];
}

}  // namespace recallix::review::fsrs7
