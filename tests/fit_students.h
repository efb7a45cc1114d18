// Simulated students for the fit: each remembers by FSRS-6 with weights of their own, while
// the review schedules their questions with the default weights, learning steps and all. A
// seed makes a student's year the same every run.
#pragma once

#include <algorithm>
#include <cstdint>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "fit/fit.h"
#include "fit/model.h"
#include "review/fsrs.h"

namespace recallix::testing {

struct Student {
  fit::Weights memory;  ///< How this student really remembers.
  std::uint64_t seed = 1;
  int questions = 300;
  int days = 365;
  int newPerDay = 10;
};

/// Two students unlike the defaults and each other: one who forgets fast and finds every
/// question hard, one who remembers long and lapses gently.
inline const fit::Weights kForgetfulStudent{0.1,  0.6,  1.4,  5.0,  7.5,  0.6,  2.2,
                                            0.02, 1.2,  0.25, 1.1,  2.2,  0.05, 0.35,
                                            1.9,  0.4,  1.6,  0.7,  0.2,  0.15, 0.25};
inline const fit::Weights kSteadyStudent{0.9,  2.5,  5.0,  15.0, 5.0,  1.1,  1.4,
                                         0.05, 2.1,  0.12, 0.6,  1.0,  0.1,  0.2,
                                         1.1,  0.7,  2.4,  0.3,  0.05, 0.05, 0.12};

/// One simulated grade: its moment (seconds since 1970, UTC) and the grade.
struct SimulatedGrade {
  review::UnixTime moment = 0;
  int grade = 0;
};

/// Every question's grades over the student's days, in time order.
inline std::vector<std::vector<SimulatedGrade>> SimulateGrades(const Student& student) {
  using review::Grade;
  using review::UnixTime;
  constexpr UnixTime kDay = 86400;
  constexpr UnixTime kStart = 1767254400 + 9 * 3600;  // 2026-01-01 09:00 UTC
  std::mt19937_64 random(student.seed);
  const auto chance = [&random] { return std::uniform_real_distribution<double>(0, 1)(random); };
  const review::Scheduler scheduler;
  const fit::model::Model<double> memory(student.memory);

  struct Question {
    review::MemoryState card;
    fit::model::Memory<double> memory{};
    long lastDay = 0;
  };
  std::vector<Question> questions(static_cast<std::size_t>(student.questions));
  std::vector<std::vector<SimulatedGrade>> grades(questions.size());
  // The next review of each question: (moment, question).
  using Event = std::pair<UnixTime, std::size_t>;
  std::priority_queue<Event, std::vector<Event>, std::greater<>> due;
  for (std::size_t q = 0; q < questions.size(); ++q) {
    const auto day = static_cast<UnixTime>(q / static_cast<std::size_t>(student.newPerDay));
    due.emplace(kStart + day * kDay + static_cast<UnixTime>(q % 60) * 60, q);
  }
  const UnixTime end = kStart + UnixTime{student.days} * kDay;
  while (!due.empty() && due.top().first < end) {
    const auto [now, q] = due.top();
    due.pop();
    Question& question = questions[q];
    const long today = static_cast<long>(now / kDay);
    int grade;
    if (question.card.state == review::CardState::kNew) {
      const double draw = chance();
      grade = draw < 0.25 ? 1 : draw < 0.35 ? 2 : draw < 0.9 ? 3 : 4;
      question.memory = memory.First(grade);
    } else {
      const int elapsed = static_cast<int>(today - question.lastDay);
      const double recall = memory.Recall(elapsed, question.memory.stability);
      const double draw = chance();
      grade = chance() >= recall ? 1 : draw < 0.15 ? 2 : draw < 0.88 ? 3 : 4;
      question.memory = memory.Next(question.memory, elapsed, grade);
    }
    question.lastDay = today;
    grades[q].push_back({now, grade});
    const review::Outcome outcome =
        scheduler.Next(question.card, now, static_cast<Grade>(grade));
    question.card = outcome.state;
    // A step comes back at its minute; a day's interval sometimes a day or two late.
    UnixTime next = outcome.state.due;
    if (outcome.scheduledDays > 0) {
      next += static_cast<UnixTime>(chance() * (outcome.scheduledDays / 5.0 + 1)) * kDay;
    }
    due.emplace(std::max(next, now + 60), q);
  }
  return grades;
}

/// The same on UTC days, as the fit reads them.
inline std::vector<fit::History> SimulateHistories(const Student& student) {
  std::vector<fit::History> histories;
  for (const auto& question : SimulateGrades(student)) {
    fit::History& h = histories.emplace_back();
    for (const SimulatedGrade& g : question) h.push_back({static_cast<long>(g.moment / 86400), g.grade});
  }
  return histories;
}

/// The histories as the reference optimizer's oracle script reads them.
inline std::string OracleTable(const std::vector<fit::History>& histories) {
  std::string out;
  for (const fit::History& history : histories) {
    if (history.empty()) continue;
    out += "question";
    for (const fit::Review& r : history) {
      out += ' ' + std::to_string(r.day) + ':' + std::to_string(r.grade);
    }
    out += '\n';
  }
  return out;
}

}  // namespace recallix::testing
