/*
 * Each call to AddCard either appends the card to the deck or raises exactly one drop counter, so
 * no card vanishes uncounted.
 */
#include "import/deck.h"

#include <utility>

#include "import/text.h"

namespace recallix::import {

bool AddCard(Deck& deck, std::string question, std::string answer, std::string where) {
  if (question.empty() && answer.empty()) {
    ++deck.counts.emptyCards;
  } else if (question.empty() || answer.empty()) {
    ++deck.counts.oneSidedCards;
  } else if (deck.cards.size() >= kMaxCards) {
    // Tested last, so a blank or one-sided card arriving at a full deck still counts as such, not
    // here.
    ++deck.counts.beyondLimit;
  } else {
    auto keep = [](std::string& text) {
      if (text.size() > kKeptTextBytes) text.resize(CutAtCharacter(text, kKeptTextBytes).size());
    };
    keep(question);
    keep(answer);
    deck.cards.push_back({std::move(question), std::move(answer), std::move(where)});
    return true;
  }
  return false;
}

}  // namespace recallix::import
