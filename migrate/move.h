// The move of questions from FSRS-6 to FSRS-7, at the student's word: a question whose whole
// history since it was new is in the review log gets FSRS-7's memory of that history, rebuilt
// by replaying its grades at their moments; its state, due time, learning step and counts stay
// as they are, so nothing comes earlier or later than it would have. A question whose history
// the log does not hold whole (a log begun after it, lines lost, a state edited by hand) stays
// on FSRS-6. No windowing; the file is written through the profile service.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "history/reviewlog.h"
#include "platform/files/profile.h"
#include "review/deck.h"

namespace recallix::migrate {

/// What a move did to one deck.
struct MoveCount {
  std::size_t moved = 0;  ///< Questions now on FSRS-7.
  std::size_t kept = 0;   ///< Questions on FSRS-6 whose history the log does not hold whole.
};

/// The grades that led to `q`'s present state, in order, when the log holds every one of them
/// since the question was last new: the last run of grades of its number and digest (undone
/// ones left out) that begins from new, each grade from the state the one before left, the
/// last at the state's last review. Nothing when the log falls short.
std::optional<std::vector<history::LoggedReview>> CompleteHistory(
    const review::ReviewQuestion& q, const std::vector<history::LoggedReview>& log);

/// Moves, in `deck`, each FSRS-6 question whose complete history `log` holds to FSRS-7, its
/// memory replayed at the deck's retention, and marks it changed (SaveDeck writes it).
MoveCount MoveToFsrs7(review::Deck& deck, const history::LogContents& log);

}  // namespace recallix::migrate
