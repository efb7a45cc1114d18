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

bool AnyAccepted(Mode mode, bool priority, const PrioritySettings& s) {
  const int highest = HighestQuestion();
  for (int q = 1; q <= highest; q += 2) {
    if (Accepts(mode, priority, s, q)) return true;
  }
  return false;
}

}  // namespace

bool PickQuestion() {
  OpenFileState& file = OpenFile();
  const PrioritySettings& s = file.CommittedSettings;
  const int highest = HighestQuestion();
  if (highest < 1) return false;
  const Mode mode = ModeInForce(s);

  if (mode == Mode::Equal) {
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
  const int f = win::Random(101);
  bool priority = f <= s.Frequency;
  // A branch without a candidate would be retried for ever.
  if (!AnyAccepted(mode, priority, s)) {
    priority = !priority;
    if (!AnyAccepted(mode, priority, s)) return false;
  }
  bool rejected = false;
  win::TimeOfDay seeded;
  for (;;) {
    // Within one reading the draw would bring the same candidate again.
    if (rejected) win::AwaitClockChange(seeded);
    seeded = win::Randomize();
    const int c = CandidateFromDraw(win::Random(highest));
    if (Accepts(mode, priority, s, c)) {
      file.CurrentEntry = static_cast<std::int16_t>(c);
      return true;
    }
    rejected = true;
  }
}

bool CanBePicked(int q) {
  if (q < 1 || q > HighestQuestion() || q % 2 == 0) return false;
  const PrioritySettings& s = OpenFile().CommittedSettings;
  const Mode mode = ModeInForce(s);
  return Accepts(mode, true, s, q) || Accepts(mode, false, s, q);
}

}  // namespace recallix
