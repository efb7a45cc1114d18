#include "drill/selection.h"

#include <algorithm>

#include "platform/random.h"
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

// How many of the draw values below `highest` make candidate c: two for every odd c below
// `highest`, one for `highest` itself.
int DrawValues(int c, int highest) { return c < highest ? 2 : 1; }

// The draw values of the branch's accepted candidates, in all.
int AcceptedDrawValues(Mode mode, bool priority, const PrioritySettings& s) {
  const int highest = HighestQuestion();
  int values = 0;
  for (int q = 1; q <= highest; q += 2) {
    if (Accepts(mode, priority, s, q)) values += DrawValues(q, highest);
  }
  return values;
}

// The accepted candidate that the r-th accepted draw value makes, in increasing order. A loop
// that draws until a candidate passes ends on each accepted candidate with the share of its
// draw values among the accepted ones; one draw over those values alone gives the same shares.
int AcceptedCandidate(Mode mode, bool priority, const PrioritySettings& s, int r) {
  const int highest = HighestQuestion();
  int last = 0;
  for (int q = 1; q <= highest; q += 2) {
    if (!Accepts(mode, priority, s, q)) continue;
    last = q;
    r -= DrawValues(q, highest);
    if (r < 0) break;
  }
  return last;
}

}  // namespace

bool PickQuestion() {
  OpenFileState& file = OpenFile();
  const PrioritySettings& s = file.CommittedSettings;
  if (HighestQuestion() < 1) return false;
  const Mode mode = ModeInForce(s);

  bool priority = false;
  if (mode != Mode::Equal) {
    win::Randomize();
    priority = win::Random(101) <= s.Frequency;
  }
  int values = AcceptedDrawValues(mode, priority, s);
  // A branch without a candidate gives way to the other.
  if (values == 0 && mode != Mode::Equal) {
    priority = !priority;
    values = AcceptedDrawValues(mode, priority, s);
  }
  if (values == 0) return false;
  file.CurrentEntry =
      static_cast<std::int16_t>(AcceptedCandidate(mode, priority, s, win::Random(values)));
  return true;
}

bool CanBePicked(int q) {
  if (q < 1 || q > HighestQuestion() || q % 2 == 0) return false;
  const PrioritySettings& s = OpenFile().CommittedSettings;
  const Mode mode = ModeInForce(s);
  return Accepts(mode, true, s, q) || Accepts(mode, false, s, q);
}

}  // namespace recallix
