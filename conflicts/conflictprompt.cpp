/*
 * Finds the conflict copies beside a deck and its review log, asks whether to merge them, and
 * reports what could not be merged. OfferMerge runs the whole exchange: the stored setting decides
 * whether the question is put, each deck copy is then merged in turn, and the results gather into
 * one closing message. NoteText words the single notes of a merge. Nothing is merged before a Yes
 * or a stored "always".
 */
#include "conflicts/conflictprompt.h"

#include <string>
#include <vector>

#include "collection/settings.h"
#include "history/reviewlog.h"
#include "platform/windows/language.h"
#include "platform/windows/user.h"
#include "sync/conflictname.h"
#include "sync/merge.h"
#include "util/messagetext.h"

namespace recallix::conflicts {

namespace {

using sync::MergeNote;

std::string Tr(const char* text) { return win::DisplayText(text); }

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A copyLine above 0 says where the copy has its differing text; otherwise the copy lacks the
// question or answer, and the sentence names no line.
std::string NoteText(const MergeNote& note) {
  switch (note.kind) {
    case MergeNote::Kind::kQuestionDiffers:
      return note.copyLine > 0
                 ? Formatted(Tr(N_("Question %d differs in the copy (its line %d): this file's "
                                   "text is kept")).c_str(),
                             note.question, note.copyLine)
                 : Formatted(Tr(N_("Question %d is not in the copy: this file's text is kept")).c_str(),
                             note.question);
    case MergeNote::Kind::kAnswerDiffers:
      return note.copyLine > 0
                 ? Formatted(Tr(N_("The answer to question %d differs in the copy (its line %d): "
                                   "this file's text is kept")).c_str(),
                             note.question, note.copyLine)
                 : Formatted(Tr(N_("The answer to question %d is not in the copy: this file's "
                                   "text is kept")).c_str(),
                             note.question);
    case MergeNote::Kind::kStateOfOtherText:
      return Formatted(Tr(N_("Question %d was reviewed later in the copy, but its text there is "
                             "another: this file's schedule of it is kept")).c_str(),
                       note.question);
    case MergeNote::Kind::kSettingsDiffer:
      return Tr(N_("The copy's drill settings differ: this file's are kept"));
    case MergeNote::Kind::kStatusNotMerged:
      return Tr(N_("The copy's disabled questions and priority list would make the drill refuse "
                   "this file: they are not merged"));
  }
  // Reached only for a kind the switch does not name; a new kind needs its own case, or its note
  // shows as an empty line.
  return {};
}

// Only the exact word "always" skips the question. An absent key and other values, such as
// "Always", lead to asking.
bool MergesAlways() {
  return collection::ReadSetting(kSyncSection, kMergeKey, "ask") == "always";
}

}  // namespace

bool OfferMerge(win::HWND owner, const char* deckPath) {
  const std::string deck = deckPath;
  const std::vector<std::string> copies = sync::FindConflictCopies(deck);
  const std::vector<std::string> logCopies = sync::FindConflictCopies(history::LogPathOf(deck));
  if (copies.empty() && logCopies.empty()) return true;
  const std::string caption = Tr(N_("Conflict Copies"));
  if (!MergesAlways()) {
    // Both sorts of copy are counted and listed together: two deck copies and one log copy give 3
    // and three names.
    const std::size_t count = copies.size() + logCopies.size();
    std::string text = Formatted(
        win::DisplayPlural(NP_("A sync tool left %zu conflict copy beside %s: what was done on "
                               "the other machine is in it, not in the file. Merge it into the "
                               "file now?",
                               "A sync tool left %zu conflict copies beside %s: what was done on "
                               "the other machines is in them, not in the file. Merge them into "
                               "the file now?"),
                           count)
            .c_str(),
        count, BaseName(deck).c_str());
    for (const auto* list : {&copies, &logCopies})
      for (const std::string& copy : *list) text += "\n" + BaseName(copy);
    if (win::MessageBox(owner, text.c_str(), caption.c_str(),
                        win::MB_YESNO | win::MB_ICONEXCLAMATION) != win::IDYES)
      return false;
    // Asked once, after her first Yes; either answer is kept and the question not put again.
    if (collection::ReadSetting(kSyncSection, kMergeKey, "").empty()) {
      const bool always =
          win::MessageBox(owner,
                          Tr(N_("Merge conflict copies from now on without asking? (Your answer "
                                "is kept; the settings file recallix.conf holds it.)")).c_str(),
                          caption.c_str(), win::MB_YESNO) == win::IDYES;
      // Storing "ask" matters although it is the default: the key is no longer empty, so this
      // second question stays away while the merge question itself goes on being put. If the write
      // fails, the next Yes brings it up again.
      collection::WriteSetting(kSyncSection, kMergeKey, always ? "always" : "ask");
    }
  }
  // Each block added to said begins with two line breaks, which keep the blocks apart; the first
  // pair is cut off before showing.
  std::string said;
  bool allMerged = true;
  for (const std::string& copy : copies) {
    const sync::MergeResult result = sync::MergeConflictCopy(deck, copy);
    if (!result.ok) {
      allMerged = false;
      said += "\n\n" + Formatted(Tr(N_("%s could not be merged (%s cannot be read or written): "
                                       "the file and the copy are left as they are")).c_str(),
                                 BaseName(copy).c_str(),
                                 BaseName(result.failedFile.empty() ? deck : result.failedFile).c_str());
      // One failed copy does not stop the others; it only turns the final result to false.
      continue;
    }
    std::string notes;
    for (const MergeNote& note : result.notes) notes += "\n" + NoteText(note);
    if (result.copy == sync::CopyAfterMerge::kRenamed)
      notes += "\n" + Formatted(Tr(N_("The copy is kept as %s, so you can compare its text")).c_str(),
                                BaseName(result.renamedTo).c_str());
    // A merge with no notes and no renamed copy adds nothing, so a run in which all goes through
    // this way ends without a message.
    if (!notes.empty())
      said += "\n\n" + Formatted(Tr(N_("Merged %s; not merged:")).c_str(), BaseName(copy).c_str()) + notes;
  }
  // Reached with no deck copies only when log copies were found, since the function has already
  // returned when both lists are empty.
  if (copies.empty()) {
    std::string failed;
    if (!sync::MergeLogCopies(deck, nullptr, &failed)) {
      allMerged = false;
      said += "\n\n" + Formatted(Tr(N_("%s could not be merged (%s cannot be read or written): "
                                       "the file and the copy are left as they are")).c_str(),
                                 BaseName(failed).c_str(), BaseName(history::LogPathOf(deck)).c_str());
    }
  }
  // substr(2) drops the leading pair of line breaks; it needs the text to be non-empty, which the
  // test ensures. The icon is a warning as soon as one merge has failed, even if others went
  // through.
  if (!said.empty())
    win::MessageBox(owner, said.substr(2).c_str(), caption.c_str(),
                    allMerged ? win::MB_ICONINFORMATION : win::MB_ICONEXCLAMATION);
  return allMerged;
}

}  // namespace recallix::conflicts
