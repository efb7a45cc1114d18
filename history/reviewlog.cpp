/*
 * Turns review events into single text lines and back, and reads, appends to and merges the files
 * that hold them. FormatLogLine and ParseLogLine mirror each other field by field, so a field
 * added, dropped or moved in one needs the same change in the other. ParseLog runs the parser over
 * a whole text and sorts its lines into reviews and unreadable ones, while merging compares lines
 * as raw text and appends the ones the target lacks. Histories builds on EffectiveGrades, which
 * must first put the grades in order of moment and drop the undone ones, because the grouping
 * keeps that order.
 */
#include "history/reviewlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <tuple>
#include <unordered_set>

#include "platform/files/appendfile.h"
#include "review/schedule.h"
#include "util/numbertext.h"

namespace recallix::history {

namespace {

using review::CardState;
using review::MemoryState;
using review::UnixTime;

// Indexed by the numeric value of CardState, both when a line is written and when State() casts an
// index back. The order here must therefore follow the enum's, or states would be logged under the
// wrong names.
constexpr std::string_view kStateNames[] = {"new", "learning", "review", "relearning"};
constexpr std::string_view kLogSuffix = ".log";

// The longest 64-bit value, the minimum with its sign, takes 20 characters, so to_chars cannot run
// out of room and its error code needs no check. It writes no terminating zero; r.ptr marks the
// end.
void AppendNumber(std::string& out, std::int64_t value) {
  char text[24];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

// Without a format argument, to_chars writes the shortest text that reads back as the same double.
// That takes at most 24 characters, so 32 are enough.
void AppendDouble(std::string& out, double value) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, value);
  out.append(text, r.ptr);
}

void AppendMoment(std::string& out, MomentMs moment) {
  // Rounds down, not toward zero, so that the milliseconds come out from 0 to 999 before 1970 too.
  // For -1 this gives -((1 + 999) / 1000) = -1 second and -1 + 1000 = 999 ms, written as
  // 23:59:59.999; plain division would give 0 seconds and -1 ms, which has no digits.
  const MomentMs seconds = moment >= 0 ? moment / 1000 : -((-moment + 999) / 1000);
  const int ms = static_cast<int>(moment - seconds * 1000);
  std::string text = review::FormatTime(seconds);  // ...SSZ
  // Drops the 'Z' so that the fraction can go between the seconds and the zone; it is put back at
  // the end.
  text.pop_back();
  out += text;
  out += '.';
  out += static_cast<char>('0' + ms / 100);
  out += static_cast<char>('0' + ms / 10 % 10);
  out += static_cast<char>('0' + ms % 10);
  out += 'Z';
}

// Writes eight digits, leading zeros included, from the highest four bits down: 0x1f becomes
// "0000001f". ParseLogLine refuses a digest of any other length.
void AppendDigest(std::string& out, std::uint32_t digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(digest >> shift) & 0xf];
}

// A cursor over one line's fields, each "name=value" and separated by one blank.
class Fields {
 public:
  // Keeps a view, not a copy: the words and values handed out point into the caller's line and
  // last no longer than it does.
  explicit Fields(std::string_view line) : rest_(line) {}

  // The next field as a bare word.
  bool Word(std::string_view& word) {
    // Fails at the end of the line and also on an empty word, so two blanks in a row make a line
    // unreadable. Each call uses up the word it looked at, even when Value() then rejects it, so a
    // caller cannot try a second name on the same field.
    if (rest_.empty()) return false;
    const std::size_t blank = rest_.find(' ');
    word = rest_.substr(0, blank);
    rest_ = blank == std::string_view::npos ? std::string_view() : rest_.substr(blank + 1);
    return !word.empty();
  }
  // The value of the next field, which must be called `name`.
  bool Value(std::string_view name, std::string_view& value) {
    std::string_view word;
    // The length test comes first because it keeps word[name.size()] inside the word. The '=' test
    // stops a longer name with the same beginning from matching: asked for "q", a word "qx=7"
    // fails.
    if (!Word(word) || word.size() <= name.size() || word.compare(0, name.size(), name) != 0 ||
        word[name.size()] != '=') {
      return false;
    }
    value = word.substr(name.size() + 1);
    return true;
  }
  // A "before>after" pair.
  bool Pair(std::string_view name, std::string_view& before, std::string_view& after) {
    std::string_view value;
    if (!Value(name, value)) return false;
    const std::size_t gt = value.find('>');
    if (gt == std::string_view::npos) return false;
    before = value.substr(0, gt);
    after = value.substr(gt + 1);
    return true;
  }
  bool AtEnd() const { return rest_.empty(); }
  // Looks ahead without using up the field, which is how ParseGrade can test for an optional one.
  bool Next(std::string_view prefix) const { return rest_.starts_with(prefix); }

