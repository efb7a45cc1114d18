// What the parts of the checker share: the file as read once, its lines indexed by what the
// drill looks up, and the findings so far. Each part checks one thing and adds what it finds:
// the drill's own load (load.cpp), the lines it never reads (lines.cpp), the values of the
// settings (settings.cpp), the entries and the priority list (entries.cpp), the review's
// section (review.cpp), the review log beside the file (log.cpp), the conflict copies of sync
// tools beside both (conflicts.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "platform/files/profile_listing.h"
#include "questionfile/format.h"
#include "questionfile/openfile.h"
#include "util/messagetext.h"

namespace recallix::check {

inline constexpr std::size_t kEntryBytes = kEntryTextSize - 1;
// Every key of up to three digits; the drill stops at 998.
inline constexpr int kLargestEntry = 999;

inline constexpr std::array<const char*, 9> kSettingKeys = {
    kNoPriorityKey, kUseListKey,           kUseRangeKey,        kLowRangeKey,    kHighRangeKey,
    kFrequencyKey,  kLastQuestionAddedKey, kMaximumQuestionKey, kPriorityListKey};

/// `text` with A-Z as a-z: keys and section names are found regardless of case.
std::string Folded(std::string_view text);

/// The entry a key names when the drill looks it up: 1 to 999 in plain digits, else 0.
int EntryNumberOf(std::string_view key);

struct CheckedFile {
  const char* fileName = nullptr;
  win::ProfileListing listing;
  const win::ProfileLine* section = nullptr;            ///< The [RECALLIX] read, or null.
  const win::ProfileLine* reviewSection = nullptr;      ///< The [RECALLIX REVIEW] read, or null.
  std::map<std::string, const win::ProfileLine*> keys;  ///< Folded name: the line read.
  std::array<const win::ProfileLine*, kLargestEntry + 2> entries{};  ///< By entry number.
  std::vector<Finding> findings;
  /// Why the check could not run (its private copy could not be made or written); no finding
  /// is made of it.
  std::string notChecked;

  void Add(Severity severity, std::uint32_t line, std::string text) {
    findings.push_back({severity, line, std::move(text), {}});
  }
  /// The line the drill reads for `key` in the section, or null.
  const win::ProfileLine* KeyLine(const char* key) const;
  /// Whether the drill takes the file for one without settings and writes its defaults; read
  /// from the listing, which holds the file as it was read once.
  bool FirstTime() const;
};

/// The text the drill reads for entry n: at most 1023 bytes, "!" when absent.
std::string EntryText(const CheckedFile& file, int n);

/// Runs the drill's own load of the settings on a private copy and reports its messages at
/// the lines they are about. Leaves the loaded settings in OpenFile(). Sets `notChecked` when
/// the copy cannot be made or written.
void CheckTheLoad(CheckedFile& file);
/// Lines the drill never reads: outside the section, a second section of the same name, a key
/// written twice, a line without '='.
void CheckLines(CheckedFile& file);
/// Settings that are no whole number, settings the first open replaces, keys never read.
void CheckSettings(CheckedFile& file);
/// The entries against the MaximumQuestion loaded, and the priority list.
void CheckEntries(CheckedFile& file);
/// The review's section: its settings, and each question's state against the questions.
void CheckReview(CheckedFile& file);
/// The review log beside the file: lines cut short or unreadable, grades out of range,
/// questions the file does not have, times out of order, a log that is another file's.
void CheckLog(CheckedFile& file);
/// The conflict copies of file-sync tools beside the file and beside its review log.
void CheckConflictCopies(CheckedFile& file);

}  // namespace recallix::check
