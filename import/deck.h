// What every deck reader produces: the cards in deck order, as plain UTF-8 text (HTML already
// turned into text, line breaks still "\n"), and the counts of what was dropped on the way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "review/fsrs.h"

namespace recallix::import {

/// One grade the deck's program logged for a card (an Anki package's revlog).
struct LoggedGrade {
  std::int64_t moment = 0;      ///< Milliseconds since 1970, UTC.
  int grade = 0;                ///< 1 Again to 4 Easy.
  std::int64_t durationMs = 0;  ///< From the question shown to the grade.
};

struct Card {
  std::string question;
  std::string answer;
  std::string where;  ///< For messages: "line 12", "note 1650000000123", "entry 7".
  /// What the deck's own program knew of the card, for the review; none for a new card.
  std::optional<review::MemoryState> memory = std::nullopt;
  /// The card's grades, oldest first, for the review log beside the question file.
  std::vector<LoggedGrade> history = {};
};

/// Things left out or changed on the way to a question file, for the summary.
struct Counts {
  std::size_t emptyCards = 0;     ///< Neither side holds any text.
  std::size_t oneSidedCards = 0;  ///< One side holds no text.
  std::size_t mediaDropped = 0;   ///< [sound:...] and <img> references.
  std::size_t questionsCut = 0;   ///< Cut to the 1023 bytes an entry holds.
  std::size_t answersCut = 0;
  std::size_t valuesProtected = 0;   ///< Written so that the drill shows them as they were.
  std::size_t lineBreaksJoined = 0;  ///< Values whose line breaks became " / ".
  bool windows1252 = false;          ///< Bytes that are not UTF-8 were read as Windows-1252.
  /// Anki packages only: the cards imported with the FSRS memory state they hold, with a state
  /// made from their due date, interval and ease, and as new.
  bool schedules = false;
  std::size_t fsrsStates = 0;
  std::size_t intervalStates = 0;
  std::size_t newCards = 0;
  /// Grades of the deck's own log carried into the review logs, and those left out past
  /// kMaxLoggedGrades.
  std::size_t gradesLogged = 0;
  std::size_t gradesBeyondLimit = 0;
  /// Cards past kMaxCards, not kept: the deck is refused.
  std::size_t beyondLimit = 0;
};

struct Deck {
  std::vector<Card> cards;
  Counts counts;
};

/// The bytes of a side a card keeps: twice what an entry shows (1023 bytes), so that the writer
/// still cuts the text where it would have and counts the cut, while a deck whose fields are
/// megabytes long does not hold them all in memory.
inline constexpr std::size_t kKeptTextBytes = 2048;

/// The most cards a deck may bring: above the largest real decks (tens of thousands of notes),
/// while a deck of millions of tiny cards would make thousands of question files and hold
/// every one in memory before the first is written.
inline constexpr std::size_t kMaxCards = 100000;

/// The most grades of a deck's own log carried over: decades of a large collection's reviews,
/// while a crafted log of hundreds of millions of rows is not held in memory.
inline constexpr std::size_t kMaxLoggedGrades = 5000000;

/// Adds the card when both sides hold text, each side cut to kKeptTextBytes at a character;
/// otherwise counts it as empty or one-sided; past kMaxCards counts it in beyondLimit. Returns
/// whether it was added.
bool AddCard(Deck& deck, std::string question, std::string answer, std::string where);

/// A failure reading the input: one line naming the place ("line 3, column 7", "note 12").
struct ImportError {
  std::string where;  ///< Empty when the whole input is at fault.
  std::string what;
};

/// Called now and then while a long deck is read: items done out of a total (0 when unknown).
using Progress = std::function<void(std::size_t done, std::size_t total)>;

/// Which translations of a multi-language KVTML deck become question and answer.
struct Languages {
  int from = 0;
  int to = 1;
  bool given = false;  ///< Named by --from or --to: a deck that has not both is an error.
};

}  // namespace recallix::import