 private:
  std::string_view rest_;
};

// A number with a unit after it: "4210ms", "3d".
template <typename T>
bool NumberWithUnit(std::string_view text, std::string_view unit, T& value) {
  if (!text.ends_with(unit)) return false;
  text.remove_suffix(unit.size());
  return ParseWholeNumber(text, value);
}

bool Moment(std::string_view text, MomentMs& moment) {
  // YYYY-MM-DDTHH:MM:SS.mmmZ
  if (text.size() != 24 || text[19] != '.' || text[23] != 'Z') return false;
  // ParseTime gets the form without a fraction: the first 19 characters plus a 'Z', 20 in all and
  // not zero-terminated, hence the explicit length.
  char seconds[20];
  std::memcpy(seconds, text.data(), 19);
  seconds[19] = 'Z';
  const auto t = review::ParseTime(std::string_view(seconds, 20));
  int ms = 0;
  if (!t || !ParseWholeNumber(text.substr(20, 3), ms) || ms < 0) return false;
  // Adding works before 1970 as well, since AppendMoment rounded the seconds down: second -1 with
  // 999 ms gives -1000 + 999 = -1 again.
  moment = *t * 1000 + ms;
  return true;
}

bool Time(std::string_view text, UnixTime& t) {
  const auto parsed = review::ParseTime(text);
  if (!parsed) return false;
  t = *parsed;
  return true;
}

bool State(std::string_view text, CardState& state) {
  for (int i = 0; i < 4; ++i) {
    if (text == kStateNames[i]) {
      state = static_cast<CardState>(i);
      return true;
    }
  }
  return false;
}

// Reads the fields between the digest and "end", strictly in the order FormatLogLine writes them.
// On failure `out` may be partly filled, so its content counts only when true is returned.
bool ParseGrade(Fields& f, LoggedReview& out) {
  std::string_view v, a, b;
  MemoryState& x = out.before;
  MemoryState& y = out.after;
  if (!f.Value("grade", v) || !ParseWholeNumber(v, out.grade) || out.grade < 1 || out.grade > 4)
    return false;
  if (!f.Value("took", v) || !NumberWithUnit(v, "ms", out.durationMs) || out.durationMs < 0)
    return false;
  if (!f.Value("elapsed", v) || !NumberWithUnit(v, "d", out.elapsedDays) || out.elapsedDays < 0)
    return false;
  // A question may be new before a grade but not after it. For the same reason the checks below
  // allow zero for the earlier stability, difficulty and review count, and ask more of the later
  // ones.
  if (!f.Pair("state", a, b) || !State(a, x.state) || !State(b, y.state) ||
      y.state == CardState::kNew)
    return false;
  // The range is written as a negated "inside" test so that a NaN, for which every comparison is
  // false, is refused; testing for "below or above" would let it through.
  if (!f.Pair("stability", a, b) || !ParseWholeNumber(a, x.stability) ||
      !ParseWholeNumber(b, y.stability) ||
      !(x.stability >= 0 && x.stability <= 1e6 && y.stability > 0 && y.stability <= 1e6))
    return false;
  if (!f.Pair("difficulty", a, b) || !ParseWholeNumber(a, x.difficulty) ||
      !ParseWholeNumber(b, y.difficulty) ||
      !(x.difficulty >= 0 && x.difficulty <= 10 && y.difficulty >= 1 && y.difficulty <= 10))
    return false;
  if (!f.Pair("due", a, b) || !Time(a, x.due) || !Time(b, y.due)) return false;
  if (!f.Pair("last", a, b) || !Time(a, x.lastReview) || !Time(b, y.lastReview)) return false;
  if (!f.Pair("reviews", a, b) || !ParseWholeNumber(a, x.reviews) ||
      !ParseWholeNumber(b, y.reviews) || x.reviews < 0 || y.reviews < 1)
    return false;
  if (!f.Pair("lapses", a, b) || !ParseWholeNumber(a, x.lapses) || !ParseWholeNumber(b, y.lapses) ||
      x.lapses < 0 || y.lapses < 0)
    return false;
  if (!f.Pair("step", a, b) || !ParseWholeNumber(a, x.step) || !ParseWholeNumber(b, y.step) ||
      x.step < 0 || y.step < 0)
    return false;
  // Only a grade with an FSRS-7 state on either side names the models and the fast trace.
  if (!f.Next("model=")) return true;
  const auto model = [](std::string_view text, review::Model& m) {
    const auto parsed = review::ParseModelName(text);
    if (parsed) m = *parsed;
    return parsed.has_value();
  };
  if (!f.Pair("model", a, b) || !model(a, x.model) || !model(b, y.model)) return false;
  return f.Pair("fast", a, b) && ParseWholeNumber(a, x.fastStability) &&
         ParseWholeNumber(b, y.fastStability) && x.fastStability >= 0 && x.fastStability <= 1e6 &&
         y.fastStability >= 0 && y.fastStability <= 1e6;
}

