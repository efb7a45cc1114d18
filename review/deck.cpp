/*
 * Turns a question file into a list of questions with memory states, picks what to ask from it and
 * writes the session's changes back. LoadDeck parses the file once, and the choice and the counts
 * then work on that Deck alone. Changes gather in it as flags and in newSeenUnsaved until SaveDeck
 * lays them on the file's current content and, after a successful write, clears them.
 * DeckStatusNow and SaveDeck share LayDisablesOn, so the status reported and the status written
 * follow the same rule. ReviewScheduler computes outcomes from a memory state and changes no deck.
 */
#include "review/deck.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/profile.h"
#include "platform/files/profile_format.h"
#include "questionfile/format.h"

namespace recallix::review {

namespace {

// In seconds, as UnixTime counts: 1200.
constexpr UnixTime kLearnAhead = 20 * 60;
// What the drill's reads of an entry keep: a buffer of 1024 bytes, its NUL included.
constexpr std::size_t kEntryLength = 1023;

// The file as one read found it, looked up as the drill's reads look it up.
class FileRead {
 public:
  // content_ may be null; every lookup then behaves as if the section or key were absent.
  explicit FileRead(const char* fileName) : content_(win::ReadProfileContent(fileName)) {}
  std::string Entry(const char* section, std::string_view key, const char* absent) const {
    std::string value = Find(section, key).value_or(absent);
    if (value.size() > kEntryLength) value.resize(kEntryLength);
    return value;
  }
  bool HasSection(const char* section) const { return content_ && content_->HasSection(section); }
  int Int(const char* section, const char* key, int absent) const {
    const std::optional<std::string> value = Find(section, key);
    return value ? win::profile_detail::ProfileTextToInt(*value) : absent;
  }

