// Where the student stands: the open question file's counts and the drill's progress, as the
// main window tells them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace recallix {

/// What the spaced review holds of the file for the day, as it stood when last read.
struct ReviewCounts {
  int dueToday = 0;  ///< Reviewed questions due before the review day ends.
  /// The earliest due time of a reviewed question, in seconds since 1970 (UTC); none when no
  /// question of the file has been reviewed yet.
  std::optional<std::int64_t> nextDue;
  int newToday = 0;       ///< New questions the day's review still takes.
  int neverReviewed = 0;  ///< Questions that can be reviewed and never were.
};

/// The question file's own counts, from its MaximumQuestion and status string.
struct DeckCounts {
  int questions = 0;  ///< Question numbers 1, 3, ... up to MaximumQuestion.
  int enabled = 0;
  int onList = 0;  ///< On the priority list, enabled or not.
  int disabled = 0;
  /// Filled in by whoever shows the standing (the drill does not read the review's schedule);
  /// none: no line for it.
  std::optional<ReviewCounts> review;
};

/// What one drill has done so far.
struct DrillCounts {
  int asked = 0;     ///< Questions shown, each pick once (showing it again does not count).
  int added = 0;     ///< Questions put on the priority list.
  int disabled = 0;  ///< Questions disabled.
};

/// What one review has done so far.
struct ReviewProgress {
  int reviewed = 0;  ///< Grades given.
  int again = 0;     ///< Of them, Again.
  int newSeen = 0;   ///< Questions seen for the first time.
};

struct Standing {
  enum class Stage {
    kNoFile,     ///< Nothing opened yet, or the last file chosen could not be used.
    kDrilling,   ///< A drill runs.
    kDrilled,    ///< The file has been left; the counts are the drill's summary.
    kReviewing,  ///< A review runs.
    kReviewed,   ///< The review has ended; the counts are its summary.
    kListed,     ///< Selected in the collection's list, not drilled here: no drill line.
  };
  Stage stage = Stage::kNoFile;
  std::string fileName;   ///< The question file's path.
  bool readOnly = false;  ///< Drilled without keeping changes.
  DeckCounts deck;
  DrillCounts drill;        ///< In the drill's stages.
  ReviewProgress reviewed;  ///< In the review's stages.
  /// kListed: fileName is the collection's folder (a group or the total is selected).
  bool collection = false;
};

/// Told where the student stands whenever that changes.
using StandingReport = std::function<void(const Standing&)>;

/// The counts of a question file whose MaximumQuestion and status string are these; a question
/// past the end of `status` is plain, as the load makes it.
DeckCounts CountStatus(int maximumQuestion, std::string_view status);

/// The counts of the open file as they stand once the drill's save is in: the file as another
/// program may have changed it, with this drill's changes (StatusOnceSaved).
DeckCounts CountDeck();

/// The three parts of the main window's text.
struct StandingText {
  std::string name;    ///< The file's name, whole, or how things stand without a file.
  std::string folder;  ///< Its folder, to be elided where it does not fit; may be empty.
  std::string body;    ///< The counts, or how to begin; lines apart by '\n'.
};

/// The text of `standing`. `examples` is the folder of the example files (empty when it is not
/// known), named in the text shown before any file.
StandingText TextOf(const Standing& standing, const std::string& examples);

}  // namespace recallix