void AppendPairTime(std::string& out, std::string_view name, UnixTime a, UnixTime b) {
  out += ' ';
  out += name;
  out += '=';
  out += review::FormatTime(a);
  out += '>';
  out += review::FormatTime(b);
}

void AppendPairNumber(std::string& out, std::string_view name, std::int64_t a, std::int64_t b) {
  out += ' ';
  out += name;
  out += '=';
  AppendNumber(out, a);
  out += '>';
  AppendNumber(out, b);
}

void AppendPairDouble(std::string& out, std::string_view name, double a, double b) {
  out += ' ';
  out += name;
  out += '=';
  AppendDouble(out, a);
  out += '>';
  AppendDouble(out, b);
}

// A missing file counts as success with `exists` false and empty text; other failures to open or
// read return false. After a failed read `text` may hold the part read so far.
bool ReadWhole(const std::string& path, std::string& text, bool& exists) {
  exists = false;
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  exists = true;
  struct stat st {};
  // The size serves only to reserve memory. The loop reads until read() returns 0, so a file that
  // grows or shrinks meanwhile is still read to its actual end.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

// Calls `each(line, number, last)` for every line of `text`, without its '\n'.
template <typename Each>
void ForEachLine(std::string_view text, Each each) {
  // `last` is true only for a final piece without '\n'. "a\nb" gives ("a", 1, false) and ("b", 2,
  // true), while "a\n" gives just ("a", 1, false), with no empty line after it. The views passed
  // on point into the caller's text.
  std::uint32_t number = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    ++number;
    if (nl == std::string_view::npos) {
      each(text, number, true);
      return;
    }
    each(text.substr(0, nl), number, false);
    text.remove_prefix(nl + 1);
  }
}

// The identity of an event, with the moment first so that sorting by it sorts by time. The kind is
// part of it so that a grade and an undo at the same moment both survive the removal of
// duplicates.
auto Key(const LoggedReview& r) { return std::tuple(r.moment, r.question, r.digest, r.kind); }

}  // namespace

std::string LogPathOf(std::string_view deckPath) {
  return std::string(deckPath) + std::string(kLogSuffix);
}

std::string DeckPathOf(std::string_view logPath) {
  // A name that is nothing but ".log" has no deck part and gives an empty result too.
  if (logPath.size() <= kLogSuffix.size() || !logPath.ends_with(kLogSuffix)) return {};
  return std::string(logPath.substr(0, logPath.size() - kLogSuffix.size()));
}

