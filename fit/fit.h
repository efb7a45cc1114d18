// Parameters fitted to one student's memory: FSRS-6's 21 weights fitted to the review
// histories of their questions, and the log loss and RMSE that say how well a set of weights
// predicts those histories. Plain C++ on Ceres Solver: no windowing, no files.
//
// The contract:
// - A history is one question's reviews in time order, each on a review day (any origin:
//   only differences count) with its grade, 1 (Again) to 4 (Easy). Reviews on the same day
//   as the one before are same-day reviews: they move the memory by the short-term formula
//   and are never predicted.
// - Every later review that falls on a new day is one item: its history before it predicts
//   whether it was remembered (any grade but Again). Items whose first interval is rare for
//   their first grade are left out, as outliers; later items count more than earlier ones.
//   The figures are those of the reference optimizer's evaluation on the same items.
// - Fit starts from the initial stabilities of the first reviews' outcomes, then moves all
//   21 weights, each mapped onto its range (review/weights.h) by a logistic, by
//   Levenberg-Marquardt on the weighted log loss written as a sum of squares, with exact
//   derivatives (automatic differentiation), held near the start by a small penalty; the
//   result has 4 decimals. Histories with fewer than kMinimumItems items are not fitted: Fit
//   returns nothing.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "review/weights.h"

namespace recallix::fit {

inline constexpr std::size_t kWeights = review::kWeightCount;
using Weights = review::WeightSet;

struct Review {
  long day = 0;
  int grade = 0;  ///< 1 (Again) to 4 (Easy); any other review is ignored.
  friend bool operator==(const Review&, const Review&) = default;
};
using History = std::vector<Review>;

/// The fewest items a fit needs (see docs/decisions.md).
inline constexpr std::size_t kMinimumItems = 400;

/// The histories as items, the outliers left out, in the order that sets their weights.
class Items {
 public:
  explicit Items(const std::vector<History>& histories);
  /// The items kept.
  std::size_t Count() const { return count_; }

  struct Step {
    int elapsed = 0;      ///< Days since the review before; 0 for the first and same-day ones.
    int grade = 0;
    double weight = 0;    ///< This review's weight as an item; 0 when it is none.
    bool pretrain = false;  ///< An item whose first interval alone predicts it.
  };
  /// One question's reviews, with each item's weight on its review.
  const std::vector<std::vector<Step>>& Questions() const { return questions_; }

 private:
  std::vector<std::vector<Step>> questions_;
  std::size_t count_ = 0;
};

struct Metrics {
  double logLoss = 0;
  double rmse = 0;  ///< Over bins of interval, review count and lapses, as the reference bins.
};
/// How well `w` predicts the items; zeros for no items.
Metrics Evaluate(const Items& items, const Weights& w);

struct FitResult {
  Weights weights{};
  Metrics before;  ///< With the weights the fit started from.
  Metrics after;
  std::size_t items = 0;
};
/// The weights fitted to `histories`, starting from `start` (the defaults, or the student's
/// weights so far); nothing when there are fewer than kMinimumItems items.
std::optional<FitResult> Fit(const std::vector<History>& histories, const Weights& start);

}  // namespace recallix::fit
