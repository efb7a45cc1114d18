// One review across the decks of a collection: which question comes next, from which deck.
//
// The order: first the questions in review that are due before the day ends, the most overdue
// first across every deck; then the learning steps that are due, the most overdue first; then
// new questions, deck after deck in the order given (the list's), each in number order, while
// the collection's NewPerDay (counted over every deck's NewSeen of the day) and the deck's own
// NewPerDay both allow; last a learning step due within the next 20 minutes and before the day
// ends, shown early rather than waited for. The day is the review's (from 04:00 to 04:00), and
// a review that runs past 04:00 takes the new day's limits from then on.
//
// Choosing costs one look at each deck: each deck's own best candidates are kept, and only a
// deck the review says changed is looked through again.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "review/deck.h"
#include "review/schedule.h"
#include "review/source.h"

namespace recallix::collection {

class CollectionQueue : public review::QuestionSource {
 public:
  /// The decks of the review, in list order, and the collection's NewPerDay.
  CollectionQueue(std::vector<review::Deck> decks, int newPerDay);

  std::size_t DeckCount() const override { return decks_.size(); }
  review::Deck& DeckAt(std::size_t index) override { return decks_[index]; }
  std::optional<review::Pick> Next(review::UnixTime now) override;
  void Changed(std::size_t index) override;

  /// The new questions the collection still allows on the day of `now`.
  std::optional<int> NewLeft(review::UnixTime now) override;

 private:
  // A deck's own candidates for each stage, kept until the deck changes or the day ends.
  struct Candidates {
    bool known = false;
    std::optional<std::size_t> due;       // in review, due before the day ends: earliest
    std::optional<std::size_t> learning;  // learning or relearning: earliest
    std::optional<std::size_t> fresh;     // new: first in number order
  };
  void Day(review::UnixTime now);
  const Candidates& CandidatesOf(std::size_t index);

  std::vector<review::Deck> decks_;
  int newPerDay_;
  std::vector<Candidates> candidates_;
  review::ReviewDay day_;
};

}  // namespace recallix::collection