std::string FormatLogLine(const LoggedReview& r) {
  std::string out;
  out.reserve(360);
  AppendMoment(out, r.moment);
  out += r.kind == LogKind::kGraded ? " graded q=" : " undone q=";
  AppendNumber(out, r.question);
  out += " digest=";
  AppendDigest(out, r.digest);
  if (r.kind == LogKind::kUndone) {
    out += " of=";
    AppendMoment(out, r.undoes);
    out += " end\n";
    return out;
  }
  out += " grade=";
  AppendNumber(out, r.grade);
  out += " took=";
  AppendNumber(out, r.durationMs);
  out += "ms elapsed=";
  AppendNumber(out, r.elapsedDays);
  out += "d state=";
  out += kStateNames[static_cast<int>(r.before.state)];
  out += '>';
  out += kStateNames[static_cast<int>(r.after.state)];
  AppendPairDouble(out, "stability", r.before.stability, r.after.stability);
  AppendPairDouble(out, "difficulty", r.before.difficulty, r.after.difficulty);
  AppendPairTime(out, "due", r.before.due, r.after.due);
  AppendPairTime(out, "last", r.before.lastReview, r.after.lastReview);
  AppendPairNumber(out, "reviews", r.before.reviews, r.after.reviews);
  AppendPairNumber(out, "lapses", r.before.lapses, r.after.lapses);
  AppendPairNumber(out, "step", r.before.step, r.after.step);
  // Must stay the last optional part before "end", where ParseGrade looks for it. The condition
  // covers either side, so a change of model in both directions is recorded.
  if (r.before.model == review::Model::kFsrs7 || r.after.model == review::Model::kFsrs7) {
    out += " model=";
    out += review::ModelName(r.before.model);
    out += '>';
    out += review::ModelName(r.after.model);
    AppendPairDouble(out, "fast", r.before.fastStability, r.after.fastStability);
  }
  out += " end\n";
  return out;
}

bool ParseLogLine(std::string_view line, LoggedReview& out) {
  // Clears what an earlier line left in `out`; fields that this line does not carry, such as an
  // undo's grade, keep their defaults.
  out = {};
  Fields f(line);
  std::string_view v;
  if (!f.Word(v) || !Moment(v, out.moment)) return false;
  if (!f.Word(v)) return false;
  if (v == "graded") {
    out.kind = LogKind::kGraded;
  } else if (v == "undone") {
    out.kind = LogKind::kUndone;
  } else {
    return false;
  }
  if (!f.Value("q", v) || !ParseWholeNumber(v, out.question) || out.question < 1 ||
      out.question > 997 || out.question % 2 == 0)
    return false;
  if (!f.Value("digest", v) || v.size() != 8 || !ParseWholeNumber(v, out.digest, 16)) return false;
  if (out.kind == LogKind::kUndone) {
    if (!f.Value("of", v) || !Moment(v, out.undoes)) return false;
  } else if (!ParseGrade(f, out)) {
    return false;
  }
  // Requires "end" and nothing after it. A number cut short, such as "step=1" from "step=12",
  // would still parse, so this word is what shows that the line is whole.
  return f.Word(v) && v == "end" && f.AtEnd();
}

LogContents ParseLog(std::string_view text) {
  LogContents log;
  log.exists = true;
  // A rough guess at the line length that affects only how often the vector grows.
  log.reviews.reserve(text.size() / 250 + 1);
  ForEachLine(text, [&](std::string_view line, std::uint32_t number, bool last) {
    log.lines = number;
    LoggedReview r;
    // An ordinary line is parsed here and the final one without '\n' in the next condition, so
    // each line is parsed once and `r` is filled when it is kept. A failure on that final line is
    // reported as torn, on an earlier one as merely unreadable.
    if (!last && ParseLogLine(line, r)) {
      log.reviews.push_back(r);
    } else if (!(last && ParseLogLine(line, r))) {
      log.unreadable.push_back({number, last});
    } else {
      // A whole line whose '\n' the kill took: its "end" proves it whole.
      log.reviews.push_back(r);
    }
  });
  return log;
}

LogContents ReadLog(const std::string& path) {
  std::string text;
  bool exists = false;
  // Text from a read that failed midway is dropped, not parsed; `exists` then stays true with no
  // reviews and no lines.
  if (!ReadWhole(path, text, exists) || !exists) {
    LogContents log;
    log.exists = exists;
    return log;
  }
  return ParseLog(text);
}

bool AppendToLog(const std::string& logPath, const LoggedReview& review, int* error) {
  return win::AppendLines(logPath.c_str(), FormatLogLine(review), error,
                          win::AppendDurability::kStarted);
}

bool MergeLogInto(const std::string& target, const std::string& source, std::size_t* added) {
  if (added) *added = 0;
  std::string sourceText;
  bool sourceExists = false;
  // A missing source passes as an empty text, so merging from it adds nothing and is no error in
  // itself.
  if (!ReadWhole(source, sourceText, sourceExists)) return false;
  return MergeLinesInto(target, sourceText, added);
}

