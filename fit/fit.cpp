#include "fit/fit.h"

#include <ceres/ceres.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "fit/model.h"

namespace recallix::fit {

namespace {

constexpr const auto& kRanges = review::kWeightRanges;

// The reference drops a first grade's rarest first long-term intervals: at least 20 of its
// items, or one in 20, the smallest groups first (the shorter interval first among equals),
// and any group of fewer than 6 or beyond an interval of 100 days (365 after Easy).
constexpr std::size_t kOutliersAtLeast = 20;
constexpr std::size_t kOutlierShare = 20;
constexpr std::size_t kSmallestGroup = 6;
constexpr int kLongestFirstInterval = 100;
constexpr int kLongestFirstIntervalEasy = 365;

// Later items weigh more: from a quarter for the first to 1 for the last, by a cube.
double RecencyWeight(std::size_t index, std::size_t count) {
  if (count < 2) return 1;
  const double x = static_cast<double>(index) / static_cast<double>(count - 1);
  return 0.25 + 0.75 * x * x * x;
}

constexpr double kSmallestProbability = 1e-7;

// The pull towards the start: one item's loss per unit of squared distance, in eighths of
// each weight's range. It keeps a weight the items hardly speak of where it was, so that the
// fit predicts reviews it has not seen better than a looser one does (docs/decisions.md).
constexpr double kPenalty = 1;
// Levenberg-Marquardt has come within 1e-4 of its end after this many steps on a year's
// reviews of simulated students (most converge in fewer).
constexpr int kIterations = 20;
// The questions' residuals are shared out among this many threads.
constexpr int kThreads = 4;
constexpr int kParameters = static_cast<int>(kWeights);

template <typename T>
T ItemLoss(const T& recall, int grade) {
  using std::log;
  const T p = model::Clamped(recall, kSmallestProbability, 1 - kSmallestProbability);
  return grade > 1 ? -log(p) : -log(T(1.0) - p);
}

// The bins of the RMSE: the interval before the item, the number of long-term reviews and the
// lapses before it, each on a geometric scale.
long GeometricBin(double value, double scale, double base) {
  if (value <= 0) return 0;
  const double power = std::floor(std::log(value) / std::log(base));
  return std::lround(scale * std::pow(base, power) * 100);
}

using Question = std::vector<Items::Step>;

// The weights in the variables the solver moves: each weight is its range's low end plus its
// width times a logistic of an unbounded variable, so that no step leaves the ranges. (Bounds
// on the weights themselves cost Ceres' trust region a line search, three times the
// derivatives, at every step.)
template <typename T>
std::array<T, kWeights> FromVariables(const T* x) {
  using std::exp;
  std::array<T, kWeights> w;
  for (std::size_t i = 0; i < kWeights; ++i) {
    // The logistic on the side where its exponential cannot overflow.
    const T e = exp(x[i] < T(0.0) ? x[i] : -x[i]);
    const T logistic = x[i] < T(0.0) ? e / (T(1.0) + e) : T(1.0) / (T(1.0) + e);
    w[i] = T(kRanges[i].low) + T(kRanges[i].high - kRanges[i].low) * logistic;
  }
  return w;
}

double ToVariable(double w, std::size_t i) {
  const double width = kRanges[i].high - kRanges[i].low;
  const double u = std::clamp((w - kRanges[i].low) / width, 1e-6, 1 - 1e-6);
  return std::log(u / (1 - u));
}

// One question's items as residuals of a least-squares problem: the square root of each
// item's share of the weighted log loss, so that the sum of their squares is that loss.
struct QuestionResiduals {
  const Question* question;
  double scale;  // 1 over the items' total weight

