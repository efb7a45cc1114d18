// FSRS-6's memory model as the optimizer sees it: one question's stability and difficulty
// through its reviews, and the recall it predicts. A template on the number type, so that
// Ceres' Jets carry the derivatives through it; internal to fit/.
#pragma once

#include <cmath>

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

// The probability of recall `elapsed` days after a review that left `stability`.
template <typename T, typename W>
T Recall(const W& w, double elapsed, const T& stability) {
  using std::pow;
  const T decay = -w[20];
  const T factor = pow(T(0.9), T(1.0) / decay) - T(1.0);
  return pow(T(1.0) + factor * T(elapsed) / stability, decay);
}

template <typename T, typename W>
T InitialDifficulty(const W& w, int grade) {
  using std::exp;
  return w[4] - exp(w[5] * T(grade - 1)) + T(1.0);
}

template <typename T, typename W>
Memory<T> First(const W& w, int grade) {
  return {Clamped(w[grade - 1], kMinimumStability, kMaximumStability),
          Clamped(InitialDifficulty<T>(w, grade), 1, 10)};
}

// The memory after `grade` given `elapsed` days after the review that left `m`.
template <typename T, typename W>
Memory<T> Next(const W& w, const Memory<T>& m, int elapsed, int grade) {
  using std::exp;
  using std::pow;
  const T& s = m.stability;
  const T& d = m.difficulty;
  T next;
  if (elapsed == 0) {
    // A same-day review: the short-term formula, which only Again lowers.
    T increase = exp(w[17] * (T(grade - 3) + w[18])) * pow(s, -w[19]);
    if (grade >= 2 && increase < T(1.0)) increase = T(1.0);
    next = s * increase;
  } else {
    const T r = Recall<T>(w, elapsed, s);
    if (grade == 1) {
      next = w[11] * pow(d, -w[12]) * (pow(s + T(1.0), w[13]) - T(1.0)) *
             exp((T(1.0) - r) * w[14]);
      // A lapse leaves the question no more stable than the short-term formula would.
      const T ceiling = s / exp(w[17] * w[18]);
      if (ceiling < next) next = ceiling;
    } else {
      const T hard = grade == 2 ? w[15] : T(1.0);
      const T easy = grade == 4 ? w[16] : T(1.0);
      next = s * (T(1.0) + exp(w[8]) * (T(11.0) - d) * pow(s, -w[9]) *
                              (exp((T(1.0) - r) * w[10]) - T(1.0)) * hard * easy);
    }
  }
  const T delta = -w[6] * T(grade - 3);
  const T damped = d + delta * (T(10.0) - d) / T(9.0);
  const T reverted = w[7] * InitialDifficulty<T>(w, 4) + (T(1.0) - w[7]) * damped;
  return {Clamped(next, kMinimumStability, kMaximumStability), Clamped(reverted, 1, 10)};
}

}  // namespace recallix::fit::model
