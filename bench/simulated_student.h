// A student simulated over days of reviews: each day the questions due are graded, recalled
// with the scheduler's own probability of recall, and a few new ones are learnt; learning
// steps are taken the same day. Gives the deck's text with its review states and its log,
// for the benchmarks and tests of the log and the statistics.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "history/reviewlog.h"
#include "review/fsrs.h"
#include "review/schedule.h"

namespace recallix::testing {

struct SimulatedDeck {
  std::string text;  ///< The question file, its review section holding every state.
  std::string log;   ///< Its review log.
  int reviews = 0;
};

// "q7", "a7": the texts of question i (appended, not "q" + text, which GCC 12 warns of at -O3).
inline std::string SideText(char side, int i) {
  std::string text(1, side);
  text += std::to_string(i);
  return text;
}

inline SimulatedDeck SimulateStudent(int questions, int days, review::UnixTime start,
                                     std::uint32_t seed, int newPerDay = 20) {
  using namespace recallix::review;
  const Scheduler scheduler;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<MemoryState> states(static_cast<std::size_t>(questions));
  SimulatedDeck deck;
  deck.log.reserve(static_cast<std::size_t>(questions) * static_cast<std::size_t>(days) * 40);
  int introduced = 0;
  for (int day = 0; day < days; ++day) {
    review::UnixTime now = start + day * 86400;
    int fresh = 0;
    for (int pass = 0; pass < 4; ++pass) {
      for (int i = 0; i < questions; ++i) {
        MemoryState& s = states[static_cast<std::size_t>(i)];
        const bool isNew = s.state == CardState::kNew;
        if (isNew && (i != introduced || fresh >= newPerDay || pass > 0)) continue;
        if (!isNew && s.due > now) continue;
        if (isNew) {
          ++introduced;
          ++fresh;
        }
        const double elapsed = isNew ? 0 : static_cast<double>(now - s.lastReview) / 86400;
        const double recall = isNew ? 0.5 : scheduler.Retrievability(elapsed, s.stability);
        const double roll = unit(random);
        const Grade grade = roll > recall      ? Grade::kAgain
                            : roll > recall * 0.85 ? Grade::kHard
                            : roll < recall * 0.1  ? Grade::kEasy
                                                   : Grade::kGood;
        const Outcome outcome = scheduler.Next(s, now, grade);
        history::LoggedReview r;
        r.moment = now * 1000 + i % 1000;
        r.question = 2 * i + 1;
        r.digest = QuestionDigest(SideText('q', i), SideText('a', i));
        r.grade = static_cast<int>(grade);
        r.durationMs = 2000 + static_cast<int>(unit(random) * 8000);
        r.elapsedDays = isNew ? 0 : outcome.elapsedDays;
        r.before = s;
        r.after = outcome.state;
        deck.log += history::FormatLogLine(r);
        ++deck.reviews;
        s = outcome.state;
        now += 7;
      }
      now += 15 * 60;
    }
  }
  deck.text = "[RECALLIX]\nMaximumQuestion=";
  deck.text += std::to_string(2 * questions - 1) + "\n";
  for (int i = 0; i < questions; ++i) {
    deck.text += std::to_string(2 * i + 1) + "=" + SideText('q', i) + "\n" +
                 std::to_string(2 * i + 2) + "=" + SideText('a', i) + "\n";
  }
  deck.text += "[RECALLIX REVIEW]\n";
  for (int i = 0; i < questions; ++i) {
    const MemoryState& s = states[static_cast<std::size_t>(i)];
    if (s.state == CardState::kNew) continue;
    deck.text += std::to_string(2 * i + 1) + "=" +
                 FormatStateLine({s, QuestionDigest(SideText('q', i), SideText('a', i))}) +
                 "\n";
  }
  return deck;
}

}  // namespace recallix::testing
