#include "migrate/move.h"

#include <algorithm>
#include <cstdint>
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
  // No grade lost between: each begins from the state the one before left.
  for (std::size_t i = 1; i < run.size(); ++i) {
    if (!SameState(run[i].before, run[i - 1].after)) return std::nullopt;
  }
  // And none after: the last is the state's last review. (An imported package's state is
  // its program's own memory, not the log's, but its last review is the revlog's last.)
  if (run.back().moment / 1000 != q.memory.lastReview) return std::nullopt;
  return run;
}

MoveCount MoveToFsrs7(review::Deck& deck, const history::LogContents& log) {
  review::fsrs7::Parameters p;
  p.desiredRetention = deck.retentionPercent / 100.0;
  const review::fsrs7::Scheduler seven(p);
  // The log's lines by question number, read once for all the questions.
  std::vector<std::vector<LoggedReview>> byNumber;
  for (const LoggedReview& r : log.reviews) {
    const auto n = static_cast<std::size_t>(r.question);
    if (n >= byNumber.size()) byNumber.resize(n + 1);
    byNumber[n].push_back(r);
  }
  static const std::vector<LoggedReview> kNone;
  MoveCount count;
  for (review::ReviewQuestion& q : deck.questions) {
    if (q.missing || q.memory.state == CardState::kNew || q.memory.model != review::Model::kFsrs6)
      continue;
    const auto n = static_cast<std::size_t>(q.number);
    const auto history = CompleteHistory(q, n < byNumber.size() ? byNumber[n] : kNone);
    if (!history) {
      ++count.kept;
      continue;
    }
    // The memory alone: each grade at the second it took effect, as the review schedules,
    // the time since the grade before in fractional days. Intervals play no part in it.
    review::fsrs7::Memory m;
    std::int64_t last = 0;
    bool first = true;
    for (const LoggedReview& r : *history) {
      const std::int64_t at = r.moment / 1000 * 1000;
      const double elapsed = first ? 0 : std::max<double>(0, static_cast<double>(at - last) / 86400000.0);
      m = seven.Remember(first ? nullptr : &m, elapsed, static_cast<review::Grade>(r.grade));
      last = at;
      first = false;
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
