/*
 * Computes what each of the four grades would do to a question's memory and when it would come
 * back. Preview does the work: it derives the elapsed days and the recall once, gives each grade
 * its own copy of the state, and updates difficulty and stability before it sets the due time.
 * That order matters, since intervals are read from the updated stability. Next picks one entry of
 * Preview, so both agree for the same moment.
 */
#include "review/fsrs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "review/fsrsnumbers.h"

namespace recallix::review {

using numbers::Clamp;
using numbers::Count;
using numbers::Round8;
using numbers::RoundHalfUp;

namespace {

// Stability is divided by and raised to negative powers, so it must stay above zero.
constexpr double kMinimumStability = 0.001;
constexpr double kMaximumStability = 36500;
constexpr int kMinutesPerDay = 1440;
constexpr UnixTime kSecondsPerDay = 86400;

int GradeNumber(Grade g) { return static_cast<int>(g); }

}  // namespace

int CalendarDaysBetween(UnixTime from, UnixTime to) {
  const auto day = [](UnixTime t) {
    // Rounds down before 1970 too, where plain division would round towards zero: -1 gives day -1,
    // not 0.
    return t >= 0 ? t / kSecondsPerDay : -((-t + kSecondsPerDay - 1) / kSecondsPerDay);
  };
  return static_cast<int>(day(to) - day(from));
}

Scheduler::Scheduler(Parameters parameters) : p_(std::move(parameters)) {
  decay_ = -p_.w[20];
  // Solved so that recall is 0.9 once the elapsed days equal the stability. The default w[20] of
  // 0.1542 gives a factor of about 0.98.
  factor_ = Round8(std::exp(1.0 / decay_ * std::log(0.9)) - 1);
}

double Scheduler::Retrievability(double elapsedDays, double stability) const {
  return Round8(std::pow(1 + factor_ * elapsedDays / stability, decay_));
}

int Scheduler::Interval(double stability) const {
  // Retrievability solved for time. At a desired retention of 0.9 this is the stability, rounded:
  // 2.3065 gives 2 days. The configured maximum is not applied here.
  const double days =
      RoundHalfUp(stability / factor_ * (std::pow(p_.desiredRetention, 1.0 / decay_) - 1));
  return static_cast<int>(Clamp(days, 1, std::numeric_limits<int>::max()));
}

double Scheduler::InitDifficulty(Grade g) const {
  // Left unclamped: with the default weights Easy gives about -4.77, and NextDifficulty reverts
  // towards that raw value. Preview clamps it for a new question.
  return Round8(p_.w[4] - std::exp((GradeNumber(g) - 1) * p_.w[5]) + 1);
}

double Scheduler::NextDifficulty(double d, Grade g) const {
  const double delta = -p_.w[6] * (GradeNumber(g) - 3);
  // The change shrinks as difficulty nears 10. With the default weights Again at 5 adds 6.0388 * 5
  // / 9, about 3.35; at 10 it adds nothing.
  const double damped = d + Round8(delta * (10 - d) / 9);
  // Mean reversion towards the difficulty of a first Easy.
  const double reverted = Round8(p_.w[7] * InitDifficulty(Grade::kEasy) + (1 - p_.w[7]) * damped);
  return Clamp(reverted, 1, 10);
}

double Scheduler::RecallStability(double d, double s, double r, Grade g) const {
  const double hardPenalty = g == Grade::kHard ? p_.w[15] : 1;
  const double easyBonus = g == Grade::kEasy ? p_.w[16] : 1;
  // At r = 1 the inner exponential less 1 is 0, so stability stays as it was; with the default
  // weights, lower recall means larger growth.
  const double grown = s * (1 + std::exp(p_.w[8]) * (11 - d) * std::pow(s, -p_.w[9]) *
                                    (std::exp((1 - r) * p_.w[10]) - 1) * hardPenalty * easyBonus);
  return Round8(Clamp(grown, kMinimumStability, kMaximumStability));
}

double Scheduler::ForgetStability(double d, double s, double r) const {
  const double after = p_.w[11] * std::pow(d, -p_.w[12]) * (std::pow(s + 1, p_.w[13]) - 1) *
                       std::exp((1 - r) * p_.w[14]);
  return Round8(Clamp(after, kMinimumStability, kMaximumStability));
}

double Scheduler::ShortTermStability(double s, Grade g) const {
  const double increase =
      std::pow(s, -p_.w[19]) * std::exp(p_.w[17] * (GradeNumber(g) - 3 + p_.w[18]));
  // Only Again may lower the stability on the same day; Hard keeps it at least.
  const double kept = GradeNumber(g) >= GradeNumber(Grade::kHard) ? std::max(increase, 1.0) : increase;
  return Round8(Clamp(s * kept, kMinimumStability, kMaximumStability));
}

void Scheduler::Remember(MemoryState& into, const MemoryState& card, int elapsedDays, double r,
                         Grade grade) const {
  // The formulas below need the old difficulty from `card`, so `into` must be a separate object.
  into.difficulty = NextDifficulty(card.difficulty, grade);
  if (elapsedDays == 0) {
    // Seen again the same day: the short-term formula, whatever state the question is in.
    into.stability = ShortTermStability(card.stability, grade);
  } else if (grade == Grade::kAgain) {
    // A lapse never leaves the question more stable than the short-term formula allows.
    const double ceiling = Round8(card.stability / std::exp(p_.w[17] * p_.w[18]));
    // Clamp serves as a minimum here: the smaller of the ceiling and the forget formula wins. By
    // default a stability of 10 has a ceiling of about 9.52.
    into.stability =
        Clamp(ceiling, kMinimumStability, ForgetStability(card.difficulty, card.stability, r));
  } else {
    into.stability = RecallStability(card.difficulty, card.stability, r, grade);
  }
}

// The step a learning grade leads to, from the step the question stands on. No plan (no
// seconds) means the grade graduates the question.
Scheduler::StepPlan Scheduler::PlanStep(CardState before, int beforeStep, Grade grade) const {
  const bool relearning = before == CardState::kRelearning || before == CardState::kReview;
  const std::vector<int>& steps = relearning ? p_.relearningSteps : p_.learningSteps;
  const int count = static_cast<int>(steps.size());
  if (count == 0 || beforeStep >= count) return {};
  const auto minutes = [](double m) { return StepPlan{RoundHalfUp(std::max(0.0, m) * 60), 0}; };
  if (before == CardState::kReview) {
    if (grade == Grade::kAgain) return minutes(steps[static_cast<std::size_t>(std::max(0, beforeStep))]);
    return {};
  }
  StepPlan plan;
  switch (grade) {
    case Grade::kAgain:
      return minutes(steps[0]);
    case Grade::kHard:
      // Steps of 1 and 10 minutes give 5.5 minutes, 330 seconds; a single step of 10 gives 15.
      plan = minutes(count == 1 ? steps[0] * 1.5 : (steps[0] + steps[1]) / 2.0);
      plan.nextStep = beforeStep;
      return plan;
    case Grade::kGood:
      // From step 0 of {1, 10} Good leads to the 10-minute step; from step 1 the plan stays empty
      // and the question graduates.
      if (beforeStep + 1 < count && steps[static_cast<std::size_t>(beforeStep + 1)] > 0) {
        plan = minutes(steps[static_cast<std::size_t>(beforeStep + 1)]);
        plan.nextStep = beforeStep + 1;
      }
      return plan;
    case Grade::kEasy:
      return {};
  }
  return {};
}

void Scheduler::ApplySteps(Outcome& out, CardState before, int beforeStep, Grade grade,
                           CardState into, UnixTime now) const {
  const StepPlan plan = PlanStep(before, beforeStep, grade);
  MemoryState& card = out.state;
  const double day = kMinutesPerDay * 60.0;
  if (plan.seconds > 0 && plan.seconds < day) {
    card.step = std::max(0, plan.nextStep);
    card.state = into;
    card.due = now + static_cast<UnixTime>(plan.seconds);
    out.scheduledDays = 0;
    return;
  }
  card.state = CardState::kReview;
  // A step of a day or more enters review but keeps its own time: 2160 minutes is due in 1.5 days,
  // with scheduledDays cut to 1.
  if (plan.seconds >= day) {
    card.step = std::max(0, plan.nextStep);
    card.due = now + static_cast<UnixTime>(plan.seconds);
    out.scheduledDays = static_cast<int>(plan.seconds / day);
  } else {
    // Graduation: the interval the stability gives, not held to the maximum.
    card.step = 0;
    out.scheduledDays = Interval(card.stability);
    card.due = now + UnixTime{out.scheduledDays} * kSecondsPerDay;
  }
}

std::array<Outcome, 4> Scheduler::Preview(const MemoryState& card, UnixTime now) const {
  // Every question past new has been reviewed, 1970-01-01 00:00 UTC as much as any moment.
  const bool reviewedBefore = card.state != CardState::kNew;
  Outcome base;
  // A last review after `now` (a clock set back, a hand-edited line) counts as just now.
  base.elapsedDays = reviewedBefore ? std::max(0, CalendarDaysBetween(card.lastReview, now)) : 0;
  base.state = card;
  // Counts from a hand-edited line may stand at the largest int; they stay there.
  base.state.reviews = Count(card.reviews);
  base.state.lastReview = now;

  std::array<Outcome, 4> out{base, base, base, base};
  // A new question has stability 0, which Retrievability would divide by.
  const double r =
      reviewedBefore ? Retrievability(base.elapsedDays, card.stability) : 1.0;
  switch (card.state) {
    case CardState::kNew:
      for (std::size_t i = 0; i < 4; ++i) {
        out[i].state.difficulty = Clamp(InitDifficulty(kGrades[i]), 1, 10);
        out[i].state.stability = Clamp(p_.w[i], kMinimumStability, kMaximumStability);
        ApplySteps(out[i], card.state, card.step, kGrades[i], CardState::kLearning, now);
      }
      break;
    case CardState::kLearning:
    case CardState::kRelearning:
      for (std::size_t i = 0; i < 4; ++i) {
        Remember(out[i].state, card, base.elapsedDays, r, kGrades[i]);
        // Passing the current state keeps a relearning question relearning while it still has
        // steps.
        ApplySteps(out[i], card.state, card.step, kGrades[i], card.state, now);
      }
      break;
    case CardState::kReview: {
      for (std::size_t i = 0; i < 4; ++i) Remember(out[i].state, card, base.elapsedDays, r, kGrades[i]);
      // Each grade at least a day beyond the one below it, all within the maximum.
      const int cap = p_.maximumInterval;
      const int hard = std::min(Interval(out[1].state.stability), cap);
      // Raw intervals of 10, 10 and 12 become 10, 11 and 12; with a maximum of 11 they become 10,
      // 11 and 11.
      const int good = std::min(std::max(Interval(out[2].state.stability), hard + 1), cap);
      const int easy = std::min(std::max(Interval(out[3].state.stability), good + 1), cap);
      const int days[] = {0, hard, good, easy};
      for (std::size_t i = 1; i < 4; ++i) {
        out[i].scheduledDays = days[i];
        out[i].state.due = now + UnixTime{days[i]} * kSecondsPerDay;
        out[i].state.state = CardState::kReview;
        out[i].state.step = 0;
      }
      // Again takes the relearning steps; without any, the question stays in review at the
      // interval of its new stability.
      ApplySteps(out[0], card.state, card.step, Grade::kAgain, CardState::kRelearning, now);
      out[0].state.lapses = Count(card.lapses);
      break;
    }
  }
  return out;
}

Outcome Scheduler::Next(const MemoryState& card, UnixTime now, Grade grade) const {
  return Preview(card, now)[static_cast<std::size_t>(GradeNumber(grade) - 1)];
}

}  // namespace recallix::review
