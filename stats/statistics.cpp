/*
 * Collects decks with their review logs and reduces them to the figures the reports show. AddPath
 * takes a file or walks a folder, and ReadDeckHistory joins each question file with its log.
 * Compute then goes through the logs for what was reviewed and how well it was remembered, and
 * through the questions' stored memory for states, histograms and the due forecast. Both halves
 * count in review days, whose bounds come from review::ReviewDayOf, not in plain 24-hour steps.
 */
#include "stats/statistics.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_map>

#include "collection/collection.h"
#include "platform/files/profile_listing.h"
#include "questionfile/format.h"
#include "questionfile/openfile.h"
#include "review/schedule.h"

namespace recallix::stats {

namespace {

using history::LoggedReview;
using review::CardState;
using review::MemoryState;
using review::ReviewDay;
using review::UnixTime;

constexpr UnixTime kDay = 86400;

// Judged by the interval that was scheduled, not by the time that has passed since. The callers
// here ask it only for cards in the review state.
bool IsMature(const MemoryState& m) { return m.due - m.lastReview >= kMatureDays * kDay; }

// The edges must be ascending, for the search in Count, and not empty, as size() - 1 would wrap.
Histogram MakeHistogram(std::vector<double> edges) {
  Histogram h;
  h.counts.assign(edges.size() - 1, 0);
  h.edges = std::move(edges);
  return h;
}

// A bucket includes its lower edge and not its upper one: with the edges 0, 1, 2, 4, 7, 14, the
// value 7 goes into the bucket from 7 to 14. Values below the first edge go into the first bucket,
// those at or beyond the last edge into the last.
void Count(Histogram& h, double value) {
  auto at = std::upper_bound(h.edges.begin(), h.edges.end(), value);
  std::size_t bucket = at == h.edges.begin() ? 0 : static_cast<std::size_t>(at - h.edges.begin()) - 1;
  h.counts[std::min(bucket, h.counts.size() - 1)] += 1;
}

// The month before "2026-03": "2026-02".
std::string MonthBefore(const std::string& month) {
  int y = (month[0] - '0') * 1000 + (month[1] - '0') * 100 + (month[2] - '0') * 10 + (month[3] - '0');
  // The month is already lowered by one here, so January gives 0 and turns into December of the
  // year before: "2026-01" becomes "2025-12".
  int m = (month[5] - '0') * 10 + (month[6] - '0') - 1;
  if (m == 0) {
    m = 12;
    --y;
  }
  std::string text = "0000-00";
  for (int i = 3; i >= 0; --i, y /= 10) text[i] = static_cast<char>('0' + y % 10);
  text[5] = static_cast<char>('0' + m / 10);
  text[6] = static_cast<char>('0' + m % 10);
  return text;
}

}  // namespace

namespace {

// Folds ASCII letters only, whatever the locale; other bytes stay as they are. Section names and
// keys are folded on both sides of each comparison.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// The questions and states review::LoadDeck reads, from one read of the file: the profile
// service looks at the file again for every key, some fifteen hundred times for a full deck,
// which a collection's statistics would pay for every deck.
review::Deck ReadDeck(const std::string& path) {
  review::Deck deck;
  deck.fileName = path;
  // Where it is read from, so that a save of fitted parameters goes only there.
  deck.place = win::GetProfilePlace(path.c_str());
  const win::ProfileListing listing = win::ListProfile(path.c_str());
  const std::string main = Folded(kSection), schedule = Folded(review::kReviewSection);
  // The maps point into listing.lines, so the listing must stay alive and unchanged while they are
  // used. emplace keeps the first line of a repeated key and ignores the later ones.
  std::unordered_map<std::string, const win::ProfileLine*> entries, states;
  for (const win::ProfileLine& line : listing.lines) {
    if (line.kind != win::ProfileLineKind::kEntry || !line.read) continue;
    const std::string section = Folded(line.section);
    if (section == main) entries.emplace(Folded(line.key), &line);
    if (section == schedule) states.emplace(Folded(line.key), &line);
  }
  // As GetPrivateProfileString gives it into the review's buffer of kEntryTextSize bytes.
  const auto text = [&entries](const std::string& key, const char* absent) {
    const auto found = entries.find(key);
    return found == entries.end() ? std::string(absent)
                                  : found->second->value.substr(0, kEntryTextSize - 1);
  };
  // The set the review schedules it with.
  if (const auto line = states.find(Folded(review::kParametersKey)); line != states.end()) {
    deck.parameters = review::ParseParameters(line->second->value.substr(0, kEntryTextSize - 1));
  }
  const auto maximum = entries.find(Folded(kMaximumQuestionKey));
  deck.maximumQuestion = maximum == entries.end() ? 0 : win::ProfileLineInt(*maximum->second);
  // The deck returned here has no questions but keeps its place and parameters.
  if (!review::UsableMaximumQuestion(deck.maximumQuestion)) return deck;
  const std::string status = text(Folded(kPriorityListKey), kPriorityListDefault);
  // Questions have the odd numbers and each answer the even number after it: q = 1 reads the keys
  // "1" and "2".
  for (int q = 1; q <= deck.maximumQuestion; q += 2) {
    review::ReviewQuestion question;
    question.number = q;
    const std::string asked = text(std::to_string(q), "!");
    const std::string answer = text(std::to_string(q + 1), "!");
    question.missing = IsMissingEntry(asked);
    question.answerMissing = IsMissingEntry(answer);
    // The status of question q stands at index q, so the character at index 0 belongs to no
    // question. A list too short to reach q leaves the question enabled.
    question.disabled =
        static_cast<std::size_t>(q) < status.size() && IsDisabledStatus(status[static_cast<std::size_t>(q)]);
    // Taken over the texts as cut above; a different cut would change the digest of a long entry,
    // and its stored state would no longer match.
    question.digest = review::QuestionDigest(asked, answer);
    if (const auto line = states.find(std::to_string(q)); line != states.end()) {
      const auto stored = review::ParseStateLine(line->second->value.substr(0, kEntryTextSize - 1));
      // A state whose digest differs belongs to another wording of the question, so the question
      // keeps its default memory.
      if (stored && stored->digest == question.digest) question.memory = stored->memory;
    }
    deck.questions.push_back(question);
  }
  return deck;
}

}  // namespace

DeckHistory ReadDeckHistory(const std::string& path) {
  DeckHistory d;
  d.path = path;
  d.deck = ReadDeck(path);
  d.log = history::ReadLog(history::LogPathOf(path));
  return d;
}

// On false, `error` holds the reason and the collection is unchanged. A path that is not a folder
// is read as a deck whatever its name, and no orphan logs are looked for beside it.
bool AddPath(Collection& collection, const std::string& path, std::string& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    collection.decks.push_back(ReadDeckHistory(path));
    return true;
  }
  // The decks as the collection lists them, so the statistics and the collection's window
  // never disagree about which files are decks.
  const recallix::collection::CollectionListing listing = recallix::collection::ListCollection(path);
  // stat has just found the folder, so one that cannot be listed is reported as access denied.
  if (listing.folderMissing) {
    error = std::strerror(EACCES);
    return false;
  }
  for (const recallix::collection::DeckFile& deck : listing.decks)
    collection.decks.push_back(ReadDeckHistory(deck.path));
  // A log whose question file is not beside it: left behind when its file was moved or
  // renamed (a sync tool's copy of a log ends otherwise than ".rcq.log").
  namespace fs = std::filesystem;
  // The error_code overloads keep the walk from throwing; an error while advancing ends it, and
  // the orphans found so far are kept.
  std::error_code ec;
  std::vector<std::string> orphans;
  for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
       it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with('.') || it.depth() >= recallix::collection::kMaximumFolderDepth) {
      // Without this the next increment would descend into the folder that is being skipped.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    const std::string deck = history::DeckPathOf(it->path().string());
    // The name is tested first, so that the disk is asked only about paths that can be a deck's
    // log.
    if (deck.size() > 4 && deck.ends_with(".rcq") && it->is_regular_file(ec) && !fs::exists(deck, ec))
      orphans.push_back(it->path().string());
  }
  // Directory order is unspecified; sorting makes the output repeatable. The order holds within
  // one path's logs, which follow those of earlier paths.
  std::sort(orphans.begin(), orphans.end());
  collection.orphanLogs.insert(collection.orphanLogs.end(), orphans.begin(), orphans.end());
  return true;
}

