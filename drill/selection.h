// The choice of the next question to ask in the open file, by the priority mode in force.
#pragma once

namespace recallix {

/// The candidate question for a draw r below MaximumQuestion: r + 1 for an even r, r for an
/// odd one. The highest question gets one draw value, every other question two.
constexpr int CandidateFromDraw(int r) { return r % 2 == 0 ? r + 1 : r; }

/// Chooses a question by the first of NoPriority, UseList, UseRange of CommittedSettings that
/// is 1 (none of them: the equal mode) and sets CurrentEntry to it. The list and range modes
/// seed the generator from the clock once per pick, before their percentage draw; their
/// question is one draw over the draw values of the candidates the branch accepts, so each
/// comes up with the share a draw-until-accepted loop gives it, and no pick waits or retries.
/// The equal mode draws until a candidate passes, never seeding and never waiting.
/// When the branch drawn has no candidate the other branch is taken. Returns false, leaving
/// CurrentEntry alone, when no question can be chosen at all. Only questions up to status
/// position 1023 are ever drawn.
bool PickQuestion();

/// Whether a pick in the mode in force can yield question q.
bool CanBePicked(int q);

}  // namespace recallix
