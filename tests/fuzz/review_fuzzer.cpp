// Fuzzes the review's schedule: any bytes become a question file with a review section, which
// the review loads; every state it takes is graded four ways at a time taken from the input,
// each outcome must stay within the model's bounds and read back from its line as written,
// and a save of the changed states must read back as saved while the drill's section reads as
// it did (or, when the write is refused, leave the file byte for byte).
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/files/profile.h"
#include "platform/files/profile_testing.h"
#include "questionfile/format.h"
#include "review/deck.h"
#include "review/fsrs.h"
#include "review/schedule.h"

namespace {

using namespace recallix::review;
using recallix::fuzz::Shown;

std::string ReadFile(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
  }
  return bytes;
}

// What the drill reads: every entry up to MaximumQuestion's answer and the status string.
std::vector<std::string> DrillView(const char* file, int maximum) {
  std::vector<std::string> view;
  char buffer[1024];
  win::GetPrivateProfileString(recallix::kSection, recallix::kPriorityListKey, "A", buffer,
                               sizeof buffer, file);
  view.emplace_back(buffer);
  for (int n = 1; n <= maximum + 1; ++n) {
    win::GetPrivateProfileString(recallix::kSection,
                                 recallix::EntryKey(static_cast<std::int16_t>(n)).c_str(), "!",
                                 buffer, sizeof buffer, file);
    view.emplace_back(buffer);
  }
  return view;
}

void CheckOutcome(const MemoryState& before, const Outcome& o, UnixTime now) {
  const MemoryState& m = o.state;
  const std::string line = FormatStateLine({m, 0});
  FUZZ_CHECK(m.stability >= 0.001 && m.stability <= 36500, line);
  FUZZ_CHECK(m.difficulty >= 1 && m.difficulty <= 10, line);
  const int counted = before.reviews < INT_MAX ? before.reviews + 1 : INT_MAX;
  FUZZ_CHECK(m.reviews == counted && m.lapses >= before.lapses, line);
  FUZZ_CHECK(m.due >= now + 60 && m.lastReview == now, line);
  FUZZ_CHECK(m.state != CardState::kNew && m.step >= 0, line);
  // Times past 9999 are written as its last second.
  if (m.due > 253402300799) return;
  const auto back = ParseStateLine(line);
  FUZZ_CHECK(back && back->memory == m, line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const recallix::fuzz::ScratchDirectory scratch;
  // The file was made an instant ago; the wait for another writer to finish would only slow.
  static const bool atOnce = (win::profile_detail::SetWriteSettleTimeForTesting(0), true);
  (void)atOnce;
  recallix::fuzz::Input input(data, size);
  // Up to about 90 years after the last review (or, for a third of the inputs, 30 before it).
  UnixTime offset = 0;
  for (int i = 0; i < 4; ++i) offset = offset << 8 | input.Byte();
  offset %= UnixTime{86400} * 33000;
  const std::string bytes = input.Text(1 << 16);
  const std::string path = scratch.Path() + "/q.rcq";
  scratch.Put("q.rcq", bytes);

  Deck deck = LoadDeck(path.c_str());
  const Scheduler scheduler = DeckScheduler(deck);
  for (ReviewQuestion& q : deck.questions) {
    const MemoryState before = q.memory;
    if (before.state != CardState::kNew) {
      // A state taken from its line reads the same when written out again.
      const std::string line = FormatStateLine({before, q.digest});
      const auto again = ParseStateLine(line);
      FUZZ_CHECK(again && FormatStateLine(*again) == line, Shown(line));
    }
    const UnixTime base = before.state == CardState::kNew ? 1772443800 : before.lastReview;
    const UnixTime now = std::max<UnixTime>(0, offset % 3 == 0 ? base - offset / 3 : base + offset);
    const auto outcomes = scheduler.Preview(before, now);
    for (const Outcome& o : outcomes) CheckOutcome(before, o, now);
    q.memory = outcomes[static_cast<std::size_t>(offset % 4)].state;
    q.changed = true;
  }
  if (deck.questions.empty()) return 0;

  const std::vector<std::string> drillBefore = DrillView(path.c_str(), deck.maximumQuestion);
  const std::string fileBefore = ReadFile(path);
  const Deck saved = deck;
  if (!SaveDeck(deck, ReviewDayOf(1772443800))) {
    FUZZ_CHECK(ReadFile(path) == fileBefore, "a refused save changed the file");
    return 0;
  }
  FUZZ_CHECK(DrillView(path.c_str(), deck.maximumQuestion) == drillBefore,
             "the save changed what the drill reads: " + Shown(ReadFile(path)));
  const Deck reloaded = LoadDeck(path.c_str());
  FUZZ_CHECK(reloaded.questions.size() == saved.questions.size(), Shown(ReadFile(path)));
  for (std::size_t i = 0; i < saved.questions.size(); ++i) {
    if (saved.questions[i].memory.due > 253402300799) continue;  // written as 9999's last second
    FUZZ_CHECK(reloaded.questions[i].memory == saved.questions[i].memory,
               "question " + std::to_string(saved.questions[i].number) + " saved as " +
                   FormatStateLine({saved.questions[i].memory, 0}) + ", read back as " +
                   FormatStateLine({reloaded.questions[i].memory, 0}) + " from " +
                   Shown(ReadFile(path)));
  }
  return 0;
}