// Sorted by the card's state before the grade, so a review that fails a mature card still counts
// as mature.
ReviewKind KindOf(const LoggedReview& r) {
  switch (r.before.state) {
    case CardState::kNew:
    case CardState::kLearning:
      return ReviewKind::kLearning;
    case CardState::kRelearning:
      return ReviewKind::kRelearning;
    case CardState::kReview:
      break;
  }
  return IsMature(r.before) ? ReviewKind::kMature : ReviewKind::kYoung;
}

std::vector<history::ReviewHistory> HistoriesOf(const std::vector<DeckHistory>& decks) {
  std::vector<history::ReviewHistory> all;
  for (const DeckHistory& d : decks) {
    // Built deck by deck, so that equal question numbers in two decks do not run into one history.
    std::vector<history::ReviewHistory> h = history::Histories(d.log.reviews);
    all.insert(all.end(), std::make_move_iterator(h.begin()), std::make_move_iterator(h.end()));
  }
  return all;
}

Statistics Compute(const std::vector<DeckHistory>& decks, UnixTime now) {
  Statistics s;
  s.stability = MakeHistogram({0, 1, 2, 4, 7, 14, 30, 60, 120, 180, 365, 730});
  s.difficulty = MakeHistogram({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

  // The last year's review days, today last; a day is found by its name.
  const ReviewDay today = review::ReviewDayOf(now);
  std::vector<ReviewDay> days(kYearDays);
  days.back() = today;
  // Walks back from today: the second before a day starts lies in the day before it, however long
  // either day is.
  for (int i = kYearDays - 2; i >= 0; --i) days[i] = review::ReviewDayOf(days[i + 1].start - 1);
  s.year.resize(kYearDays);
  std::unordered_map<std::string, int> yearIndex;
  for (int i = 0; i < kYearDays; ++i) {
    s.year[i].date = days[i].name;
    yearIndex.emplace(days[i].name, i);
  }
  // These are blocks of seven review days ending today, not calendar weeks: the last one starts at
  // days[kYearDays - 7], six days ago. The year must hold at least 7 * kRetentionWeeks days.
  s.weeks.resize(kRetentionWeeks);
  for (int w = 0; w < kRetentionWeeks; ++w)
    s.weeks[w].start = days[kYearDays - 7 * (kRetentionWeeks - w)].name;
  s.months.resize(kRetentionMonths);
  s.months.back().start = today.name.substr(0, 7);
  for (int m = kRetentionMonths - 2; m >= 0; --m) s.months[m].start = MonthBefore(s.months[m + 1].start);

  // Each deck's grades in the order of their moments (a log is written in that order, so it
  // is sorted only when a merge or a clock put lines out of it), the same line twice once, a
  // grade taken back left out; the review day found again only when it changes.
  std::map<std::string, DayFigures> reviewDays;
  for (const DeckHistory& d : decks) {
    s.unreadableLines += static_cast<int>(d.log.unreadable.size());
    std::vector<const LoggedReview*> grades;
    grades.reserve(d.log.reviews.size());
    std::vector<std::tuple<history::MomentMs, int, std::uint32_t>> undone;
    for (const LoggedReview& r : d.log.reviews) {
      if (r.kind == history::LogKind::kGraded) {
        grades.push_back(&r);
      } else {
        // An undo names its grade by moment, question and digest; the grade is looked up by the
        // same three below, hence the sort before the binary search.
        undone.emplace_back(r.undoes, r.question, r.digest);
      }
    }
    const auto byMoment = [](const LoggedReview* a, const LoggedReview* b) {
      return a->moment < b->moment;
    };
    if (!std::is_sorted(grades.begin(), grades.end(), byMoment))
      std::stable_sort(grades.begin(), grades.end(), byMoment);
    std::sort(undone.begin(), undone.end());
    ReviewDay day;
    DayFigures* figures = nullptr;
    int index = -1;  // in s.year, or -1
    for (std::size_t g = 0; g < grades.size(); ++g) {
      const LoggedReview& r = *grades[g];
      bool repeated = false;
      // The grades are sorted, so a copy can only be among the neighbours with the same moment.
      // Whole entries are compared, so different grades in the same millisecond all count.
      for (std::size_t k = g; k-- > 0 && grades[k]->moment == r.moment;) {
        repeated = repeated || *grades[k] == r;
      }
      if (repeated) continue;
      if (!undone.empty() &&
          std::binary_search(undone.begin(), undone.end(), std::tuple(r.moment, r.question, r.digest)))
        continue;
      ++s.reviews;
      // Whole seconds rounded down, also before 1970: -1 ms gives 0 - 1 = -1, and -1000 ms gives
      // -1.
      const UnixTime t = r.moment / 1000 - (r.moment % 1000 < 0);
      if (figures == nullptr || t < day.start || t >= day.end) {
        day = review::ReviewDayOf(t);
        // References into a std::map stay valid when other days are added, so the pointer can be
        // kept from one grade to the next.
        figures = &reviewDays[day.name];
        figures->date = day.name;
        const auto found = yearIndex.find(day.name);
        // A day outside the last year gets -1: it still counts in reviewDays and the totals, but
        // not in s.year or the weeks.
        index = found == yearIndex.end() ? -1 : found->second;
      }
      const auto kind = static_cast<std::size_t>(KindOf(r));
      figures->byKind[kind] += 1;
      figures->milliseconds += r.durationMs;
      if (index >= 0) {
        s.year[index].byKind[kind] += 1;
        s.year[index].milliseconds += r.durationMs;
      }
      // Learning and relearning grades count as reviews above but not towards retention.
      if (r.before.state != CardState::kReview) continue;
      const bool passed = r.grade != static_cast<int>(review::Grade::kAgain);
      const bool mature = IsMature(r.before);
      for (Retention* into : {&s.retention, mature ? &s.matureRetention : &s.youngRetention}) {
        into->total += 1;
        into->passed += passed;
      }
      // kYearDays - 1 - index is the day's age: ages 0 to 6 fall in the last week, 7 to 13 in the
      // one before. Without the bound an older day would give a negative week index.
      if (index >= 0 && kYearDays - 1 - index < 7 * kRetentionWeeks) {
        PeriodRetention& week = s.weeks[kRetentionWeeks - 1 - (kYearDays - 1 - index) / 7];
        Retention& into = mature ? week.mature : week.young;
        into.total += 1;
        into.passed += passed;
      }
      for (PeriodRetention& m : s.months) {
        // Compares the year and month, the first seven characters of the day's name, so at most
        // one month takes the grade.
        if (m.start.compare(0, 7, day.name, 0, 7) != 0) continue;
        Retention& into = mature ? m.mature : m.young;
        into.total += 1;
        into.passed += passed;
      }
    }
  }
  s.reviewDays.reserve(reviewDays.size());
  // The map is ordered by name, which for these dates is the order of time.
  for (auto& [name, figures] : reviewDays) s.reviewDays.push_back(std::move(figures));

  // The coming review days, for the forecast.
  std::vector<ReviewDay> coming(kForecastDays);
  coming[0] = today;
  for (int i = 1; i < kForecastDays; ++i) coming[i] = review::ReviewDayOf(coming[i - 1].end);
  std::vector<int> due(kForecastDays, 0);
  for (const DeckHistory& d : decks) {
    for (const review::ReviewQuestion& q : d.deck.questions) {
      if (q.missing) continue;
      ++s.questions;
      const MemoryState& m = q.memory;
      s.states[static_cast<std::size_t>(m.state)] += 1;
      // New questions count in their state only; they have no part in the histograms or the
      // forecast.
      if (m.state == CardState::kNew) continue;
      if (m.state == CardState::kReview) (IsMature(m) ? s.mature : s.young) += 1;
      Count(s.stability, m.stability);
      Count(s.difficulty, m.difficulty);
      // Disabled questions are in the states and histograms above but not in the forecast.
      if (q.disabled) continue;
      for (int i = 0; i < kForecastDays; ++i) {
        // The first day that ends after the due time takes the question, and the break counts it
        // once. There is no lower bound, so a question overdue for three days falls on today; one
        // due after the last day is not counted.
        if (m.due < coming[i].end) {
          due[i] += 1;
          break;
        }
      }
    }
  }
  for (int i = 0; i < kForecastDays; ++i) s.dueForecast.emplace_back(coming[i].name, due[i]);
  return s;
}

}  // namespace recallix::stats
