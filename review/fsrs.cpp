#include "review/fsrs.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace recallix::review {

namespace {

constexpr double kMinimumStability = 0.001;
constexpr double kMaximumStability = 36500;
constexpr int kMinutesPerDay = 1440;
constexpr UnixTime kSecondsPerDay = 86400;

// The scheduler's values are kept to 8 decimals at fixed points of every formula, rounding
// half away from zero on the exact value of the double; states computed elsewhere with the
// same published formulas then agree to the last digit.
double Round8(double x) {
  const double magnitude = std::fabs(x);
  const long double scaled = static_cast<long double>(magnitude) * 1e8L;
  long double whole = std::floor(scaled);
  const long double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5L) < 1e-6L) {
    // Too close to a tie for the long double product: decide on the exact decimal digits
    // (written with a point whatever the locale), the eight decimals kept and the ninth.
    char digits[512];
    char* end = std::to_chars(std::begin(digits), std::end(digits), magnitude,
                              std::chars_format::fixed, 100)
                    .ptr;
    const char* point = std::find(digits, end, '.');
    whole = 0;
    for (const char* c = digits; c != point + 9; ++c) {
      if (c != point) whole = whole * 10 + (*c - '0');
    }
    if (point[9] >= '5') whole += 1;
  } else if (fraction > 0.5L) {
    whole += 1;
  }
  const double rounded = static_cast<double>(whole) / 1e8;
  return x < 0 ? -rounded : rounded;
}

double Clamp(double value, double low, double high) { return std::min(std::max(value, low), high); }

int GradeNumber(Grade g) { return static_cast<int>(g); }

// One more, short of overflowing.
int Count(int n) { return n < std::numeric_limits<int>::max() ? n + 1 : n; }

}  // namespace

int CalendarDaysBetween(UnixTime from, UnixTime to) {
  const auto day = [](UnixTime t) {
    return t >= 0 ? t / kSecondsPerDay : -((-t + kSecondsPerDay - 1) / kSecondsPerDay);
  };
  return static_cast<int>(day(to) - day(from));
}

Scheduler::Scheduler(Parameters parameters) : p_(std::move(parameters)) {
  decay_ = -p_.w[20];
  factor_ = Round8(std::exp(1.0 / decay_ * std::log(0.9)) - 1);
  intervalModifier_ = Round8((std::pow(p_.desiredRetention, 1.0 / decay_) - 1) / factor_);
}

double Scheduler::Retrievability(double elapsedDays, double stability) const {
  return Round8(std::pow(1 + factor_ * elapsedDays / stability, decay_));
}

int Scheduler::Interval(double stability) const {
  const double days = std::max(1.0, std::round(stability * intervalModifier_));
  return static_cast<int>(std::min(days, static_cast<double>(p_.maximumInterval)));
}

double Scheduler::InitDifficulty(Grade g) const {
  return Round8(p_.w[4] - std::exp((GradeNumber(g) - 1) * p_.w[5]) + 1);
}

double Scheduler::NextDifficulty(double d, Grade g) const {
  const double delta = -p_.w[6] * (GradeNumber(g) - 3);
  const double damped = d + Round8(delta * (10 - d) / 9);
  // Mean reversion towards the difficulty of a first Easy.
  const double reverted = Round8(p_.w[7] * InitDifficulty(Grade::kEasy) + (1 - p_.w[7]) * damped);
  return Clamp(reverted, 1, 10);
}

double Scheduler::RecallStability(double d, double s, double r, Grade g) const {
  const double hardPenalty = g == Grade::kHard ? p_.w[15] : 1;
  const double easyBonus = g == Grade::kEasy ? p_.w[16] : 1;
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
  const double kept = GradeNumber(g) >= 3 ? std::max(increase, 1.0) : increase;
  return Round8(Clamp(s * kept, kMinimumStability, kMaximumStability));
}

