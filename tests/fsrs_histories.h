// The histories of grades and times both memory models are compared with the reference
// over: every grade, lapses, early, late and months-apart reviews, the maximum interval,
// retentions of 70 and 99 %, across midnight. Times in seconds.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "review/fsrs.h"

namespace recallix::review::histories {

constexpr UnixTime kMinute = 60;
constexpr UnixTime kDay = 86400;
// 2026-03-02 09:30 UTC.
constexpr UnixTime kStart = 1772443800;

enum class When {
  kAfterLast,         ///< `offset` seconds after the previous review
  kFromDue,           ///< `offset` seconds after the state's due time (negative: early)
  kFactorOfInterval,  ///< at the last review + `offset` tenths of the interval given
};

struct Step {
  Grade grade;
  When when;
  UnixTime offset;
};

struct History {
  const char* name;
  double retention;
  int maximumInterval;
  std::vector<Step> steps;
  UnixTime start = kStart;
  /// Weights other than the defaults, as a fitted deck has them; empty: the defaults.
  std::vector<double> weights = {};
};

constexpr Grade A = Grade::kAgain, H = Grade::kHard, G = Grade::kGood, E = Grade::kEasy;
constexpr When kAfter = When::kAfterLast, kDue = When::kFromDue, kTimes = When::kFactorOfInterval;

inline std::vector<Step> Repeat(Grade g, When w, UnixTime offset, int times) {
  return std::vector<Step>(static_cast<std::size_t>(times), Step{g, w, offset});
}

inline std::vector<Step> Join(std::vector<Step> a, const std::vector<Step>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline const std::vector<Step> kToReview = {
    {G, kAfter, 0}, {G, kAfter, 10 * kMinute}, {G, kDue, 0}};

inline std::vector<History> Histories() {
  return {
      {"new_again", 0.9, 36500, {{A, kAfter, 0}}},
      {"new_hard", 0.9, 36500, {{H, kAfter, 0}}},
      {"new_good", 0.9, 36500, {{G, kAfter, 0}}},
      {"new_easy", 0.9, 36500, {{E, kAfter, 0}, {E, kDue, 0}}},
      {"learning_steps", 0.9, 36500, Join(kToReview, Repeat(G, kDue, 0, 4))},
      {"again_in_learning",
       0.9,
       36500,
       {{A, kAfter, 0},
        {A, kAfter, kMinute},
        {H, kAfter, kMinute},
        {H, kAfter, 6 * kMinute},
        {G, kAfter, 6 * kMinute},
        {G, kDue, 0}}},
      {"lapses", 0.9, 36500,
       Join(kToReview, {{G, kDue, 0},
                        {A, kDue, 0},
                        {A, kAfter, 10 * kMinute},
                        {H, kAfter, 10 * kMinute},
                        {G, kAfter, 15 * kMinute},
                        {G, kDue, 0},
                        {A, kDue, 2 * kDay},
                        {E, kAfter, 10 * kMinute},
                        {H, kDue, 0},
                        {E, kDue, 0}})},
      {"early_reviews", 0.9, 36500,
       Join(kToReview, {{G, kDue, 0},
                        {G, kTimes, 5},
                        {H, kTimes, 2},
                        {E, kTimes, 1},
                        {G, kAfter, 0},
                        {A, kTimes, 3}})},
      {"late_reviews", 0.9, 36500,
       Join(kToReview, {{G, kTimes, 30},
                        {H, kTimes, 50},
                        {E, kDue, 100 * kDay},
                        {A, kTimes, 40},
                        {G, kAfter, 3 * kDay}})},
      {"months_apart",
       0.9,
       36500,
       {{G, kAfter, 0},
        {G, kAfter, 90 * kDay},
        {G, kAfter, 200 * kDay},
        {H, kAfter, 400 * kDay},
        {E, kAfter, 61 * kDay},
        {A, kAfter, 700 * kDay},
        {G, kAfter, 150 * kDay}}},
      {"learning_late",
       0.9,
       36500,
       {{G, kAfter, 0},
        {G, kAfter, 3 * kDay},
        {A, kAfter, 5 * kDay},
        {H, kAfter, 2 * kDay},
        {G, kAfter, 40 * kDay}}},
      {"maximum_interval", 0.9, 36500, Join({{E, kAfter, 0}}, Repeat(E, kDue, 0, 14))},
      {"maximum_interval_low_retention", 0.7, 36500,
       Join({{E, kAfter, 0}}, Repeat(E, kDue, 0, 10))},
      {"short_maximum", 0.9, 100, Join(kToReview, Repeat(E, kDue, 0, 6))},
      {"retention_99", 0.99, 36500,
       Join(kToReview,
            {{G, kDue, 0}, {H, kDue, 0}, {A, kDue, 0}, {G, kAfter, 10 * kMinute}, {E, kDue, 0}})},
      {"retention_70", 0.7, 36500,
       Join(kToReview,
            {{G, kDue, 0}, {H, kDue, 0}, {A, kDue, 0}, {G, kAfter, 10 * kMinute}, {E, kDue, 0}})},
      // Just before midnight UTC: the learning step that follows falls on the next day.
      {"across_midnight",
       0.9,
       36500,
       {{G, kAfter, 0},
        {G, kAfter, 10 * kMinute},
        {A, kDue, -kMinute},
        {G, kAfter, 10 * kMinute},
        {G, kAfter, 23 * 60 * kMinute}},
       kStart - 9 * 60 * kMinute - 35 * kMinute + kDay},
      // Begun at the first second of 1970: a last review at time 0 is a review like any other,
      // three days before the next.
      {"epoch_start", 0.9, 36500, {{G, kAfter, 0}, {E, kAfter, 3 * kDay}, {H, kDue, 0}}, 0},
      // Weights of a fitted deck, every one away from its default within the model's bounds:
      // each formula computed with weights of its own.
      {"fitted_weights",
       0.85,
       36500,
       Join(kToReview, {{G, kDue, 0},
                        {H, kDue, 0},
                        {A, kDue, 3 * kDay},
                        {H, kAfter, 10 * kMinute},
                        {G, kAfter, 2 * kDay},
                        {E, kDue, 0},
                        {G, kAfter, 0},
                        {A, kTimes, 4},
                        {E, kAfter, kMinute},
                        {G, kDue, 40 * kDay}}),
       kStart,
       {0.35, 1.1,  3.2,  12.5, 7.1,  0.6, 2.4,  0.02, 1.6,  0.21, 0.9,
        1.2,  0.09, 0.31, 1.9,  0.45, 2.3, 0.61, 0.13, 0.08, 0.2}},
      // A stability brought low on the first day, then a lapse long after: the forgetting
      // formula would raise it, and the lapse's ceiling holds it down.
      {"lapse_ceiling",
       0.9,
       36500,
       {{A, kAfter, 0},
        {A, kAfter, kMinute},
        {A, kAfter, kMinute},
        {E, kAfter, kMinute},
        {A, kAfter, 100 * kDay}}},
  };
}

// Runs the reference's `script` under `node` on `table`, written first to `tablePath`, with
// the reference package at `module`; returns what the script printed. A script that fails
// fails the test.
inline std::string RunReference(const std::string& node, const std::string& script,
                                const std::string& module, const std::string& tablePath,
                                const std::string& table) {
  std::ofstream(tablePath) << table;
  const std::string command = node + " " + script + " " + tablePath + " " + module;
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;
  } else {
    ADD_FAILURE() << "cannot run " << command;
  }
  return output;
}

}  // namespace recallix::review::histories