bool MergeLinesInto(const std::string& target, std::string_view lines, std::size_t* added,
                    int* error) {
  if (added) *added = 0;
  std::string targetText;
  bool targetExists = false;
  if (!ReadWhole(target, targetText, targetExists)) {
    if (error) *error = errno;
    return false;
  }
  // Holds views into targetText and `lines`, so neither may change while the set is in use.
  std::unordered_set<std::string_view> have;
  ForEachLine(targetText, [&](std::string_view line, std::uint32_t, bool) { have.insert(line); });
  std::string missing;
  std::size_t count = 0;
  ForEachLine(lines, [&](std::string_view line, std::uint32_t, bool) {
    LoggedReview r;
    // Parsing comes first, so a torn or foreign line is neither copied nor remembered. The insert
    // then skips lines the target has and repeats within `lines` itself. Lines match as exact
    // text: a torn piece at the target's end does not equal the whole line, which is therefore
    // still appended.
    if (!ParseLogLine(line, r) || !have.insert(line).second) return;
    missing.append(line);
    missing += '\n';
    ++count;
  });
  if (!win::AppendLines(target.c_str(), missing, error)) return false;
  // Set after the write has succeeded, so a failed merge reports 0.
  if (added) *added = count;
  return true;
}

std::vector<LoggedReview> EffectiveGrades(std::vector<LoggedReview> reviews) {
  std::sort(reviews.begin(), reviews.end(),
            [](const LoggedReview& a, const LoggedReview& b) { return Key(a) < Key(b); });
  // unique() drops only neighbours, so it relies on the sort above. Of events with equal keys one
  // stays, even if their other fields differ.
  reviews.erase(
      std::unique(reviews.begin(), reviews.end(),
                  [](const LoggedReview& a, const LoggedReview& b) { return Key(a) == Key(b); }),
      reviews.end());
  // The grades taken back, by their moment and question.
  std::vector<std::tuple<MomentMs, int, std::uint32_t>> undone;
  for (const LoggedReview& r : reviews) {
    // Stored under the moment of the grade taken back, not that of the undo itself, in the same
    // shape as the tuple looked up below.
    if (r.kind == LogKind::kUndone) undone.emplace_back(r.undoes, r.question, r.digest);
  }
  std::sort(undone.begin(), undone.end());
  // Undos are collected from the whole list beforehand, so one applies wherever it stood in the
  // input, and one whose grade is absent removes nothing. The undos themselves go as well, and the
  // grades left keep their order by moment.
  std::erase_if(reviews, [&](const LoggedReview& r) {
    return r.kind == LogKind::kUndone ||
           std::binary_search(undone.begin(), undone.end(),
                              std::tuple(r.moment, r.question, r.digest));
  });
  return reviews;
}

std::vector<ReviewHistory> Histories(std::vector<LoggedReview> reviews) {
  reviews = EffectiveGrades(std::move(reviews));
  // Must be stable: it brings each question and digest together while keeping the order by moment
  // that EffectiveGrades made. The loop below then needs to compare with the last history only.
  std::stable_sort(reviews.begin(), reviews.end(),
                   [](const LoggedReview& a, const LoggedReview& b) {
                     return std::tie(a.question, a.digest) < std::tie(b.question, b.digest);
                   });
  std::vector<ReviewHistory> histories;
  for (const LoggedReview& r : reviews) {
    if (histories.empty() || histories.back().question != r.question ||
        histories.back().digest != r.digest) {
      histories.push_back({r.question, r.digest, {}});
    }
    histories.back().reviews.push_back(r);
  }
  // Puts a question's texts in the order they were first graded instead of by digest. If digest 9
  // was graded before digest 1, the first sort puts 1 ahead and this one puts 9 back in front.
  // front() is valid because each history receives a review as soon as it is created.
  std::stable_sort(histories.begin(), histories.end(),
                   [](const ReviewHistory& a, const ReviewHistory& b) {
                     return std::tie(a.question, a.reviews.front().moment) <
                            std::tie(b.question, b.reviews.front().moment);
                   });
  return histories;
}

}  // namespace recallix::history
