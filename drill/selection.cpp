#include "drill/selection.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/files/random.h"
#include "questionfile/openfile.h"

namespace recallix {

namespace {

enum class Mode { Equal, List, Range };

Mode ModeInForce(const PrioritySettings& s) {
  if (s.NoPriority == 1) return Mode::Equal;
  if (s.UseList == 1) return Mode::List;
  if (s.UseRange == 1) return Mode::Range;
  // Settings that select no mode still pass the validation; they are drilled evenly.
  return Mode::Equal;
}

// The highest question that can be drawn: MaximumQuestion, but never past the status string.
int HighestQuestion() { return std::min<int>(OpenFile().MaximumQuestion, kLastStatusPosition); }

// Whether candidate c passes the test of the branch: the priority branch when `priority`.
bool Accepts(Mode mode, bool priority, const PrioritySettings& s, int c) {
  const char status = OpenFile().StatusString[c];
  switch (mode) {
    case Mode::Equal:
      return !IsDisabledStatus(status);
    case Mode::List:
      return status == (priority ? kStatusOnList : kStatusPlain);
    case Mode::Range: {
      const bool inside = s.LowRange <= c && c <= s.HighRange;
      return inside == priority && !IsDisabledStatus(status);
    }
  }
  return false;
}

bool AnyAccepted(Mode mode, bool priority, const PrioritySettings& s) {
  const int highest = HighestQuestion();
  for (int q = 1; q <= highest; q += 2) {
    if (Accepts(mode, priority, s, q)) return true;
  }
  return false;
}

// The candidates a branch accepts, in increasing order.
struct Accepted {
  std::array<std::int16_t, (kLastStatusPosition + 1) / 2> questions;
  int count = 0;
};

Accepted AcceptedCandidates(Mode mode, bool priority, const PrioritySettings& s) {
  Accepted accepted;
  const int highest = HighestQuestion();
  for (int q = 1; q <= highest; q += 2) {
    if (Accepts(mode, priority, s, q)) {
      accepted.questions[accepted.count++] = static_cast<std::int16_t>(q);
    }
  }
  return accepted;
}

// A loop that draws below the highest question until a candidate passes ends on each accepted
// candidate with the share of its draw values among the accepted ones: two for every question
// but the highest, which has one. One draw over the accepted draw values alone, in increasing
// order, gives the same shares: value r makes the candidate r / 2 of the list, the last value
// being the highest question's alone when it is accepted.
int DrawAccepted(const Accepted& accepted) {
  const bool highestAccepted = accepted.questions[accepted.count - 1] == HighestQuestion();
  const int values = 2 * accepted.count - (highestAccepted ? 1 : 0);
  return accepted.questions[win::Random(values) / 2];
}

}  // namespace

bool PickQuestion() {
  OpenFileState& file = OpenFile();
  const PrioritySettings& s = file.CommittedSettings;
  const int highest = HighestQuestion();
  if (highest < 1) return false;
  const Mode mode = ModeInForce(s);

  if (mode == Mode::Equal) {
    // Never more than a few hundred draws, none of them waiting for the clock.
    if (!AnyAccepted(mode, false, s)) return false;
    for (;;) {
      const int c = CandidateFromDraw(win::Random(highest));
      if (Accepts(mode, false, s, c)) {
        file.CurrentEntry = static_cast<std::int16_t>(c);
        return true;
      }
    }
  }

  win::Randomize();
  bool priority = win::Random(101) <= s.Frequency;
  Accepted accepted = AcceptedCandidates(mode, priority, s);
  // A branch without a candidate gives way to the other.
  if (accepted.count == 0) accepted = AcceptedCandidates(mode, !priority, s);
  if (accepted.count == 0) return false;
  file.CurrentEntry = static_cast<std::int16_t>(DrawAccepted(accepted));
  return true;
}

bool CanBePicked(int q) {
  if (q < 1 || q > HighestQuestion() || q % 2 == 0) return false;
  const PrioritySettings& s = OpenFile().CommittedSettings;
  const Mode mode = ModeInForce(s);
  return Accepts(mode, true, s, q) || Accepts(mode, false, s, q);
}

}  // namespace recallix
