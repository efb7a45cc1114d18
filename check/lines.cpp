// Lines the drill never reads.
#include <map>

#include "check/checker.h"
#include "questionfile/openfile.h"
#include "review/schedule.h"

namespace recallix::check {

namespace {

using win::ProfileLine;
using win::ProfileLineKind;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

void CheckLines(CheckedFile& file) {
  // Both maps hold the line of the first occurrence under the folded name, so spellings that fold
  // alike count as the same key or section.
  std::map<std::string, std::uint32_t> firstOfKey;
  std::map<std::string, std::uint32_t> firstOfSection;
  for (const ProfileLine& line : file.listing.lines) {
    switch (line.kind) {
      case ProfileLineKind::kSection: {
        const std::string name = Folded(line.section);
        // Recorded before the break below, so that a later section of the same name can point to
        // the first one. For a repeated name, emplace leaves the earlier number in place.
        firstOfSection.emplace(name, line.number);
        // The addresses are compared, not the names, to tell the header in use from a second one
        // of the same name. This needs both pointers to point into file.listing.lines.
        if (line.read && (&line == file.section || &line == file.reviewSection)) break;
        if (name == Folded(kSection) || name == Folded(review::kReviewSection)) {
          const std::string shown = name == Folded(kSection) ? kSection : review::kReviewSection;
          file.Add(Severity::kWarning, line.number,
                   "a second [" + shown + "] section (the first is at line " +
                       std::to_string(firstOfSection[name]) + ") is never read");
        } else {
          file.Add(Severity::kWarning, line.number,
                   "section [" + line.section + "] is never read: the drill reads [RECALLIX] only");
        }
        break;
      }
      case ProfileLineKind::kEntry: {
        // Entries of other sections are passed over: a section that is never read gets one finding
        // at its header, not one for each key. CheckReview looks at the keys of the review's
        // section.
        if (file.section == nullptr || line.sectionLine != file.section->number) break;
        const auto [first, isFirst] = firstOfKey.emplace(Folded(line.key), line.number);
        if (!isFirst) {
          file.Add(Severity::kWarning, line.number,
                   "key " + Quoted(line.key) + " is written twice (first at line " +
                       std::to_string(first->second) + "): this line is never read");
        }
        break;
      }
      case ProfileLineKind::kIgnored:
        // A sectionLine of 0 marks a line that stands under no section header.
        if (line.sectionLine == 0) {
          file.Add(Severity::kWarning, line.number,
                   "line outside the [RECALLIX] section is never read");
        } else if (file.section != nullptr && line.sectionLine == file.section->number) {
          file.Add(Severity::kWarning, line.number, "line without \"=\" is never read");
        }
        break;
    }
  }
}

}  // namespace recallix::check
