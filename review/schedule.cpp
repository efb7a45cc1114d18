/*
 * Turns the review's schedule into the text a question file keeps and back again: times, state
 * lines, the day's count of new questions and the model weights; it also finds where a review day
 * starts and ends. Writing and reading are pairs, so a change to one side needs the same change on
 * the other: FormatStateLine writes through FormatTime and FormatDouble what Parse reads.
 * StateLineProblem and ParseStateLine both run Parse, so the checker and the reader agree on which
 * lines are good. The only state kept between calls is the clock that SetClock replaces and Now
 * asks.
 */
#include "review/schedule.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <utility>

#include "util/messagetext.h"
#include "util/numbertext.h"

namespace recallix::review {

namespace {

// Indexed by the number of a CardState, and ParseStateName casts the index back, so the order must
// follow the enumerators.
constexpr const char* kStateNames[] = {"new", "learning", "review", "relearning"};
// 9999-12-31T23:59:59Z: the last time four digits of year can write.
constexpr UnixTime kLatestTime = 253402300799;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from 1 March, which puts the leap day at the year's end; January and February
  // belong to the year before.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is first lowered by 399 to round down to
  // its 400-year era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // The months from March on follow a 153-day pattern per five months: 1 March gives 0, 1 April
  // gives (153 + 2) / 5 = 31.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For 1970-01-01
  // itself: y 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Eight decimals after a point whatever the locale: the C library's printf would write the
// decimal comma of LC_NUMERIC, which the program's start-up takes from the environment.
std::string FormatDouble(double value) {
  // The largest double takes 309 digits before the point; with sign, point and eight decimals it
  // still fits, so the error of to_chars needs no check.
  char text[400];
  char* end =
      std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, 8).ptr;
  // The fixed eight decimals ensure a point that stops the loop below before it eats zeros of the
  // whole part: 2.30650000 becomes 2.3065, and 100.00000000 becomes "100." and then 100.
  std::string s(text, end);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

std::function<UnixTime()>& ClockFunction() {
  // Built on the first call, so a clock may be set even while other static objects are being
  // initialised.
  static std::function<UnixTime()> clock;
  return clock;
}

}  // namespace

std::uint32_t QuestionDigest(std::string_view question, std::string_view answer) {
  std::uint32_t h = 2166136261u;
  const auto mix = [&h](std::string_view s) {
    for (unsigned char c : s) {
      // XOR before the multiplication is what makes this FNV-1a, and the product wraps at 32 bits
      // by design. The digests stand in the question files: any change here would make them stop
      // matching, and reviewed questions would count as new.
      h ^= c;
      h *= 16777619u;
    }
  };
  mix(question);
  // The NUL marks the border, so that "ab" with "c" and "a" with "bc" are hashed as different
  // bytes. The length must be given, since a string_view made from "\0" alone is empty.
  mix(std::string_view("\0", 1));
  mix(answer);
  return h;
}

std::string FormatTime(UnixTime t) {
  // Keeps the year at four digits, so the text has the 20 characters ParseTime insists on.
  t = std::clamp(t, UnixTime{0}, kLatestTime);
  const std::int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
  const std::int64_t seconds = t - days * 86400;
  // Civil date from days (the inverse of DaysFromCivil).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. For 2026-03-02, 20514 days after 1970-01-01: z
  // is 739982, era 5, doe 9497, yoe (9497 - 6) / 365 = 26, doy 1, mp 0, which gives day 2 of month
  // 3 in 2000 + 26.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0; 10 and 11 are January and February, whose civil year is one
  // later, hence the (m <= 2) in the next line.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lldZ",
                static_cast<long long>(y), m, d, static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

std::optional<UnixTime> ParseTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ, every digit in its place: read often (each line of a review log
  // holds four), so without a general number parser.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return std::nullopt;
  }
  // Takes digits only, so a sign or a blank inside a field is refused. The length check above
  // keeps each index within the text.
  const auto digits = [&text](std::size_t at, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return true;
  };
  int y, mo, d, h, mi, s;
  if (!digits(0, 4, y) || !digits(5, 2, mo) || !digits(8, 2, d) || !digits(11, 2, h) ||
      !digits(14, 2, mi) || !digits(17, 2, s)) {
    return std::nullopt;
  }
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month is tested before it serves as an index into kMonthDays. February passes with 29 days
  // there and is held to leap years separately; a leap second (60) is refused.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || d > kMonthDays[mo - 1] ||
      (mo == 2 && d == 29 && !leap) || h > 23 || mi > 59 || s > 59) {
    return std::nullopt;
  }
  return DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 +
         mi * 60 + s;
}

