// The review log: every grade given in a review, and every grade taken back, one line each in
// a plain text file beside the deck, appended to and never rewritten. The deck's file keeps
// only each question's present state; the log keeps how it got there, for the statistics and
// for fitting the scheduler's parameters to the student's own memory.
//
// Where: beside the deck, under the deck's own name with ".log" added (capitals.rcq ->
// capitals.rcq.log), so the two sit together in every listing and a file manager shows them
// side by side. A deck moved or copied without its log is noticed: its review states then have
// no log beside them, and a log whose deck is gone stands alone; recallix-check and
// recallix-stats say so. The log's lines name each question by number and by the digest of
// its text, so a log put back beside its deck (or beside the wrong deck) is known by them.
//
// One line per event, its fields in this order, each "name=value" (one grade, wrapped here):
//
//   2027-01-05T03:40:12.345Z graded q=7 digest=5f3a09c1 grade=3 took=4210ms elapsed=3d
//     state=review>review stability=2.3065>9.4112 difficulty=2.11121424>2.0981
//     due=2027-01-04T09:40:00Z>2027-01-14T03:40:12Z last=2027-01-01T09:40:00Z>2027-01-05T03:40:12Z
//     reviews=2>3 lapses=0>0 step=0>0 end
//
//   2027-01-05T03:40:20.001Z undone q=7 digest=5f3a09c1 of=2027-01-05T03:40:12.345Z end
//
// The moment is UTC to the millisecond; "took" the time from the answer shown to the grade;
// "elapsed" the whole UTC calendar days since the question's last review, as the scheduler
// counts them (0 for a new question); each "a>b" pair the state before and after the grade.
// A grade with an FSRS-7 state before or after it adds, before "end", the models and the fast
// trace's stability: "model=FSRS-6>FSRS-7 fast=0>3.13768" (FSRS-6 lines are as they were).
// An undo names the moment of the grade it takes back. Every number is written and read
// locale-free (std::to_chars / from_chars); stabilities and difficulties round-trip exactly.
//
// The final "end" tells a whole line from one cut short: a kill or a full disk can leave only
// a prefix of the last line, which lacks it. Readers skip such a line (and any line they cannot
// read) and count it; recallix-check reports it.
//
// Lines are independent of their order and (by their moments and questions) unique, so two
// copies of one log that a file-sync tool kept apart merge exactly by the union of their lines
// (MergeLogInto, or `sort -u`); readers sort by moment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "review/fsrs.h"

namespace recallix::history {

/// Milliseconds since 1970-01-01 00:00 UTC.
using MomentMs = std::int64_t;

enum class LogKind { kGraded, kUndone };

/// One line of the log.
struct LoggedReview {
  LogKind kind = LogKind::kGraded;
  MomentMs moment = 0;
  int question = 0;         ///< The question's entry number (odd, 1 to 997).
  std::uint32_t digest = 0;  ///< review::QuestionDigest of its question and answer.
  // A grade's fields (zero in an undo):
  int grade = 0;                ///< 1 Again, 2 Hard, 3 Good, 4 Easy.
  std::int64_t durationMs = 0;  ///< From the answer shown to the grade.
  int elapsedDays = 0;          ///< UTC calendar days since the last review; 0 when new.
  review::MemoryState before;   ///< kNew with all zeros for a first review.
  review::MemoryState after;
  // An undo's field:
  MomentMs undoes = 0;  ///< The moment of the grade taken back.
  friend bool operator==(const LoggedReview&, const LoggedReview&) = default;
};

/// "capitals.rcq" -> "capitals.rcq.log".
std::string LogPathOf(std::string_view deckPath);
/// The deck a log belongs to by its name, or empty when `logPath` does not end in ".log".
std::string DeckPathOf(std::string_view logPath);

/// The line for `review`, ending in '\n'.
std::string FormatLogLine(const LoggedReview& review);
/// Whether `line` (without its '\n') is a whole line of the log; fills `out` when it is.
/// Grades outside 1 to 4, states or numbers out of range make it unreadable.
bool ParseLogLine(std::string_view line, LoggedReview& out);

/// A log as read: its readable lines in the file's order, and those that could not be read.
struct LogContents {
  bool exists = false;
  std::vector<LoggedReview> reviews;
  struct Unreadable {
    std::uint32_t line = 0;  ///< Counted from 1.
    bool torn = false;       ///< The last line, without its '\n' or its "end": cut short.
  };
  std::vector<Unreadable> unreadable;
  std::uint32_t lines = 0;
};
LogContents ParseLog(std::string_view text);
/// Reads the file at `path`; a missing file reads as an empty log with `exists` false.
LogContents ReadLog(const std::string& path);

/// Appends `review`'s line to the log at `logPath` (win::AppendLines: one write, its writeback
/// started but not waited for). The review saves the question's state right after, and that
/// save's sync puts the line on the disk too where the file system journals data in order
/// (ext4's default): a grade costs one write, not a second wait for the disk. False when it
/// cannot be written; `*error` then holds errno's value.
bool AppendToLog(const std::string& logPath, const LoggedReview& review, int* error = nullptr);

/// The union of two copies of a log: appends to `target` every whole line of `source` that
/// `target` lacks, in one write, and never rewrites a line of `target` (which it creates
/// when absent). `*added` counts the lines appended. False when a file cannot be read or the
/// write fails.
bool MergeLogInto(const std::string& target, const std::string& source,
                  std::size_t* added = nullptr);
/// The same for lines at hand (a log being imported): appends those of `lines` that `target`
/// lacks. `*error` holds errno's value when it fails.
bool MergeLinesInto(const std::string& target, std::string_view lines,
                    std::size_t* added = nullptr, int* error = nullptr);

/// One question's history: its grades in the order given, those taken back left out.
struct ReviewHistory {
  int question = 0;
  std::uint32_t digest = 0;  ///< A question whose text changed starts a history of its own.
  std::vector<LoggedReview> reviews;  ///< Grades only, by moment.
};
/// The histories of every question in `reviews` (any order, several logs together, duplicates
/// dropped): by question number, and a number's histories by the moment of their first grade.
std::vector<ReviewHistory> Histories(std::vector<LoggedReview> reviews);
/// The grades of `reviews` with the undone ones and duplicates removed, by moment.
std::vector<LoggedReview> EffectiveGrades(std::vector<LoggedReview> reviews);

}  // namespace recallix::history
