// FSRS-6's memory model as the optimizer sees it: one question's stability and difficulty
// through its reviews, and the recall it predicts. A template on the number type, so that
// Ceres' Jets carry the derivatives through it; internal to fit/ (and the tests' simulated
// students, who remember by it).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

namespace recallix::fit::model {

inline constexpr double kMinimumStability = 0.001;
inline constexpr double kMaximumStability = 36500;

template <typename T>
struct Memory {
  T stability;
  T difficulty;
};

template <typename T>
T Clamped(const T& x, double low, double high) {
  if (x < T(low)) return T(low);
  if (x > T(high)) return T(high);
  return x;
}

// a to the power b by one logarithm and one exponential: Ceres' pow of two Jets takes two
// powers and a logarithm, and the fit spends most of its time here.
template <typename T>
T Power(const T& a, const T& b) {
  using std::exp;
  using std::log;
  return exp(b * log(a));
}

template <typename T>
class Model {
 public:
  explicit Model(const std::array<T, 21>& w) : w_(w) {
    using std::exp;
    decay_ = -w_[20];
    factor_ = Power(T(0.9), T(1.0) / decay_) - T(1.0);
    for (int g = 1; g <= 4; ++g) sameDay_[static_cast<std::size_t>(g - 1)] = exp(w_[17] * (T(g - 3) + w_[18]));
    growth_ = exp(w_[8]);
    easyDifficulty_ = InitialDifficulty(4);
    lapseDivisor_ = exp(w_[17] * w_[18]);
  }

  /// The probability of recall `elapsed` days after a review that left `stability`.
  T Recall(double elapsed, const T& stability) const {
    return Power(T(1.0) + factor_ * T(elapsed) / stability, decay_);
  }

  Memory<T> First(int grade) const {
    return {Clamped(w_[static_cast<std::size_t>(grade - 1)], kMinimumStability, kMaximumStability),
            Clamped(InitialDifficulty(grade), 1, 10)};
  }

  /// The memory after `grade` given `elapsed` days after the review that left `m`.
  Memory<T> Next(const Memory<T>& m, int elapsed, int grade) const {
    using std::exp;
    const T& s = m.stability;
    const T& d = m.difficulty;
    T next;
    if (elapsed == 0) {
      // A same-day review: the short-term formula, which only Again lowers.
      T increase = sameDay_[static_cast<std::size_t>(grade - 1)] * Power(s, -w_[19]);
      if (grade >= 2 && increase < T(1.0)) increase = T(1.0);
      next = s * increase;
    } else {
      const T r = Recall(elapsed, s);
      if (grade == 1) {
        next = w_[11] * Power(d, -w_[12]) * (Power(s + T(1.0), w_[13]) - T(1.0)) *
               exp((T(1.0) - r) * w_[14]);
        // A lapse leaves the question no more stable than the short-term formula would.
        const T ceiling = s / lapseDivisor_;
        if (ceiling < next) next = ceiling;
      } else {
        T gain = growth_ * (T(11.0) - d) * Power(s, -w_[9]) * (exp((T(1.0) - r) * w_[10]) - T(1.0));
        if (grade == 2) gain *= w_[15];
        if (grade == 4) gain *= w_[16];
        next = s * (T(1.0) + gain);
      }
    }
    const T damped = d - w_[6] * T(grade - 3) * (T(10.0) - d) / T(9.0);
    const T reverted = w_[7] * easyDifficulty_ + (T(1.0) - w_[7]) * damped;
    return {Clamped(next, kMinimumStability, kMaximumStability), Clamped(reverted, 1, 10)};
  }

 private:
  T InitialDifficulty(int grade) const {
    using std::exp;
    return w_[4] - exp(w_[5] * T(grade - 1)) + T(1.0);
  }

  std::array<T, 21> w_;
  T decay_, factor_, growth_, easyDifficulty_, lapseDivisor_;
  std::array<T, 4> sameDay_;  // the short-term formula's factor by grade
};

}  // namespace recallix::fit::model