const char* StateName(CardState state) { return kStateNames[static_cast<int>(state)]; }

std::optional<CardState> ParseStateName(std::string_view name) {
  // Unlike Parse, this accepts "new"; the match is exact, with no trimming and no other letter
  // case.
  for (int i = 0; i < 4; ++i)
    if (name == kStateNames[i]) return static_cast<CardState>(i);
  return std::nullopt;
}

const char* ModelName(Model model) { return model == Model::kFsrs7 ? "FSRS-7" : "FSRS-6"; }

std::optional<Model> ParseModelName(std::string_view name) {
  name = Trim(name);
  for (Model model : {Model::kFsrs6, Model::kFsrs7}) {
    const std::string_view wanted = ModelName(model);
    bool same = name.size() == wanted.size();
    for (std::size_t i = 0; same && i < name.size(); ++i) {
      // Only the given name is raised to upper case, because ModelName's texts are upper case
      // already. The cast matters: toupper is undefined for negative char values.
      same = std::toupper(static_cast<unsigned char>(name[i])) == wanted[i];
    }
    if (same) return model;
  }
  return std::nullopt;
}

// Meant for a question that has been reviewed: a line beginning with "new" would be refused by
// Parse. Stability and difficulty are rounded to eight decimals, so a state read back can differ
// slightly from the one in memory.
std::string FormatStateLine(const StoredState& state) {
  const MemoryState& m = state.memory;
  char digest[16];
  std::snprintf(digest, sizeof digest, "%08x", static_cast<unsigned>(state.digest));
  // An FSRS-6 line reads as it always has; an FSRS-7 line names its model and its fast trace.
  const bool seven = m.model == Model::kFsrs7;
  return std::string(kStateNames[static_cast<int>(m.state)]) + (seven ? ", model FSRS-7" : "") +
         ", due " + FormatTime(m.due) + ", stability " + FormatDouble(m.stability) +
         (seven ? ", fast " + FormatDouble(m.fastStability) : "") + ", difficulty " +
         FormatDouble(m.difficulty) + ", reviews " + std::to_string(m.reviews) + ", lapses " +
         std::to_string(m.lapses) + ", step " + std::to_string(m.step) + ", last " +
         FormatTime(m.lastReview) + ", digest " + digest;
}

