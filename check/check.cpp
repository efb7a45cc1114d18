/*
 * Checks one question file and returns its findings in order. A single CheckedFile carries the
 * work: the file is listed into it, its lines are indexed by key and entry number, and the check
 * functions then take it in turn. The order counts, because the later steps rely on the index, and
 * a file that cannot be read ends the run at once.
 */
#include "check/check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "check/checker.h"
#include "platform/files/profile.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "review/schedule.h"

namespace recallix::check {

// Folds ASCII letters only, whatever the locale, so the bytes of UTF-8 text pass through
// unchanged.
std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// Returns 0 for a key that is not an entry number. "501" builds up as 5, 50, 501, while "007" and
// "1000" give 0; three digits at most keep the result within 999.
int EntryNumberOf(std::string_view key) {
  if (key.empty() || key.size() > 3 || key.front() == '0') return 0;
  int n = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

const win::ProfileLine* CheckedFile::KeyLine(const char* key) const {
  const auto found = keys.find(Folded(key));
  return found == keys.end() ? nullptr : found->second;
}

// A missing NoPriority counts the same as the value 2.
bool CheckedFile::FirstTime() const {
  const win::ProfileLine* noPriority = KeyLine(kNoPriorityKey);
  return noPriority == nullptr || win::ProfileLineInt(*noPriority) == 2;
}

namespace {

using win::ProfileLine;
using win::ProfileLineKind;

// False means that a finding already tells why and the run must stop; a file that is merely not
// writable gets a warning and goes on.
bool Readable(CheckedFile& file) {
  file.listing = win::ListProfile(file.fileName);
  switch (file.listing.state) {
    case win::ProfileFileState::kMissing:
      file.Add(Severity::kError, 0,
               Formatted(_("cannot open the file: %s"), std::strerror(ENOENT)));
      return false;
    case win::ProfileFileState::kNotAFile:
      file.Add(Severity::kError, 0, _(_("cannot open the file: it is not a regular file")));
      return false;
    case win::ProfileFileState::kTooLarge:
      file.Add(Severity::kError, 0, _(_(kFileTooLarge.text)));
      return false;
    case win::ProfileFileState::kFile:
      break;
  }
  // A regular file can still have failed while being read, so the state alone is not enough.
  if (file.listing.error != 0) {
    file.Add(Severity::kError, 0,
             Formatted(_("cannot read the file: %s"), std::strerror(file.listing.error)));
    return false;
  }
  // Refused by the drill before it reads a setting, in the same words; nothing else of such a
  // file can be said, since read as bytes it holds no entry.
  if (const win::Message* refusal = WideTextMessage(win::DetectTextEncoding(file.listing.bytes))) {
    file.Add(Severity::kError, 1, refusal->text);
    return false;
  }
  // The drill opens such a file all the same, in memory only.
  if (!win::IsProfileFileWritable(file.fileName)) {
    file.Add(Severity::kWarning, 0,
             _(_("the file cannot be written: the drill keeps neither the priority list nor the "
                 "disabled questions")));
  }
  return true;
}

// The index holds pointers into listing.lines, so the listing must not change once this has run.
void IndexLines(CheckedFile& file) {
  const std::string recallix = Folded(kSection);
  const std::string review = Folded(review::kReviewSection);
  for (const ProfileLine& line : file.listing.lines) {
    if (line.kind != ProfileLineKind::kSection || !line.read) continue;
    if (Folded(line.section) == recallix) file.section = &line;
    if (Folded(line.section) == review) file.reviewSection = &line;
  }
  if (file.section == nullptr) return;
  for (const ProfileLine& line : file.listing.lines) {
    // Entries are matched by their header's line number, not its name, so those under another
    // header of the same name stay out.
    if (line.kind != ProfileLineKind::kEntry || !line.read ||
        line.sectionLine != file.section->number) {
      continue;
    }
    file.keys.emplace(Folded(line.key), &line);
    if (const int n = EntryNumberOf(line.key); n != 0) file.entries[n] = &line;
  }
}

std::vector<Finding> Run(const char* fileName, std::string& notChecked) {
  CheckedFile file;
  file.fileName = fileName;
  if (!Readable(file)) return std::move(file.findings);
  IndexLines(file);
  if (file.section == nullptr) {
    file.Add(Severity::kError, 0,
             _(_("no [RECALLIX] section: the drill finds neither questions nor MaximumQuestion")));
  } else {
    // If this step could not run, the findings so far are dropped and only the reason is handed
    // back.
    CheckTheLoad(file);
    if (!file.notChecked.empty()) {
      notChecked = std::move(file.notChecked);
      return {};
    }
  }
  CheckLines(file);
  if (file.section != nullptr) {
    CheckSettings(file);
    CheckEntries(file);
  }
  CheckReview(file);
  CheckLog(file);
  CheckConflictCopies(file);
  // The question file's findings first, then its log's.
  std::stable_sort(file.findings.begin(), file.findings.end(),
                   [](const Finding& a, const Finding& b) {
                     return std::pair(!a.file.empty(), a.line) < std::pair(!b.file.empty(), b.line);
                   });
  return std::move(file.findings);
}

}  // namespace

// Clears the shared OpenFile() on every call, so whatever it held is lost. With a null notChecked,
// the reason becomes an error finding instead.
std::vector<Finding> CheckQuestionFile(const char* fileName, std::string* notChecked) {
  std::string why;
  std::vector<Finding> findings = Run(fileName, why);
  OpenFile() = {};
  if (notChecked != nullptr) {
    *notChecked = std::move(why);
  } else if (!why.empty()) {
    findings.push_back(
        {Severity::kError, 0, Formatted(_("the check could not run: %s"), why.c_str()), {}});
  }
  return findings;
}

std::string FormatFinding(std::string_view fileName, const Finding& finding) {
  std::string line(finding.file.empty() ? fileName : std::string_view(finding.file));
  if (finding.line != 0) line += ":" + std::to_string(finding.line);
  line += finding.severity == Severity::kError ? ": error: " : ": warning: ";
  return line + finding.text;
}

}  // namespace recallix::check