  template <typename T>
  bool operator()(const T* x, T* residuals) const {
    using std::sqrt;
    const model::Model<T> m(FromVariables(x));
    const Question& q = *question;
    model::Memory<T> memory = m.First(q.front().grade);
    std::size_t r = 0;
    for (std::size_t k = 1; k < q.size(); ++k) {
      const Items::Step& step = q[k];
      if (step.weight > 0) {
        residuals[r++] = sqrt(T(step.weight * scale) *
                              ItemLoss(m.Recall(step.elapsed, memory.stability), step.grade));
      }
      if (k + 1 < q.size()) memory = m.Next(memory, step.elapsed, step.grade);
    }
    return true;
  }
};

struct PullResiduals {
  Weights centre;
  double root;  // of the penalty

  template <typename T>
  bool operator()(const T* x, T* residuals) const {
    const std::array<T, kWeights> w = FromVariables(x);
    for (std::size_t i = 0; i < kWeights; ++i) {
      residuals[i] = T(root) * (w[i] - T(centre[i])) / T((kRanges[i].high - kRanges[i].low) / 8);
    }
    return true;
  }
};

// The stability after a first grade that best predicts the first long-term reviews after it:
// their recall by interval, held towards `prior` as if by one more item.
struct FirstStability {
  std::vector<std::pair<double, std::pair<double, double>>> groups;  // interval, (recalled, all)
  Weights weights;  // for the forgetting curve
  double prior;

