#include "migrate/move.h"

#include <tuple>
#include <utility>

namespace recallix::migrate {

namespace {

using history::LoggedReview;
using review::CardState;
using review::MemoryState;

// The state a grade leaves that the file's line holds too (the fast trace aside).
bool SameState(const MemoryState& a, const MemoryState& b) {
  return std::tie(a.state, a.stability, a.difficulty, a.reviews, a.lapses, a.step, a.due,
                  a.lastReview, a.model) ==
         std::tie(b.state, b.stability, b.difficulty, b.reviews, b.lapses, b.step, b.due,
                  b.lastReview, b.model);
}

}  // namespace

std::optional<std::vector<LoggedReview>> CompleteHistory(const review::ReviewQuestion& q,
                                                         const std::vector<LoggedReview>& log) {
  std::vector<LoggedReview> own;
  for (const LoggedReview& r : log) {
    if (r.question == q.number && r.digest == q.digest) own.push_back(r);
  }
  const std::vector<LoggedReview> grades = history::EffectiveGrades(std::move(own));
  // Since the question was last new: a line deleted by hand makes it new again.
  auto first = grades.end();
  for (auto it = grades.begin(); it != grades.end(); ++it) {
    if (it->before.state == CardState::kNew) first = it;
  }
  if (first == grades.end()) return std::nullopt;
  std::vector<LoggedReview> run(first, grades.end());
  if (run.size() != static_cast<std::size_t>(q.memory.reviews)) return std::nullopt;
  for (std::size_t i = 1; i < run.size(); ++i) {
    if (!SameState(run[i].before, run[i - 1].after)) return std::nullopt;
  }
  if (!SameState(run.back().after, q.memory)) return std::nullopt;
  return run;
}

MoveCount MoveToFsrs7(review::Deck& deck, const history::LogContents& log) {
  review::fsrs7::Parameters p;
  p.desiredRetention = deck.retentionPercent / 100.0;
  const review::fsrs7::Scheduler seven(p);
  MoveCount count;
  for (review::ReviewQuestion& q : deck.questions) {
    if (q.missing || q.memory.state == CardState::kNew || q.memory.model != review::Model::kFsrs6)
      continue;
    const auto history = CompleteHistory(q, log.reviews);
    if (!history) {
      ++count.kept;
      continue;
    }
    review::fsrs7::MemoryState m;
    for (const LoggedReview& r : *history) {
      // At the second the grade took effect, as the review schedules.
      m = seven.Next(m, r.moment / 1000 * 1000, static_cast<review::Grade>(r.grade)).state;
    }
    q.memory.model = review::Model::kFsrs7;
    q.memory.stability = m.stability;
    q.memory.fastStability = m.fastStability;
    q.memory.difficulty = m.difficulty;
    q.changed = true;
    ++count.moved;
  }
  return count;
}

}  // namespace recallix::migrate