// The step a learning grade leads to. A question in learning counts a Good or Easy from the
// step after the one it stands on, so that Good on the last step, or on the first after an
// Again, graduates it. No plan (minutes 0) means the grade graduates the question.
Scheduler::StepPlan Scheduler::PlanStep(CardState before, int beforeStep, Grade grade) const {
  const bool relearning = before == CardState::kRelearning || before == CardState::kReview;
  const std::vector<int>& steps = relearning ? p_.relearningSteps : p_.learningSteps;
  const int current =
      before == CardState::kLearning && grade != Grade::kAgain && grade != Grade::kHard
          ? beforeStep + 1
          : beforeStep;
  const int count = static_cast<int>(steps.size());
  if (count == 0 || current >= count) return {};
  if (before == CardState::kReview) {
    if (grade == Grade::kAgain) return {steps[static_cast<std::size_t>(std::max(0, current))], 0};
    return {};
  }
  switch (grade) {
    case Grade::kAgain:
      return {steps[0], 0};
    case Grade::kHard: {
      const double minutes = count == 1 ? steps[0] * 1.5 : (steps[0] + steps[1]) / 2.0;
      return {static_cast<int>(std::round(minutes)), current};
    }
    case Grade::kGood:
      if (current + 1 < count && steps[static_cast<std::size_t>(current + 1)] != 0) {
        return {steps[static_cast<std::size_t>(current + 1)], current + 1};
      }
      return {};
    case Grade::kEasy:
      return {};
  }
  return {};
}

void Scheduler::ApplySteps(Outcome& out, CardState before, int beforeStep, Grade grade,
                           CardState into, UnixTime now) const {
  const StepPlan plan = PlanStep(before, beforeStep, grade);
  const int minutes = std::max(0, plan.minutes);
  MemoryState& card = out.state;
  if (minutes > 0 && minutes < kMinutesPerDay) {
    card.step = std::max(0, plan.nextStep);
    card.state = into;
    card.due = now + UnixTime{minutes} * 60;
    out.scheduledDays = 0;
    return;
  }
  card.state = CardState::kReview;
  if (minutes >= kMinutesPerDay) {
    card.step = std::max(0, plan.nextStep);
    card.due = now + UnixTime{minutes} * 60;
    out.scheduledDays = minutes / kMinutesPerDay;
  } else {
    card.step = 0;
    out.scheduledDays = Interval(card.stability);
    card.due = now + UnixTime{out.scheduledDays} * kSecondsPerDay;
  }
}

std::array<Outcome, 4> Scheduler::Preview(const MemoryState& card, UnixTime now) const {
  const bool reviewedBefore = card.state != CardState::kNew && card.lastReview != 0;
  Outcome base;
  // A last review after `now` (a clock set back, a hand-edited line) counts as just now.
  base.elapsedDays = reviewedBefore ? std::max(0, CalendarDaysBetween(card.lastReview, now)) : 0;
  base.state = card;
  // Counts from a hand-edited line may stand at the largest int; they stay there.
  base.state.reviews = Count(card.reviews);
  base.state.lastReview = now;

  std::array<Outcome, 4> out{base, base, base, base};
  switch (card.state) {
    case CardState::kNew:
      for (std::size_t i = 0; i < 4; ++i) {
        out[i].state.difficulty = Clamp(InitDifficulty(kGrades[i]), 1, 10);
        out[i].state.stability = std::max(p_.w[i], 0.1);
        ApplySteps(out[i], card.state, card.step, kGrades[i], CardState::kLearning, now);
      }
      break;
    case CardState::kLearning:
    case CardState::kRelearning:
      for (std::size_t i = 0; i < 4; ++i) {
        out[i].state.difficulty = NextDifficulty(card.difficulty, kGrades[i]);
        out[i].state.stability = ShortTermStability(card.stability, kGrades[i]);
        ApplySteps(out[i], card.state, card.step, kGrades[i], card.state, now);
      }
      break;
    case CardState::kReview: {
      const double r = Retrievability(base.elapsedDays, card.stability);
      for (std::size_t i = 0; i < 4; ++i) {
        out[i].state.difficulty = NextDifficulty(card.difficulty, kGrades[i]);
      }
      // A lapse never leaves the question more stable than the short-term formula allows.
      const double floor = Round8(card.stability / std::exp(p_.w[17] * p_.w[18]));
      out[0].state.stability =
          Clamp(floor, kMinimumStability, ForgetStability(card.difficulty, card.stability, r));
      for (std::size_t i = 1; i < 4; ++i) {
        out[i].state.stability = RecallStability(card.difficulty, card.stability, r, kGrades[i]);
      }
      int hard = Interval(out[1].state.stability);
      int good = Interval(out[2].state.stability);
      hard = std::min(hard, good);
      good = std::max(good, hard + 1);
      const int easy = std::max(Interval(out[3].state.stability), good + 1);
      const int days[] = {0, hard, good, easy};
      for (std::size_t i = 1; i < 4; ++i) {
        out[i].scheduledDays = days[i];
        out[i].state.due = now + UnixTime{days[i]} * kSecondsPerDay;
        out[i].state.state = CardState::kReview;
        out[i].state.step = 0;
      }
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
