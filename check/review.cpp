// The review's section: its settings as the review reads them, and each question's state: a
// line the review cannot read (an error: the state in it is lost at the question's next
// grade), a state for a number that is no question, a last review in the future, a question
// changed since it was reviewed.
#include <charconv>
#include <map>
#include <string>

#include "check/checker.h"
#include "platform/files/profile_listing.h"
#include "review/schedule.h"

namespace recallix::check {

namespace {

using win::ProfileLine;
using win::ProfileLineKind;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Empty text gives false, so a caller that got true may read front() without another test. Signs
// and points are no digits: "12" passes, "+12" and "1.5" do not.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A whole number written as digits alone, with an optional minus; nullopt for anything else.
std::optional<long> WholeNumber(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  // A lone "-" is empty by now and is refused here. At most nine digits keep the value below
  // 1,000,000,000, which fits a 32-bit long, so from_chars cannot overflow.
  if (!AllDigits(text) || text.size() > 9) return std::nullopt;
  long n = 0;
  std::from_chars(text.data(), text.data() + text.size(), n);
  return negative ? -n : n;
}

// A number that is no question and a line that cannot be parsed each end the check; the tests of
// time and digest after them are independent, so one line can get both warnings. The caller passes
// only keys of one to four digits, so neither the conversion to q nor the later cast to int loses
// anything.
void CheckState(CheckedFile& file, const ProfileLine& line, int maximum, review::UnixTime now) {
  const std::string n = line.key;
  long q = 0;
  std::from_chars(n.data(), n.data() + n.size(), q);
  // The answer to question n stands at n + 1, so the last answer can be maximum + 1. With a
  // maximum of 9, a state for 10 gets the message about answers, while 11 and 12 get the one about
  // MaximumQuestion.
  if (q < 1 || q > maximum || q % 2 == 0) {
    file.Add(Severity::kWarning, line.number,
             q % 2 == 0 && q >= 1 && q <= maximum + 1
                 ? Formatted(_("a review state for %s, which is no question of the file (an even "
                               "number is an answer): the review never reads it"),
                             n.c_str())
                 : Formatted(_("a review state for %s, which is no question of the file "
                               "(MaximumQuestion is %d): the review never reads it"),
                             n.c_str(), maximum));
    return;
  }
  const std::string problem = review::StateLineProblem(line.value);
  if (!problem.empty()) {
    file.Add(Severity::kError, line.number,
             Formatted(_("the review state of question %s %s: the review takes the question for "
                         "new and replaces the line"),
                       n.c_str(), problem.c_str()));
    return;
  }
  // Dereferenced without a test because StateLineProblem found nothing wrong with the same value;
  // this line must stay behind that check.
  const review::StoredState state = *review::ParseStateLine(line.value);
  if (state.memory.lastReview > now) {
    file.Add(Severity::kWarning, line.number,
             Formatted(_("the review state of question %s has its last review in the future (%s)"),
                       n.c_str(), review::FormatTime(state.memory.lastReview).c_str()));
  } else if (state.memory.lastReview <= 0) {
    // What a time before 1970 is written as: one that was lost on the way (an import).
    file.Add(Severity::kWarning, line.number,
             Formatted(_("the review state of question %s has its last review at the start of "
                         "the clock (%s), a time that was lost: the review counts the days since "
                         "it from there"),
                       n.c_str(), review::FormatTime(state.memory.lastReview).c_str()));
  }
  const int number = static_cast<int>(q);
  // The digest covers the answer's text as well as the question's, so an edit to the answer alone
  // also brings the warning.
  if (review::QuestionDigest(EntryText(file, number), EntryText(file, number + 1)) !=
      state.digest) {
    file.Add(Severity::kWarning, line.number,
             Formatted(_("question %s has changed since its last review (its digest differs): the "
                         "review takes it for new"),
                       n.c_str()));
  }
}

// The file's own text of a number: the shortest that reads back as it.
std::string NumberText(double x) {
  // The shortest form of a double takes at most 24 characters, so the buffer suffices. to_chars
  // writes no terminating zero, hence the string is built from a start and an end pointer.
  char buffer[32];
  return {buffer, std::to_chars(buffer, buffer + sizeof buffer, x).ptr};
}

void CheckParameters(CheckedFile& file, const ProfileLine& line) {
  const auto weights = review::ReadParameters(line.value);
  if (!weights) {
    file.Add(Severity::kWarning, line.number,
             Formatted(_("Parameters %s are not 21 numbers separated by commas: the review uses "
                         "the default parameters"),
                       Quoted(line.value).c_str()));
    return;
  }
  // Only the first bad weight is reported: if w3 and w7 are both out of range, the one warning
  // names w3. The return on kWeightCount also keeps i a valid index for the lines below.
  const std::size_t i = review::FirstWeightOutOfRange(*weights);
  if (i == review::kWeightCount) return;
  const review::WeightRange range = review::kWeightRanges[i];
  file.Add(Severity::kWarning, line.number,
           Formatted(_("Parameters: weight w%d is %s, outside its range from %s to %s: the review "
                       "uses the default parameters"),
                     static_cast<int>(i), NumberText((*weights)[i]).c_str(),
                     NumberText(range.low).c_str(), NumberText(range.high).c_str()));
}

}  // namespace

// Entries are indexed by their number, and 0 is refused. A number out of range and an absent entry
// both read as "!", so CheckState can ask for number + 1 without knowing whether the answer
// exists. The cut at kEntryBytes means that a change further on does not alter the digest.
std::string EntryText(const CheckedFile& file, int n) {
  if (n < 1 || n >= static_cast<int>(file.entries.size()) || file.entries[n] == nullptr) {
    return "!";
  }
  return file.entries[n]->value.substr(0, kEntryBytes);
}

void CheckReview(CheckedFile& file) {
  if (file.reviewSection == nullptr) return;
  const ProfileLine* maximumLine = file.KeyLine(kMaximumQuestionKey);
  // Without a MaximumQuestion line the maximum is 0, and each review state is then reported as no
  // question of the file.
  const int maximum = maximumLine != nullptr ? win::ProfileLineInt(*maximumLine) : 0;
  const review::UnixTime now = review::Now();
  std::map<std::string, std::uint32_t> firstOfKey;
  for (const ProfileLine& line : file.listing.lines) {
    if (line.sectionLine != file.reviewSection->number) continue;
    if (line.kind == ProfileLineKind::kIgnored) {
      file.Add(Severity::kWarning, line.number, _("line without \"=\" is never read"));
      continue;
    }
    if (line.kind != ProfileLineKind::kEntry) continue;
    const auto [first, isFirst] = firstOfKey.emplace(Folded(line.key), line.number);
    if (!line.read || !isFirst) {
      file.Add(Severity::kWarning, line.number,
               Formatted(_("key %s is written twice (first at line %u): this line is never read"),
                         Quoted(line.key).c_str(), first->second));
      continue;
    }
    const std::string key = Folded(line.key);
    // As the review writes them: the number without leading zeros.
    if (AllDigits(line.key) && line.key.front() != '0' && line.key.size() <= 4) {
      // Keys such as "007" or "12345" do not come here; they match no setting either and end in
      // the last branch as keys never read.
      CheckState(file, line, maximum, now);
    } else if (key == Folded(review::kDesiredRetentionKey)) {
      const auto percent = WholeNumber(line.value);
      // Both limits are accepted. "85%" and "0.9" are not digits alone, so they give nullopt and
      // are reported like a number out of range.
      if (!percent || *percent < review::kLowestRetentionPercent ||
          *percent > review::kHighestRetentionPercent) {
        file.Add(Severity::kWarning, line.number,
                 Formatted(_("DesiredRetention %s is not a whole percentage from 70 to 99: the "
                             "review aims at 90"),
                           Quoted(line.value).c_str()));
      }
    } else if (key == Folded(review::kNewPerDayKey)) {
      const auto count = WholeNumber(line.value);
      // 0 is accepted. WholeNumber lets a minus through, so "-3" arrives as a number and needs the
      // second test.
      if (!count || *count < 0) {
        file.Add(Severity::kWarning, line.number,
                 Formatted(_("NewPerDay %s is not a number of questions: the review allows 20 new "
                             "a day"),
                           Quoted(line.value).c_str()));
      }
    } else if (key == Folded(review::kNewSeenKey)) {
      if (!review::ParseNewSeen(line.value)) {
        file.Add(Severity::kWarning, line.number,
                 Formatted(_("NewSeen %s is not a day and a count (\"2026-03-02 5\"): the review "
                             "counts the day's new questions from 0"),
                           Quoted(line.value).c_str()));
      }
    } else if (key == Folded(review::kParametersKey)) {
      CheckParameters(file, line);
    } else if (key == Folded(review::kModelKey)) {
      if (!review::ParseModelName(line.value)) {
        file.Add(Severity::kWarning, line.number,
                 Formatted(_("Model %s is neither FSRS-6 nor FSRS-7: new questions are "
                             "scheduled by FSRS-7"),
                           Quoted(line.value).c_str()));
      }
    } else {
      file.Add(Severity::kWarning, line.number,
               Formatted(_("key %s is never read: the review reads DesiredRetention, NewPerDay, "
                           "NewSeen, Parameters, Model and question numbers"),
                         Quoted(line.key).c_str()));
    }
  }
}

}  // namespace recallix::check