namespace {

// Parses a line into `out`; returns why it cannot be taken, or an empty text.
std::string Parse(std::string_view line, StoredState& out) {
  // Each enumerator is the index of its name in kFieldNames, and kCount sizes `seen`; a new field
  // needs its place in both lists and a case in the switch.
  enum Field {
    kDue,
    kStability,
    kDifficulty,
    kReviews,
    kLapses,
    kStep,
    kLast,
    kDigest,
    kModel,
    kFast,
    kCount
  };
  static constexpr const char* kFieldNames[] = {"due",    "stability", "difficulty", "reviews",
                                                "lapses", "step",      "last",       "digest",
                                                "model",  "fast"};
  // FSRS-7's stabilities reach lower than FSRS-6's.
  constexpr double kLowestStability[] = {0.001, 0.0001};
  bool seen[kCount] = {};
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    // At the last part `comma` is npos, and substr clips the huge length to the end of the line.
    parts.push_back(Trim(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  bool stateNamed = false;
  for (int i = 0; i < 4 && !parts.empty(); ++i) {
    // Index 0, "new", is refused: a question not yet reviewed has no line.
    if (parts[0] == kStateNames[i] && i != 0) {
      out.memory.state = static_cast<CardState>(i);
      stateNamed = true;
    }
  }
  if (!stateNamed) return _("does not begin with learning, review or relearning");
  MemoryState& m = out.memory;
  // The fields may come in any order. `out` is filled as they are read, so after a problem it
  // holds part of the line and must be thrown away, as both callers do.
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const std::size_t blank = part.find(' ');
    const std::string_view name = part.substr(0, blank);
    const std::string_view value =
        blank == std::string_view::npos ? std::string_view() : Trim(part.substr(blank + 1));
    int field = -1;
    for (int f = 0; f < kCount; ++f) {
      if (name == kFieldNames[f]) field = f;
    }
    // An empty part, as a trailing comma leaves, ends here too, with an empty name.
    if (field < 0) return Formatted(_("has an unknown field \"%s\""), std::string(name).c_str());
    if (seen[field]) return Formatted(_("names %s twice"), std::string(name).c_str());
    seen[field] = true;
    bool good = false;
    switch (field) {
      case kDue:
      case kLast: {
        const auto t = ParseTime(value);
        good = t.has_value();
        if (good) (field == kDue ? m.due : m.lastReview) = *t;
        break;
      }
      case kStability:
        // Tested against the lower FSRS-7 limit for now, because the model may be named later in
        // the line; the FSRS-6 limit follows after the loop.
        good = ParseWholeNumber(value, m.stability) && m.stability >= kLowestStability[1] &&
               m.stability <= 36500;
        break;
      case kFast:
        good = ParseWholeNumber(value, m.fastStability) && m.fastStability >= kLowestStability[1] &&
               m.fastStability <= 36500;
        break;
      case kModel: {
        const auto model = ParseModelName(value);
        good = model.has_value();
        if (good) m.model = *model;
        break;
      }
      case kDifficulty:
        good = ParseWholeNumber(value, m.difficulty) && m.difficulty >= 1 && m.difficulty <= 10;
        break;
      case kReviews:
        good = ParseWholeNumber(value, m.reviews) && m.reviews >= 1;
        break;
      case kLapses:
        good = ParseWholeNumber(value, m.lapses) && m.lapses >= 0;
        break;
      case kStep:
        good = ParseWholeNumber(value, m.step) && m.step >= 0 && m.step < 100;
        break;
      case kDigest:
        // Exactly eight characters, as "%08x" writes them with leading zeros.
        good = value.size() == 8 && ParseWholeNumber(value, out.digest, 16);
        break;
    }
    if (!good)
      return Formatted(_("has a bad %s \"%s\""), std::string(name).c_str(),
                       std::string(value).c_str());
  }
  // The model is named only by FSRS-7 lines, which alone carry a fast trace.
  const bool seven = m.model == Model::kFsrs7;
  for (int f = 0; f < kCount; ++f) {
    // The model may be left out, and the fast trace is required only under FSRS-7; the other
    // fields must all be there.
    if (f == kModel || (f == kFast && !seven)) continue;
    if (!seen[f]) return Formatted(_("has no %s"), std::string(kFieldNames[f]).c_str());
  }
  if (!seven && seen[kFast]) return Formatted(_("has an unknown field \"%s\""), "fast");
  // A stability of 0.0005 passed the switch: it is good on an FSRS-7 line, but below the 0.001 an
  // FSRS-6 line must reach.
  if (!seven && m.stability < kLowestStability[0]) {
    return Formatted(_("has a bad %s \"%s\""), "stability", FormatDouble(m.stability).c_str());
  }
  if (m.lapses > m.reviews) return _("has more lapses than reviews");
  return {};
}

}  // namespace

std::string StateLineProblem(std::string_view line) {
  StoredState state;
  return Parse(line, state);
}

std::optional<StoredState> ParseStateLine(std::string_view line) {
  StoredState state;
  if (!Parse(line, state).empty()) return std::nullopt;
  return state;
}

ReviewDay ReviewDayOf(UnixTime t) {
  const std::time_t now = static_cast<std::time_t>(t);
  std::tm local{};
  localtime_r(&now, &local);
  // May leave day 0, which mktime turns into the last day of the month before: 2026-03-01 at 02:30
  // belongs to the review day that starts on 2026-02-28 at 04:00.
  if (local.tm_hour < 4) local.tm_mday -= 1;
  local.tm_hour = 4;
  local.tm_min = 0;
  local.tm_sec = 0;
  // Lets mktime find out whether summer time holds at 04:00, which may differ from what held at
  // `t`.
  local.tm_isdst = -1;
  ReviewDay day;
  // mktime corrects the struct it is given, so it gets a copy, and the name must be read from that
  // copy after the call.
  std::tm start = local;
  day.start = static_cast<UnixTime>(std::mktime(&start));
  char name[32];
  std::snprintf(name, sizeof name, "%04d-%02d-%02d", start.tm_year + 1900, start.tm_mon + 1,
                start.tm_mday);
  day.name = name;
  std::tm end = local;
  // Adds a calendar day and not 86400 seconds, since a day on which the clocks change has 23 or 25
  // hours.
  end.tm_mday += 1;
  end.tm_isdst = -1;
  day.end = static_cast<UnixTime>(std::mktime(&end));
  return day;
}

std::optional<NewSeen> ParseNewSeen(std::string_view value) {
  value = Trim(value);
  const std::size_t blank = value.find(' ');
  // The date fills places 0 to 9, so the first blank must be at 10; a value without a blank gives
  // npos and is refused here as well.
  if (blank != 10) return std::nullopt;
  NewSeen seen;
  seen.day = std::string(value.substr(0, blank));
  // Borrows ParseTime to check the date, so 2026-02-30 is refused.
  if (!ParseTime(seen.day + "T00:00:00Z") ||
      !ParseWholeNumber(Trim(value.substr(blank)), seen.count) || seen.count < 0) {
    return std::nullopt;
  }
  return seen;
}

UnixTime Now() {
  if (const auto& clock = ClockFunction()) return clock();
  return static_cast<UnixTime>(std::time(nullptr));
}

void SetClock(std::function<UnixTime()> clock) { ClockFunction() = std::move(clock); }

}  // namespace recallix::review

