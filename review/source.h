// Where one review takes its questions from: one deck, or the decks of a collection. The
// review's loop asks the source for the next question and tells it what changed; the source
// owns the decks, so the loop saves each grade into the deck it came from.
#pragma once

#include <cstddef>
#include <optional>

#include "review/deck.h"
#include "review/fsrs.h"

namespace recallix::review {

/// A question of one of the source's decks.
struct Pick {
  std::size_t deck = 0;      ///< Index of the deck, 0 to DeckCount() - 1.
  std::size_t question = 0;  ///< Index in that deck's questions.
  friend bool operator==(const Pick&, const Pick&) = default;
};

class QuestionSource {
 public:
  virtual ~QuestionSource() = default;
  virtual std::size_t DeckCount() const = 0;
  virtual Deck& DeckAt(std::size_t index) = 0;
  /// The question to ask next at `now`, or nullopt when nothing is left for today.
  virtual std::optional<Pick> Next(UnixTime now) = 0;
  /// Tells that a question of deck `index` changed (graded, disabled, skipped, gone, or
  /// another text under its number), so that the next choice sees it.
  virtual void Changed(std::size_t index) = 0;
  /// Review ahead (when nothing is due): from now on Next goes on past today's questions, as
  /// NextQuestion's `ahead` does. A source that cannot returns false.
  virtual bool ReviewAhead() { return false; }
  /// Whether Next would give a question at `now` once ReviewAhead is asked for.
  virtual bool CanReviewAhead(UnixTime) { return false; }
  /// Whether Next goes on past today's questions.
  virtual bool Ahead() const { return false; }
  /// The new questions the source still takes on the day of `now` across all its decks
  /// (a collection's own limit), or nullopt when only each deck's own limit holds.
  virtual std::optional<int> NewLeft(UnixTime) { return std::nullopt; }
};

/// One deck, in the order of NextQuestion.
class OneDeckSource : public QuestionSource {
 public:
  explicit OneDeckSource(Deck deck) : deck_(std::move(deck)) {}
  std::size_t DeckCount() const override { return 1; }
  Deck& DeckAt(std::size_t) override { return deck_; }
  std::optional<Pick> Next(UnixTime now) override {
    const auto index = NextQuestion(deck_, now, ReviewDayOf(now), ahead_);
    if (!index) return std::nullopt;
    return Pick{0, *index};
  }
  void Changed(std::size_t) override {}
  bool ReviewAhead() override { return ahead_ = true; }
  bool CanReviewAhead(UnixTime now) override {
    return NextQuestion(deck_, now, ReviewDayOf(now), true).has_value();
  }
  bool Ahead() const override { return ahead_; }

 private:
  Deck deck_;
  bool ahead_ = false;
};

}  // namespace recallix::review
