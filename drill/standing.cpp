/*
 * Counts a deck's questions from its status string and turns a Standing into the three texts of
 * the main window. CountDeck takes the status as it stands once saved and hands it to CountStatus,
 * which works on its arguments alone. TextOf reads the Standing it is given, settles the stage
 * without a file and the collection first, and then builds the body from top to bottom: deck
 * counts, review schedule, progress of the drill or review. The helpers return one line each
 * without a line break, and TextOf puts the '\n' between them.
 */
#include "drill/standing.h"

#include <algorithm>
#include <ctime>

#include "platform/windows/language.h"
#include "questionfile/format.h"
#include "questionfile/openfile.h"
#include "util/messagetext.h"

namespace recallix {

namespace {

// The main window's text is the program's, composed with the file's name and counts: each
// line a whole format in the language the windows speak, with the plural form of its count.
std::string Tr(const char* text) { return win::DisplayText(text); }

// The plural form follows `asked` alone, the one count with a noun after it; the other two numbers
// read the same for one or many.
std::string DrillLine(bool drilling, const DrillCounts& d) {
  const std::string form =
      drilling ? win::DisplayPlural(NP_("This drill: %d question asked, %d put on the priority "
                                        "list, %d disabled",
                                        "This drill: %d questions asked, %d put on the priority "
                                        "list, %d disabled"),
                                    static_cast<unsigned long>(d.asked))
               : win::DisplayPlural(NP_("Last drill: %d question asked, %d put on the priority "
                                        "list, %d disabled",
                                        "Last drill: %d questions asked, %d put on the priority "
                                        "list, %d disabled"),
                                    static_cast<unsigned long>(d.asked));
  return Formatted(form.c_str(), d.asked, d.added, d.disabled);
}

// Built like DrillLine, with `reviewed` choosing the plural form.
std::string ReviewedLine(bool reviewing, const ReviewProgress& r) {
  const std::string form =
      reviewing ? win::DisplayPlural(NP_("This review: %d question reviewed, %d again, %d new",
                                         "This review: %d questions reviewed, %d again, %d new"),
                                     static_cast<unsigned long>(r.reviewed))
                : win::DisplayPlural(NP_("Last review: %d question reviewed, %d again, %d new",
                                         "Last review: %d questions reviewed, %d again, %d new"),
                                     static_cast<unsigned long>(r.reviewed));
  return Formatted(form.c_str(), r.reviewed, r.again, r.newSeen);
}

// "New: 85 questions never reviewed, the review takes 20 today".
std::string NewLine(const ReviewCounts& r) {
  // The plural text is a temporary that lives to the end of this statement, so its c_str() stays
  // valid while Formatted reads it.
  return Formatted(
      win::DisplayPlural(NP_("New: %d question never reviewed, the review takes %d today",
                             "New: %d questions never reviewed, the review takes %d today"),
                         static_cast<unsigned long>(r.neverReviewed))
          .c_str(),
      r.neverReviewed, r.newToday);
}

// "Review: 12 due today, next due 2026-03-04 09:30", in local time.
std::string ReviewLine(const ReviewCounts& r) {
  // Without a due time there is nothing to format, and reading *nextDue below would be undefined.
  if (!r.nextDue) return Tr(N_("Review: no question reviewed yet"));
  const std::time_t due = static_cast<std::time_t>(*r.nextDue);
  std::tm local{};
  localtime_r(&due, &local);
  // The pattern gives 16 characters and a terminator for a four-digit year, well within the
  // buffer.
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
  return Formatted(Tr(N_("Review: %s due today, next due %s")).c_str(),
                   std::to_string(r.dueToday).c_str(), when);
}

}  // namespace

DeckCounts CountStatus(int maximumQuestion, std::string_view status) {
  // Questions stand at odd numbers and their answers at the even ones after them, hence the step
  // of 2: a maximum of 7 counts 1, 3, 5 and 7, so four questions. A maximum below 1 leaves every
  // count 0.
  DeckCounts counts;
  // The same limit as HighestQuestion in the selection, so the counts cover just the numbers the
  // drill can draw.
  const int last = std::min<int>(maximumQuestion, kLastStatusPosition);
  for (int q = 1; q <= last; q += 2) {
    const auto at = static_cast<std::size_t>(q);
    const char s = at < status.size() ? status[at] : kStatusPlain;
    ++counts.questions;
    if (IsDisabledStatus(s)) {
      ++counts.disabled;
    } else {
      ++counts.enabled;
    }
    // Counted beside the two above, not instead of them: enabled and disabled add up to questions,
    // while onList overlaps both.
    if (s == kStatusOnList || s == kStatusDisabledOnList) ++counts.onList;
  }
  return counts;
}

DeckCounts CountDeck() {
  const FileStatus file = StatusOnceSaved();
  return CountStatus(file.maximumQuestion, file.status);
}

StandingText TextOf(const Standing& standing, const std::string& examples) {
  StandingText text;
  // A refused file is reported as a default Standing and lands here too, so its name is not shown.
  if (standing.stage == Standing::Stage::kNoFile) {
    text.name = Tr(N_("No question file is open."));
    text.body = Tr(N_("To begin, choose File | Open... and pick a question file (.rcq)."));
    if (!examples.empty()) {
      text.body +=
          '\n' + Formatted(Tr(N_("Ready-made ones to try are in %s")).c_str(), examples.c_str());
    }
    return text;
  }
  const std::string& path = standing.fileName;
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (standing.collection) {
    text.name = Formatted(Tr(N_("Collection: %s")).c_str(), name.c_str());
    text.folder = Formatted(Tr(N_("Folder: %s")).c_str(), path.c_str());
    text.body = Tr(N_("Enter reviews the decks of the selected row in one review; File | Review "
                      "All reviews every deck."));
    return text;
  }
  text.name = Formatted(Tr(N_("Question file: %s")).c_str(), name.c_str());
  if (slash != std::string::npos) {
    // For "/a.rcq" the slash is at 0 and the folder would come out empty; taking at least one
    // character keeps "/". "decks/a.rcq" gives "decks".
    text.folder = Formatted(Tr(N_("Folder: %s")).c_str(),
                            path.substr(0, std::max<std::size_t>(slash, 1)).c_str());
  }
  const DeckCounts& d = standing.deck;
  text.body = Formatted(
      win::DisplayPlural(NP_("%d question: %d enabled, %d on the priority list, %d disabled",
                             "%d questions: %d enabled, %d on the priority list, %d disabled"),
                         static_cast<unsigned long>(d.questions))
          .c_str(),
      d.questions, d.enabled, d.onList, d.disabled);
  // Added before the stage is looked at, so that a deck merely listed shows its schedule too.
  if (d.review) text.body += '\n' + ReviewLine(*d.review) + '\n' + NewLine(*d.review);
  if (standing.stage == Standing::Stage::kListed) return text;
  // kNoFile and kListed have returned by now, so whatever is not a review is a drill, running or
  // ended.
  const bool review =
      standing.stage == Standing::Stage::kReviewing || standing.stage == Standing::Stage::kReviewed;
  if (review) {
    text.body +=
        '\n' + ReviewedLine(standing.stage == Standing::Stage::kReviewing, standing.reviewed);
    if (standing.readOnly) text.body += '\n' + Tr(N_("Grades given in this review are not kept."));
  } else {
    text.body += '\n' + DrillLine(standing.stage == Standing::Stage::kDrilling, standing.drill);
    if (standing.readOnly) text.body += '\n' + Tr(N_("Changes made in this drill are not kept."));
  }
  return text;
}

}  // namespace recallix
