// The review's schedule as the question file keeps it: one line per reviewed question in a
// section of its own, which the classic drill never reads, written by a person's rules:
//
//   [RECALLIX REVIEW]
//   DesiredRetention=90
//   NewPerDay=20
//   NewSeen=2026-03-02 5
//   Parameters=0.212, 1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001, 1.8722, ...
//   Model=FSRS-6
//   7=review, due 2026-03-04T09:40:00Z, stability 2.3065, difficulty 2.11121424, reviews 2,
//     lapses 0, step 0, last 2026-03-02T09:40:00Z, digest 5f3a09c1      (one line in the file)
//   9=review, model FSRS-7, due 2026-03-06T18:39:55Z, stability 3.9221, fast 3.13768,
//     difficulty 3.53072398, reviews 1, lapses 0, step 0, last 2026-03-02T00:00:00Z,
//     digest 0c1d2e3f
//
// New questions are scheduled by FSRS-7 unless Model says FSRS-6. A line without a model is
// an FSRS-6 state and stays one (its question is scheduled by FSRS-6 until moved); an FSRS-7
// line names its model and carries the fast trace's stability ("fast"). Under FSRS-7 the due
// time is the model's, cut to the second.
//
// Parameters, when present, are the scheduler's 21 weights fitted to the student's log
// (recallix-stats --fit --save), in FSRS-6's order; without them, or with a set not 21 numbers
// in their ranges (review/weights.h), the scheduler uses the published defaults. Times are UTC
// in ISO 8601, stability in days, difficulty from 1 to 10. The digest is that of
// the question and answer the state was earned on; a question whose text has changed since is
// new again, as is a question whose line is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "review/fsrs.h"
#include "review/weights.h"

namespace recallix::review {

inline constexpr char kReviewSection[] = "RECALLIX REVIEW";
inline constexpr char kDesiredRetentionKey[] = "DesiredRetention";
inline constexpr char kNewPerDayKey[] = "NewPerDay";
inline constexpr char kNewSeenKey[] = "NewSeen";
inline constexpr char kParametersKey[] = "Parameters";
inline constexpr char kModelKey[] = "Model";

inline constexpr int kDefaultRetentionPercent = 90;
inline constexpr int kLowestRetentionPercent = 70;
inline constexpr int kHighestRetentionPercent = 99;
inline constexpr int kDefaultNewPerDay = 20;

/// FNV-1a over the question, a NUL and the answer.
std::uint32_t QuestionDigest(std::string_view question, std::string_view answer);

/// "2026-03-02T09:40:00Z". Times before 1970 or after 9999 are written as the first or last
/// second of that range.
std::string FormatTime(UnixTime t);
/// The UTC time, from 1970 to 9999, written as FormatTime writes it; nullopt for anything
/// else.
std::optional<UnixTime> ParseTime(std::string_view text);

/// A question's line: its memory state and the digest of the text it was earned on.
struct StoredState {
  MemoryState memory;
  std::uint32_t digest = 0;
  friend bool operator==(const StoredState&, const StoredState&) = default;
};

std::string FormatStateLine(const StoredState& state);

/// "new", "learning", "review", "relearning", as a state line names the state.
const char* StateName(CardState state);
std::optional<CardState> ParseStateName(std::string_view name);

/// The columns of separated text that follow Question and Answer when it carries the schedule:
/// the order recallix-export writes and recallix-import reads them in. Times as FormatTime
/// writes them, numbers as std::to_chars.
inline constexpr const char* kScheduleColumns[] = {
    "Deck", "State", "Due", "Stability", "Difficulty", "Reviews", "Lapses", "Step", "Last review"};

/// Why a line cannot be taken, for the checker; empty when it can.
std::string StateLineProblem(std::string_view line);
/// The state of a line, or nullopt when it is malformed (StateLineProblem says why).
std::optional<StoredState> ParseStateLine(std::string_view line);

/// The review day holding `t`: from 04:00 local time to the next 04:00, so that a late
/// evening counts for the evening's day.
struct ReviewDay {
  UnixTime start = 0;
  UnixTime end = 0;
  std::string name;  ///< The local date of its start, "2026-03-02".
};
ReviewDay ReviewDayOf(UnixTime t);

/// The new questions seen on one review day, as NewSeen holds them.
struct NewSeen {
  std::string day;
  int count = 0;
};
std::optional<NewSeen> ParseNewSeen(std::string_view value);

/// "0.212, 1.2931, ...": each weight as the shortest text that reads back as the same double.
std::string FormatParameters(const WeightSet& weights);
/// The weights of a Parameters value as written: 21 numbers, comma-separated, spaces around
/// them allowed; nullopt for anything else. The weights may lie outside their ranges
/// (FirstWeightOutOfRange tells).
std::optional<WeightSet> ReadParameters(std::string_view value);
/// The weights the scheduler takes from a Parameters value: read, and each in its range.
std::optional<WeightSet> ParseParameters(std::string_view value);

/// "FSRS-6", "FSRS-7", as Model and a state line name the model.
const char* ModelName(Model model);
/// The model a Model value or a state line's model names, in any letter case; nullopt for
/// anything else.
std::optional<Model> ParseModelName(std::string_view name);

/// Where the review takes the time from: the system clock, or a test's.
UnixTime Now();
/// Makes `clock` the review's clock; an empty function restores the system clock.
void SetClock(std::function<UnixTime()> clock);

}  // namespace recallix::review