namespace recallix::review {

std::string FormatParameters(const WeightSet& weights) {
  std::string out;
  for (double w : weights) {
    // The shortest form of a double needs at most 24 characters. to_chars writes no closing NUL,
    // hence the append by range.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, w).ptr;
    if (!out.empty()) out += ", ";
    out.append(buffer, end);
  }
  return out;
}

std::optional<WeightSet> ReadParameters(std::string_view value) {
  WeightSet weights{};
  std::size_t count = 0;
  while (true) {
    const std::size_t comma = value.find(',');
    std::string_view field = value.substr(0, comma);
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t'))
      field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
    // Refuses a 22nd number before it could be written past the array, and also an empty value or
    // a trailing comma.
    if (field.empty() || count == kWeightCount) return std::nullopt;
    double w = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), w);
    // The number must fill its field: "0.4x" stops at the x and is refused.
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    weights[count++] = w;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  if (count != kWeightCount) return std::nullopt;
  return weights;
}

std::optional<WeightSet> ParseParameters(std::string_view value) {
  const std::optional<WeightSet> weights = ReadParameters(value);
  // An index below kWeightCount names a weight out of its range. This also stops "nan" and "inf",
  // which from_chars reads as numbers.
  if (!weights || FirstWeightOutOfRange(*weights) < kWeightCount) return std::nullopt;
  return weights;
}

}  // namespace recallix::review
