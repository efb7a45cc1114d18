// Review states for generated decks, as a deck reviewed for a while holds them: stability,
// difficulty and history spread out, the due time over the coming weeks with some overdue.
#pragma once

#include "review/fsrs.h"

namespace recallix::bench {

/// The state of the i-th question generated, in `state`, as it stands at `now`.
inline review::MemoryState ReviewedState(int i, review::CardState state, review::UnixTime now) {
  constexpr review::UnixTime kDay = 86400;
  review::MemoryState s;
  s.state = state;
  s.stability = 1 + i % 90;
  s.difficulty = 1 + i % 9;
  s.reviews = 1 + i % 12;
  s.lapses = i % 3;
  s.lastReview = now - (i % 40) * kDay;
  s.due = now + ((i * 37) % 60 - 10) * kDay + i;
  return s;
}

}  // namespace recallix::bench