  template <typename T>
  bool operator()(const T* logStability, T* cost) const {
    using std::exp;
    using std::log;
    const T s = exp(logStability[0]);
    std::array<T, kWeights> w;
    for (std::size_t i = 0; i < kWeights; ++i) w[i] = T(weights[i]);
    const model::Model<T> m(w);
    T sum(0.0);
    double total = 0;
    for (const auto& [elapsed, outcome] : groups) {
      const T p = model::Clamped(m.Recall(elapsed, s), kSmallestProbability,
                                 1 - kSmallestProbability);
      sum -= T(outcome.first) * log(p) + T(outcome.second - outcome.first) * log(T(1.0) - p);
      total += outcome.second;
    }
    const T away = logStability[0] - T(std::log(prior));
    *cost = sum / T(total) + away * away / T(total);
    return true;
  }
};

ceres::GradientProblemSolver::Options PretrainOptions() {
  ceres::GradientProblemSolver::Options options;
  options.line_search_direction_type = ceres::LBFGS;
  options.max_num_iterations = 100;
  options.function_tolerance = 1e-9;
  options.gradient_tolerance = 1e-9;
  options.parameter_tolerance = 1e-9;
  options.logging_type = ceres::SILENT;
  return options;
}

// The first stabilities from the items a first grade alone predicts; `w` keeps a grade's
// stability where it has no such items.
void Pretrain(const Items& items, Weights& w) {
  std::array<std::map<int, std::pair<double, double>>, 4> byGrade;
  for (const auto& question : items.Questions()) {
    for (const Items::Step& step : question) {
      if (!step.pretrain || step.weight <= 0) continue;
      auto& group = byGrade[static_cast<std::size_t>(question.front().grade - 1)][step.elapsed];
      group.first += step.grade > 1 ? step.weight : 0;
      group.second += step.weight;
    }
  }
  for (std::size_t g = 0; g < 4; ++g) {
    if (byGrade[g].empty()) continue;
    auto* functor = new FirstStability{{byGrade[g].begin(), byGrade[g].end()}, w, w[g]};
    ceres::GradientProblem problem(
        new ceres::AutoDiffFirstOrderFunction<FirstStability, 1>(functor));
    double x = std::log(std::clamp(w[g], kRanges[g].low, kRanges[g].high));
    ceres::GradientProblemSolver::Summary summary;
    ceres::Solve(PretrainOptions(), problem, &x, &summary);
    if (summary.IsSolutionUsable() && std::isfinite(x)) {
      w[g] = std::clamp(std::exp(x), kRanges[g].low, kRanges[g].high);
    }
  }
}

}  // namespace

Items::Items(const std::vector<History>& histories) {
  // Each question's reviews with their intervals, and where each item stands.
  struct Candidate {
    std::size_t question;
    std::size_t step;
    int firstGrade;
    int firstInterval;  // of the question's first long-term review, which groups the outliers
  };
  std::vector<Candidate> pretrain;
  std::vector<Candidate> train;
  for (const History& history : histories) {
    std::vector<Step> steps;
    long lastDay = 0;
    for (const Review& review : history) {
      if (review.grade < 1 || review.grade > 4) continue;
      Step step;
      step.grade = review.grade;
      if (!steps.empty()) {
        // A day before the last (a clock set back) counts as the same day.
        step.elapsed = static_cast<int>(std::clamp(review.day - lastDay, 0L, 1L << 30));
      }
      lastDay = review.day;
      steps.push_back(step);
    }
    if (steps.size() < 2) continue;
    const std::size_t q = questions_.size();
    int longTerm = 0;
    int firstInterval = 0;
    for (std::size_t k = 1; k < steps.size(); ++k) {
      if (steps[k].elapsed == 0) continue;
      if (++longTerm == 1) firstInterval = steps[k].elapsed;
      const Candidate c{q, k, steps[0].grade, firstInterval};
      (longTerm == 1 ? pretrain : train).push_back(c);
    }
    questions_.push_back(std::move(steps));
  }

  // The outliers: by first grade, the groups of the same first interval. The items that
  // pretrain come first, group by group in the order they were weighed, then the others in
  // the questions' order.
  std::array<std::map<int, std::vector<const Candidate*>>, 5> groups;
  for (const Candidate& c : pretrain) {
    groups[static_cast<std::size_t>(c.firstGrade)][c.firstInterval].push_back(&c);
  }
  std::set<std::pair<int, int>> removed;
  std::vector<std::pair<const Candidate*, bool>> kept;  // the item, and whether it pretrains
  for (int grade = 1; grade <= 4; ++grade) {
    std::vector<std::pair<std::size_t, int>> bySize;  // size, interval
    std::size_t total = 0;
    for (const auto& [interval, members] : groups[static_cast<std::size_t>(grade)]) {
      bySize.emplace_back(members.size(), interval);
      total += members.size();
    }
    std::sort(bySize.begin(), bySize.end());
    const std::size_t quota = std::max(kOutliersAtLeast, total / kOutlierShare);
    const int longest = grade == 4 ? kLongestFirstIntervalEasy : kLongestFirstInterval;
    std::size_t gone = 0;
    for (const auto& [size, interval] : bySize) {
      if (gone + size < quota) {
        gone += size;
        removed.emplace(grade, interval);
      } else if (size < kSmallestGroup || interval > longest) {
        removed.emplace(grade, interval);
      } else {
        for (const Candidate* c : groups[static_cast<std::size_t>(grade)][interval]) {
          kept.emplace_back(c, true);
        }
      }
    }
  }
  for (const Candidate& c : train) {
    if (!removed.contains({c.firstGrade, c.firstInterval})) kept.emplace_back(&c, false);
  }
  count_ = kept.size();
  for (std::size_t i = 0; i < kept.size(); ++i) {
    Step& step = questions_[kept[i].first->question][kept[i].first->step];
    step.weight = RecencyWeight(i, kept.size());
    step.pretrain = kept[i].second;
  }
}

Metrics Evaluate(const Items& items, const Weights& w) {
  Metrics out;
  if (items.Count() == 0) return out;
  // A bin's predicted and actual recall are plain means; its squared gap counts by the
  // recency weight of its items.
  struct Bin {
    double predicted = 0;
    double recalled = 0;
    double count = 0;
    double weight = 0;
  };
  std::map<std::array<long, 3>, Bin> bins;
  double loss = 0;
  double total = 0;
  const model::Model<double> m(w);
  for (const auto& question : items.Questions()) {
    model::Memory<double> memory = m.First(question.front().grade);
    int longTerm = 0;
    int lapses = 0;
    for (std::size_t k = 1; k < question.size(); ++k) {
      const Items::Step& step = question[k];
      if (step.elapsed > 0) ++longTerm;
      if (step.weight > 0) {
        const double p = m.Recall(step.elapsed, memory.stability);
        loss += step.weight * ItemLoss(p, step.grade);
        total += step.weight;
        Bin& bin = bins[{GeometricBin(step.elapsed, 2.48, 3.62),
                         GeometricBin(longTerm + 1, 1.99, 1.89),
                         GeometricBin(lapses, 1.65, 1.73)}];
        bin.predicted += p;
        bin.recalled += step.grade > 1 ? 1 : 0;
        bin.count += 1;
        bin.weight += step.weight;
      }
      if (step.elapsed > 0 && step.grade == 1) ++lapses;
      memory = m.Next(memory, step.elapsed, step.grade);
    }
  }
  out.logLoss = loss / total;
  double squares = 0;
  for (const auto& [key, bin] : bins) {
    const double gap = (bin.predicted - bin.recalled) / bin.count;
    squares += gap * gap * bin.weight;
  }
  out.rmse = std::sqrt(squares / total);
  return out;
}

std::optional<FitResult> Fit(const std::vector<History>& histories, const Weights& start) {
  const Items items(histories);
  if (items.Count() < kMinimumItems) return std::nullopt;
  Weights begin = start;
  for (std::size_t i = 0; i < kWeights; ++i) {
    if (!std::isfinite(begin[i])) begin[i] = kRanges[i].low;
    begin[i] = std::clamp(begin[i], kRanges[i].low, kRanges[i].high);
  }
  FitResult result;
  result.items = items.Count();
  result.before = Evaluate(items, begin);
  Pretrain(items, begin);

  std::array<double, kWeights> x;
  for (std::size_t i = 0; i < kWeights; ++i) x[i] = ToVariable(begin[i], i);
  ceres::Problem problem;
  double total = 0;
  for (const Question& q : items.Questions()) {
    for (const Items::Step& step : q) total += step.weight;
  }
  for (const Question& q : items.Questions()) {
    const auto count = std::count_if(q.begin(), q.end(), [](const Items::Step& s) { return s.weight > 0; });
    if (count == 0) continue;
    problem.AddResidualBlock(
        new ceres::AutoDiffCostFunction<QuestionResiduals, ceres::DYNAMIC, kParameters>(
            new QuestionResiduals{&q, 1 / total}, static_cast<int>(count)),
        nullptr, x.data());
  }
  problem.AddResidualBlock(
      new ceres::AutoDiffCostFunction<PullResiduals, kParameters, kParameters>(new PullResiduals{
          begin, std::sqrt(kPenalty / static_cast<double>(items.Count()))}),
      nullptr, x.data());
  ceres::Solver::Options options;
  options.minimizer_type = ceres::TRUST_REGION;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.linear_solver_type = ceres::DENSE_NORMAL_CHOLESKY;
  options.max_num_iterations = kIterations;
  options.function_tolerance = 1e-8;
  options.num_threads = kThreads;
  options.logging_type = ceres::SILENT;
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);
  Weights fitted = summary.IsSolutionUsable() ? FromVariables(x.data()) : begin;
  // Four decimals, as the published weights are given: a file's line a person can read, at a
  // cost below 1e-5 of log loss. The ranges' ends have no more, so rounding stays within them.
  for (double& w : fitted) w = std::round(w * 1e4) / 1e4;
  if (review::FirstWeightOutOfRange(fitted) < kWeights) fitted = begin;
  result.weights = fitted;
  result.after = Evaluate(items, fitted);
  // The pretraining alone may already be the better of the two.
  if (const Metrics pretrained = Evaluate(items, begin); pretrained.logLoss < result.after.logLoss) {
    result.weights = begin;
    result.after = pretrained;
  }
  return result;
}

}  // namespace recallix::fit
