// The entries: missing, too long, not UTF-8, unpaired, above MaximumQuestion or absent below
// it; and the priority list that goes with them.
#include "check/checker.h"
#include "platform/files/drilltext.h"
#include "questionfile/openfile.h"
#include "questionfile/validation.h"

namespace recallix::check {

namespace {

using win::ProfileLine;

// Where the first byte stands that is not part of a valid UTF-8 sequence, or npos. With
// `cutAtEnd` a sequence cut off by the end is fine: the drill drops it rather than show it.
std::size_t FirstNonUtf8(std::string_view text, bool cutAtEnd) {
  // The loop has no step of its own: i moves on by the length of the sequence just accepted, so it
  // stands on the first byte of a character at each turn.
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = win::Utf8SequenceLength(text.substr(i));
    // A length of 0 means that no complete, valid sequence starts at i. With cutAtEnd, a sequence
    // that is merely cut short passes; otherwise i is the offset to report, counted from 0.
    if (length == 0) {
      return cutAtEnd && win::IsCutUtf8Sequence(text.substr(i)) ? std::string_view::npos : i;
    }
    i += length;
  }
  return std::string_view::npos;
}

// An entry that is not in the file and one whose value begins with "!" count alike here, so the
// pairing checks need one test for both.
bool Usable(const ProfileLine* entry) { return entry != nullptr && !IsMissingEntry(entry->value); }

// Questions below MaximumQuestion that the file lacks, in runs, at the line of the maximum.
void ReportAbsentQuestions(CheckedFile& file, int maximum) {
  // When the maximum has no line of its own, the finding goes to the section's header line, so
  // file.section must not be null here.
  const ProfileLine* line = file.KeyLine(kMaximumQuestionKey);
  const std::uint32_t at = line != nullptr ? line->number : file.section->number;
  const std::string of = " (MaximumQuestion is " + std::to_string(maximum) + ")";
  // Questions have the odd numbers and answers the even ones, hence the step of 2. The caller
  // passes only a maximum it has found valid, which keeps the index within file.entries.
  for (int n = 1; n <= maximum; n += 2) {
    if (file.entries[n] != nullptr) continue;
    // Extends the run while the next question is absent too. With maximum 9 and only 3, 5 and 7
    // absent, last goes from 3 to 7 and one finding covers all three.
    int last = n;
    while (last + 2 <= maximum && file.entries[last + 2] == nullptr) last += 2;
    if (last == n) {
      file.Add(Severity::kWarning, at, "question " + std::to_string(n) + " is absent" + of);
    } else {
      file.Add(
          Severity::kWarning, at,
          "questions " + std::to_string(n) + " to " + std::to_string(last) + " are absent" + of);
    }
    // Continues behind the run: after 3 to 7, n becomes 7 and the loop's step takes it to 9.
    // Without this, 5 and 7 would be reported again.
    n = last;
  }
}

void CheckPriorityList(CheckedFile& file, int maximum) {
  const ProfileLine* line = file.KeyLine(kPriorityListKey);
  if (line == nullptr) return;
  // Both checks look only at the part of the value within kEntryBytes, so the length reported
  // below never exceeds that limit.
  const std::string_view value = std::string_view(line->value).substr(0, kEntryBytes);
  const std::size_t odd = value.find_first_not_of("0123");
  if (odd != std::string_view::npos) {
    file.Add(Severity::kWarning, line->number,
             "PriorityList holds a character other than 0 to 3 (at position " +
                 std::to_string(odd) + ")");
  }
  // Maximum 5 needs 6 characters, positions 0 to 5. The caller passes 0 when MaximumQuestion is
  // not valid, which leaves out this check but not the one for odd characters.
  if (maximum > 0 && value.size() < static_cast<std::size_t>(maximum) + 1) {
    file.Add(Severity::kWarning, line->number,
             "PriorityList has " + std::to_string(value.size()) +
                 " characters, fewer than the questions need (" + std::to_string(maximum + 1) +
                 "): the questions after its end count as enabled");
  }
}

}  // namespace

void CheckEntries(CheckedFile& file) {
  // This comes from the shared open-file state, not from the listing in file, so the load that
  // fills that state has to run first.
  const int maximum = OpenFile().MaximumQuestion;
  const bool maximumValid = maximum >= 1 && maximum <= kLargestMaximumQuestion && maximum % 2 == 1;
  for (int n = 1; n <= kLargestEntry; ++n) {
    const ProfileLine* entry = file.entries[n];
    if (entry == nullptr) continue;
    const std::string name = "entry " + std::to_string(n);
    const std::string_view value = entry->value;
    // There is no continue here: a "!" entry still goes through the later checks. If entry 4 is
    // "!", it gets this warning, and a usable question 3 is reported as having no answer.
    if (IsMissingEntry(value)) {
      file.Add(Severity::kWarning, entry->number,
               name + " begins with \"!\": the drill treats it as missing");
    }
    if (value.size() > kEntryBytes) {
      file.Add(Severity::kWarning, entry->number,
               name + " has " + std::to_string(value.size()) +
                   " bytes: the drill reads only the first 1023");
    }
    const std::string_view shown = value.substr(0, kEntryBytes);
    // Only the part the drill reads is examined. When the value fills or exceeds that part, its
    // last character may be cut in two, which is no finding.
    if (const std::size_t at = FirstNonUtf8(shown, value.size() >= kEntryBytes);
        at != std::string_view::npos) {
      file.Add(Severity::kWarning, entry->number,
               name + " holds bytes that are not UTF-8 (from byte " + std::to_string(at + 1) +
                   "): they are shown as Windows-1252");
    }
    if (!maximumValid) continue;
    // The answer to the last question is maximum + 1: with maximum 5, entry 6 still belongs to the
    // file and entry 7 does not. Entries above it skip the pairing checks.
    if (n > maximum + 1) {
      file.Add(
          Severity::kWarning, entry->number,
          name + " lies above MaximumQuestion " + std::to_string(maximum) + ": it is never asked");
    } else if (n % 2 == 1 && Usable(entry) && !Usable(file.entries[n + 1])) {
      file.Add(Severity::kWarning, entry->number,
               "question " + std::to_string(n) + " has no answer (entry " + std::to_string(n + 1) +
                   " is missing)");
    } else if (n % 2 == 0 && Usable(entry) && !Usable(file.entries[n - 1])) {
      file.Add(Severity::kWarning, entry->number,
               "answer " + std::to_string(n) + " has no question (entry " + std::to_string(n - 1) +
                   " is missing)");
    }
  }
  if (maximumValid) ReportAbsentQuestions(file, maximum);
  // A file without settings gets a new PriorityList at its first open.
  if (!file.FirstTime()) CheckPriorityList(file, maximumValid ? maximum : 0);
}

}  // namespace recallix::check
