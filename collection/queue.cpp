/*
 * Chooses the next question to ask across several decks. For each deck it caches the best
 * candidate of each kind, and Next compares these instead of scanning all questions each time. The
 * cache is dropped for all decks when the review day changes and for one deck by Changed, which
 * has to be called after that deck's questions were altered.
 */
#include "collection/queue.h"

#include <utility>

#include "collection/collection.h"

namespace recallix::collection {

namespace {

constexpr review::UnixTime kLearnAhead = 20 * 60;

bool CanBeAsked(const review::ReviewQuestion& q) { return !q.missing && !q.disabled && !q.skipped; }

}  // namespace

CollectionQueue::CollectionQueue(std::vector<review::Deck> decks, int newPerDay)
    : decks_(std::move(decks)), newPerDay_(newPerDay), candidates_(decks_.size()) {}

void CollectionQueue::Day(review::UnixTime now) {
  // An end of 0 means that no day is set yet. A clock set back before the day's start also brings
  // a new day.
  if (day_.end != 0 && now >= day_.start && now < day_.end) return;
  day_ = review::ReviewDayOf(now);
  for (Candidates& c : candidates_) c.known = false;
}

void CollectionQueue::Changed(std::size_t index) { candidates_[index].known = false; }

const CollectionQueue::Candidates& CollectionQueue::CandidatesOf(std::size_t index) {
  Candidates& c = candidates_[index];
  if (c.known) return c;
  c = {};
  c.known = true;
  const std::vector<review::ReviewQuestion>& questions = decks_[index].questions;
  // The strict comparison keeps the first question in deck order when two are due at the same
  // time.
  const auto earlier = [&questions](std::optional<std::size_t> best, std::size_t i) {
    return !best || questions[i].memory.due < questions[*best].memory.due;
  };
  for (std::size_t i = 0; i < questions.size(); ++i) {
    const review::ReviewQuestion& q = questions[i];
    if (!CanBeAsked(q)) continue;
    switch (q.memory.state) {
      case review::CardState::kNew:
        if (!c.fresh) c.fresh = i;
        break;
      case review::CardState::kReview:
        if (q.memory.due < day_.end && earlier(c.due, i)) c.due = i;
        break;
      case review::CardState::kLearning:
      case review::CardState::kRelearning:
        // Kept without regard to the time, unlike a due review: now moves on while the cache
        // stays, so Next does that comparison.
        if (earlier(c.learning, i)) c.learning = i;
        break;
    }
  }
  return c;
}

std::optional<int> CollectionQueue::NewLeft(review::UnixTime now) {
  Day(now);
  int seen = 0;
  for (const review::Deck& deck : decks_) seen += NewSeenOn(deck, day_);
  return std::max(0, newPerDay_ - seen);
}

// Due reviews come first, then learning questions whose time has come, then new ones within both
// the collection's and the deck's limit. A learning question due within the next 20 minutes is the
// last resort: with now at 1000, one due at 2200 qualifies and one at 2201 does not.
std::optional<review::Pick> CollectionQueue::Next(review::UnixTime now) {
  Day(now);
  std::optional<review::Pick> due, learning, ahead;
  const auto dueOf = [this](const review::Pick& p) {
    return decks_[p.deck].questions[p.question].memory.due;
  };
  for (std::size_t d = 0; d < decks_.size(); ++d) {
    const Candidates& c = CandidatesOf(d);
    if (c.due && (!due || decks_[d].questions[*c.due].memory.due < dueOf(*due))) {
      due = review::Pick{d, *c.due};
    }
    if (c.learning) {
      const review::UnixTime at = decks_[d].questions[*c.learning].memory.due;
      if (at <= now) {
        if (!learning || at < dueOf(*learning)) learning = review::Pick{d, *c.learning};
      } else if (at <= now + kLearnAhead && at < day_.end) {
        if (!ahead || at < dueOf(*ahead)) ahead = review::Pick{d, *c.learning};
      }
    }
  }
  if (due) return due;
  if (learning) return learning;
  if (*NewLeft(now) > 0) {
    for (std::size_t d = 0; d < decks_.size(); ++d) {
      const Candidates& c = CandidatesOf(d);
      if (c.fresh && review::NewLeftToday(decks_[d], day_) > 0) return review::Pick{d, *c.fresh};
    }
  }
  return ahead;
}

}  // namespace recallix::collection
