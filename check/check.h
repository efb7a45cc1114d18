// Checking a question file as a compiler checks source: every problem the drill would meet,
// or silently step over, reported with the line it stands on. The file is read through the
// profile service and its settings go through the drill's own load and validation, on a
// private copy, so the verdicts are the drill's and the file itself is never written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace recallix::check {

enum class Severity { kError, kWarning };

/// One problem. An error makes the drill refuse the file (or keeps it from opening it), or
/// loses what the review has learnt (a state line it cannot read); a warning is something the
/// drill or the review passes over without a word (a question never asked, a key never read, a
/// text shown otherwise than written).
struct Finding {
  Severity severity = Severity::kError;
  std::uint32_t line = 0;  ///< Counted from 1; 0 for the file as a whole.
  std::string text;
  /// The file the line is in when it is not the question file: its review log.
  std::string file;
  friend bool operator==(const Finding&, const Finding&) = default;
};

/// The findings for `fileName`, in the order of their lines (those of the file as a whole
/// first). An empty result means the drill opens the file with at most its first-time message
/// and asks every question with its answer. Never writes `fileName`; a private copy of it,
/// in the temporary directory, is made and removed again. When that copy cannot be made or
/// written (a full or too small TMPDIR), the check cannot run: nothing is found against the
/// file, and `*notChecked` says why (without `notChecked`, an error finding says so).
std::vector<Finding> CheckQuestionFile(const char* fileName, std::string* notChecked = nullptr);

/// "FILE:LINE: error: TEXT", or "FILE: warning: TEXT" for line 0; FILE is the finding's own
/// file when it has one.
std::string FormatFinding(std::string_view fileName, const Finding& finding);

/// The command line `recallix-check [--quiet] FILE...`: findings and the closing count go to
/// `err`, --help and --version to `out`. Returns 0 when no file has an error, 1 when any has,
/// 2 for a usage error or a file that could not be checked (each also reported on `err`).
int RunCheckCommand(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace recallix::check