 private:
  std::optional<std::string> Find(const char* section, std::string_view key) const {
    return content_ ? content_->Value(section, key) : std::nullopt;
  }
  std::shared_ptr<const win::ProfileContent> content_;
};

// The disables given since the last write, laid on the status string `status`.
void LayDisablesOn(const Deck& deck, std::string& status) {
  // The status of question n is the character at index n, so a string too short is first padded
  // with plain statuses: disabling question 5 in a string of 3 characters makes it 6 long. A
  // question on the priority list gets the combined status, which keeps its place on the list.
  for (const ReviewQuestion& q : deck.questions) {
    if (!q.disableChanged) continue;
    const auto at = static_cast<std::size_t>(q.number);
    if (status.size() <= at) status.resize(at + 1, kStatusPlain);
    if (status[at] == kStatusOnList) {
      status[at] = kStatusDisabledOnList;
    } else if (status[at] != kStatusDisabled && status[at] != kStatusDisabledOnList) {
      status[at] = kStatusDisabled;
    }
  }
}

bool IsReviewed(const ReviewQuestion& q) { return q.memory.state != CardState::kNew; }

bool CanBeAsked(const ReviewQuestion& q) { return !q.missing && !q.disabled && !q.skipped; }

}  // namespace

// Questions have odd numbers and each answer the even number after it, so the maximum is itself a
// question.
bool UsableMaximumQuestion(int maximumQuestion) {
  return maximumQuestion >= 1 && maximumQuestion % 2 == 1 && maximumQuestion <= 997;
}

Deck LoadDeck(const char* fileName) {
  // One read for the whole deck: every question, state and status of the same version of the
  // file, and a large file parsed once rather than at each of its 1,500 keys.
  const FileRead file(fileName);
  Deck deck;
  deck.fileName = fileName;
  deck.place = win::GetProfilePlace(fileName);
  deck.maximumQuestion = file.Int(kSection, kMaximumQuestionKey, 0);
  const int retention = file.Int(kReviewSection, kDesiredRetentionKey, kDefaultRetentionPercent);
  if (retention >= kLowestRetentionPercent && retention <= kHighestRetentionPercent) {
    deck.retentionPercent = retention;
  }
  const int perDay = file.Int(kReviewSection, kNewPerDayKey, kDefaultNewPerDay);
  if (perDay >= 0) deck.newPerDay = perDay;
  deck.newSeen = ParseNewSeen(file.Entry(kReviewSection, kNewSeenKey, ""));
  deck.parameters = ParseParameters(file.Entry(kReviewSection, kParametersKey, ""));
  if (ParseModelName(file.Entry(kReviewSection, kModelKey, "")) == Model::kFsrs6) {
    deck.newModel = Model::kFsrs6;
  }
  // An absent or unusable maximum gives a deck with its settings but no questions, so nothing is
  // asked from it.
  if (!UsableMaximumQuestion(deck.maximumQuestion)) return deck;

  deck.status = file.Entry(kSection, kPriorityListKey, kPriorityListDefault);
  const std::string& status = deck.status;
  // One slot for each odd number: a maximum of 997 gives 499.
  deck.questions.reserve(static_cast<std::size_t>(deck.maximumQuestion + 1) / 2);
  for (int q = 1; q <= deck.maximumQuestion; q += 2) {
    ReviewQuestion question;
    question.number = q;
    const std::string text =
        file.Entry(kSection, EntryKey(static_cast<std::int16_t>(q)).c_str(), "!");
    const std::string answer =
        file.Entry(kSection, EntryKey(static_cast<std::int16_t>(q + 1)).c_str(), "!");
    question.missing = IsMissingEntry(text);
    question.answerMissing = IsMissingEntry(answer);
    const char s = static_cast<std::size_t>(q) < status.size() ? status[static_cast<std::size_t>(q)]
                                                               : kStatusPlain;
    question.disabled = s == kStatusDisabled || s == kStatusDisabledOnList;
    question.digest = QuestionDigest(text, answer);
    const std::string line = file.Entry(kReviewSection, std::to_string(q), "");
    if (!line.empty()) {
      // The digest covers question and answer, so after an edit to either the stored state no
      // longer matches and the question starts again as new.
      if (const auto stored = ParseStateLine(line); stored && stored->digest == question.digest) {
        question.memory = stored->memory;
      }
    }
    deck.questions.push_back(question);
  }
  return deck;
}

// newSeenUnsaved can be negative after a first grade is taken back. With 20 a day, 8 in the file
// for this day and 3 unsaved, 9 are left; a count stored for another day is ignored. The result
// stops at 0 when the limit was lowered below what was already seen.
int NewLeftToday(const Deck& deck, const ReviewDay& day) {
  int seen = deck.newSeenUnsaved;
  if (deck.newSeen && deck.newSeen->day == day.name) seen += deck.newSeen->count;
  return std::max(0, deck.newPerDay - seen);
}

std::optional<std::size_t> NextQuestion(const Deck& deck, UnixTime now, const ReviewDay& day,
                                        bool reviewAhead) {
  const bool newAllowed = NewLeftToday(deck, day) > 0;
  // The best candidate of each class, all found in one pass; the order of the returns below sets
  // the priority.
  std::optional<std::size_t> learning, due, fresh, ahead, soonest, later;
  // The comparison is strict, so of two questions due at the same time the lower number wins.
  const auto earlier = [&deck](std::optional<std::size_t> best, std::size_t i) {
    return !best || deck.questions[i].memory.due < deck.questions[*best].memory.due;
  };
  for (std::size_t i = 0; i < deck.questions.size(); ++i) {
    const ReviewQuestion& q = deck.questions[i];
    if (!CanBeAsked(q)) continue;
    const CardState state = q.memory.state;
    if (state == CardState::kNew) {
      if (newAllowed && !fresh) fresh = i;
      // Unlike fresh, this ignores the day's limit; it is used only in review ahead.
      if (!q.reviewedAhead && !later) later = i;
    } else if (state == CardState::kReview) {
      // A review counts as due for the whole review day, whatever the hour, while a learning step
      // waits for its exact time.
      if (q.memory.due < day.end && earlier(due, i)) due = i;
      if (!q.reviewedAhead && earlier(soonest, i)) soonest = i;
    } else if (q.memory.due <= now) {
      if (earlier(learning, i)) learning = i;
    } else if (q.memory.due <= now + kLearnAhead) {
      // Shown early also across the end of the review day: a step is minutes, not days.
      if (earlier(ahead, i)) ahead = i;
    }
  }
  if (learning) return learning;
  if (due) return due;
  if (fresh) return fresh;
  // A learning step shown early is returned in both modes. Without one, an ordinary review ends
  // here with nullopt, and only review ahead goes on.
  if (ahead || !reviewAhead) return ahead;
  if (soonest) return soonest;
  return later;
}

SessionCounts CountsOf(const Deck& deck, UnixTime now, const ReviewDay& day, bool ahead) {
  SessionCounts counts;
  int fresh = 0;
  for (const ReviewQuestion& q : deck.questions) {
    if (!CanBeAsked(q)) continue;
    switch (q.memory.state) {
      case CardState::kNew:
        ++fresh;
        break;
      case CardState::kReview:
        if (q.memory.due < day.end || (ahead && !q.reviewedAhead)) ++counts.due;
        break;
      case CardState::kLearning:
      case CardState::kRelearning:
        // The second test matters near the end of the day: a step due 10 minutes from now but
        // after day.end would still be asked, so it must be counted.
        if (q.memory.due < day.end || q.memory.due <= now + kLearnAhead) ++counts.learning;
        break;
    }
  }
  // Review ahead asks new questions past the limit, so it counts them all.
  counts.fresh = ahead ? fresh : std::min(fresh, NewLeftToday(deck, day));
  return counts;
}

Outlook OutlookOf(const Deck& deck, UnixTime now) {
  const ReviewDay day = ReviewDayOf(now);
  Outlook outlook;
  int fresh = 0;
  for (const ReviewQuestion& q : deck.questions) {
    // skipped is not tested, as it holds only for the running review and says nothing about the
    // file.
    if (q.missing || q.disabled) continue;
    if (!IsReviewed(q)) {
      ++fresh;
      continue;
    }
    if (q.memory.due < day.end) ++outlook.dueToday;
    if (!outlook.nextDue || q.memory.due < *outlook.nextDue) outlook.nextDue = q.memory.due;
  }
  outlook.newToday = std::min(fresh, NewLeftToday(deck, day));
  outlook.neverReviewed = fresh;
  return outlook;
}

Outlook ReviewOutlook(const char* fileName, UnixTime now) {
  return OutlookOf(LoadDeck(fileName), now);
}

DeckStatus DeckStatusNow(const Deck& deck) {
  DeckStatus now{deck.maximumQuestion, deck.status};
  const FileRead file(deck.fileName.c_str());
  if (file.HasSection(kSection)) {
    now.maximumQuestion = file.Int(kSection, kMaximumQuestionKey, 0);
    // An absent list reads as empty here, not as the default LoadDeck uses, because SaveDeck also
    // starts from an empty string.
    now.status = file.Entry(kSection, kPriorityListKey, "");
  }
  LayDisablesOn(deck, now.status);
  return now;
}

Scheduler DeckScheduler(const Deck& deck) {
  Parameters p;
  p.desiredRetention = deck.retentionPercent / 100.0;
  if (deck.parameters) p.w = *deck.parameters;
  return Scheduler(p);
}

namespace {

// The file's Parameters go to the FSRS-6 scheduler only; this one takes just the desired retention
// and keeps its own default weights.
fsrs7::Parameters SevenOf(const Deck& deck) {
  fsrs7::Parameters p;
  p.desiredRetention = deck.retentionPercent / 100.0;
  return p;
}

}  // namespace

ReviewScheduler::ReviewScheduler(const Deck& deck)
    : six_(DeckScheduler(deck)), seven_(SevenOf(deck)), newModel_(deck.newModel) {}

// A card already reviewed stays with the model that made its state, even if the deck's model for
// new questions has since changed.
Model ReviewScheduler::ModelOf(const MemoryState& card) const {
  return card.state == CardState::kNew ? newModel_ : card.model;
}

std::array<Outcome, 4> ReviewScheduler::Preview(const MemoryState& card, UnixTime now) const {
  if (ModelOf(card) == Model::kFsrs6) {
    std::array<Outcome, 4> out = six_.Preview(card, now);
    for (Outcome& o : out) o.state.model = Model::kFsrs6;
    return out;
  }
  // FSRS-7 counts in milliseconds, so times are multiplied on the way in and divided on the way
  // out.
  constexpr fsrs7::UnixMillis kMs = 1000;
  const fsrs7::MemoryState seven{card.state,   card.stability, card.fastStability,
                                 card.difficulty, card.reviews, card.lapses,
                                 card.step,    card.due * kMs,  card.lastReview * kMs};
  const auto outcomes = seven_.Preview(seven, now * kMs);
  std::array<Outcome, 4> out;
  for (std::size_t i = 0; i < 4; ++i) {
    const fsrs7::MemoryState& s = outcomes[i].state;
    // Whole seconds, as the file keeps times: the due time cut, never rounded up.
    const auto seconds = [](fsrs7::UnixMillis ms) {
      // Integer division cuts toward zero, which would round a negative time up; the second branch
      // rounds down instead: 1999 gives 1, and -1500 gives -(2499 / 1000) = -2.
      return ms >= 0 ? ms / kMs : -((-ms + kMs - 1) / kMs);
    };
    out[i].state = {s.state,   s.stability, s.difficulty,       s.reviews,     s.lapses,
                    s.step,    seconds(s.due), seconds(s.lastReview), Model::kFsrs7,
                    s.fastStability};
    out[i].scheduledDays = static_cast<int>(outcomes[i].scheduledDays);
    // A new card has no last review to count from, and a clock set back must not give negative
    // days.
    out[i].elapsedDays =
        card.state == CardState::kNew ? 0 : std::max(0, CalendarDaysBetween(card.lastReview, now));
  }
  return out;
}

Outcome ReviewScheduler::Next(const MemoryState& card, UnixTime now, Grade grade) const {
  // Grades count from 1, the outcomes from index 0.
  return Preview(card, now)[static_cast<std::size_t>(grade) - 1];
}

// States and disables are two separate writes, the states first. If the second fails, the states
// are already saved and unmarked, so another call writes only the disables.
bool SaveDeck(Deck& deck, const ReviewDay& day) {
  bool states = deck.newSeenUnsaved != 0;
  bool disables = false;
  for (const ReviewQuestion& q : deck.questions) {
    states = states || q.changed;
    disables = disables || q.disableChanged;
  }
  const char* file = deck.fileName.c_str();
  if (states) {
    std::optional<NewSeen> written;
    // The keys are built from the content passed in, not from the deck as loaded, so that counts
    // written meanwhile by another copy are added to.
    const win::ProfileEdit edit = [&deck, &day, &written](const win::ProfileContent& current) {
      std::vector<win::ProfileKeyValue> keys;
      for (const ReviewQuestion& q : deck.questions) {
        if (!q.changed) continue;
        if (q.memory.state == CardState::kNew) {
          // The third member removes the line: a question without a line loads as new.
          keys.push_back({std::to_string(q.number), "", true});
        } else {
          keys.push_back({std::to_string(q.number), FormatStateLine({q.memory, q.digest})});
        }
      }
      // Should the edit run again on newer content, only the count of the last run may remain.
      written.reset();
      if (deck.newSeenUnsaved != 0) {
        // Another copy's review of the same day counts too.
        NewSeen seen{day.name, deck.newSeenUnsaved};
        const auto now = current.Value(kReviewSection, kNewSeenKey);
        const auto there = now ? ParseNewSeen(*now) : std::nullopt;
        // With 5 in the file and -1 unsaved the line becomes 4; with 1 and -1 it becomes 0 and is
        // removed.
        if (there && there->day == day.name) seen.count += there->count;
        seen.count = std::max(0, seen.count);
        // A count taken back from a day the file no longer holds has nothing to lower.
        if (deck.newSeenUnsaved > 0 || (there && there->day == day.name)) {
          // Back to none seen: back to no line, as before the first.
          keys.push_back(
              {kNewSeenKey, seen.day + " " + std::to_string(seen.count), seen.count == 0});
          written = seen;
        }
      }
      return keys;
    };
    if (!win::EditPrivateProfileSection(kReviewSection, file, deck.place, edit,
                                        {.mayCreate = false, .requireSection = false}, nullptr)) {
      return false;
    }
    // Only after the write succeeded; clearing earlier would lose the grades on a failure.
    for (ReviewQuestion& q : deck.questions) q.changed = false;
    if (written) deck.newSeen = written;
    deck.newSeenUnsaved = 0;
  }
  if (disables) {
    const win::ProfileEdit edit = [&deck](const win::ProfileContent& current) {
      // Starts from the list now in the file rather than deck.status, so priority changes made
      // since the load survive.
      std::string status = current.Value(kSection, kPriorityListKey).value_or("");
      LayDisablesOn(deck, status);
      return std::vector<win::ProfileKeyValue>{{kPriorityListKey, status}};
    };
    if (!win::EditPrivateProfileSection(kSection, file, deck.place, edit,
                                        {.mayCreate = false, .requireSection = true}, nullptr)) {
      return false;
    }
    for (ReviewQuestion& q : deck.questions) q.disableChanged = false;
  }
  return true;
}

}  // namespace recallix::review
