// Anki deck packages: a zip holding the SQLite collection (collection.anki21b compressed with
// zstd in current exports, collection.anki21 or collection.anki2 in older ones) beside the
// media. Each note gives its first two fields; a cloze note one card per cloze number. A card
// that Anki has reviewed brings its memory state, for the review.
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>
#include <zip.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "import/html.h"
#include "import/readers.h"
#include "import/text.h"
#include "review/schedule.h"
#include "util/messagetext.h"

namespace recallix::import {

namespace {

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// What recallix-export puts in the collection's configuration: its notes' fields are texts
// exactly (export/apkg.cpp writes the same words).
constexpr char kExactTextMark[] = "\"recallixText\":\"exact\"";

// SQLite instructions allowed per byte of the collection (see StepBudget).
constexpr std::uint64_t kStepsPerByte = 64;

// Newest format first: when a package holds several, the older ones may hold only a note that
// asks the user to update.
constexpr std::array kCollections = {"collection.anki21b", "collection.anki21", "collection.anki2"};

// Whole sentences, one for each thing that grows too large, so that each translates whole.
std::string TooLarge(bool database) {
  return database ? Formatted(_("holds a database larger than %s unpacked; refused (a deck's "
                                "text comes nowhere near this)"),
                              kMaxDeckText)
                  : Formatted(_("is larger than %s unpacked; refused (a deck's text comes "
                                "nowhere near this)"),
                              kMaxDeckText);
}

// Read in chunks up to kMaxDeckBytes whatever size the archive claims: the claim is the
// archive's word, and a crafted one claims gigabytes or far less than it holds.
std::optional<ImportError> ReadEntry(zip_t* zip, zip_int64_t index, const char* name,
                                     std::string& out) {
  zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) return ImportError{name, zip_strerror(zip)};
  out.clear();
  std::array<char, 1 << 16> chunk;
  for (;;) {
    const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
    if (n < 0) {
      const std::string error = zip_file_strerror(file);
      zip_fclose(file);
      return ImportError{name, Formatted(_("cannot be read from the archive: %s"), error.c_str())};
    }
    if (n == 0) break;
    if (out.size() + static_cast<std::size_t>(n) > kMaxDeckBytes) {
      zip_fclose(file);
      return ImportError{name, TooLarge(false)};
    }
    out.append(chunk.data(), static_cast<std::size_t>(n));
  }
  zip_fclose(file);
  return std::nullopt;
}

std::optional<ImportError> Decompress(std::string_view packed, const char* name, std::string& out) {
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> stream(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!stream) return ImportError{name, _("out of memory")};
  // The frame's window is allocated as the frame asks: zstd's default bound for streaming
  // (128 MiB), said here so that no library default can raise it.
  ZSTD_DCtx_setParameter(stream.get(), ZSTD_d_windowLogMax, 27);
  out.clear();
  // The content size a frame declares is not trusted: it is neither reserved nor believed.
  ZSTD_inBuffer in{packed.data(), packed.size(), 0};
  std::string chunk(ZSTD_DStreamOutSize(), '\0');
  std::size_t last = 0;
  while (in.pos < in.size) {
    ZSTD_outBuffer outBuffer{chunk.data(), chunk.size(), 0};
    last = ZSTD_decompressStream(stream.get(), &outBuffer, &in);
    if (ZSTD_isError(last))
      return ImportError{name, Formatted(_("is not valid zstd data: %s"), ZSTD_getErrorName(last))};
    if (out.size() + outBuffer.pos > kMaxDeckBytes) return ImportError{name, TooLarge(true)};
    out.append(chunk.data(), outBuffer.pos);
    if (outBuffer.pos == 0 && in.pos == in.size) break;
  }
  if (last != 0) return ImportError{name, _("is cut short (the zstd frame does not end)")};
  return std::nullopt;
}

std::optional<ImportError> DatabaseError(sqlite3* db, const char* name) {
  return ImportError{name, Formatted(_("the database cannot be read: %s"), sqlite3_errmsg(db))};
}

// A statement that stopped before its end: the step budget ran out, or the database is broken.
ImportError StepError(sqlite3* db, const char* name, int step) {
  if (step == SQLITE_INTERRUPT)
    return {name, _("the database takes far longer to read than its size allows; refused")};
  return *DatabaseError(db, name);
}

// SQLite's own heap while a collection is read: a sort or an index that would need more is
// refused as out of memory. The collection's bytes are the importer's, not counted here.
constexpr sqlite3_int64 kSqliteHeap = sqlite3_int64{256} << 20;

// Restores SQLite's process-wide heap limit when the read ends.
class HeapLimit {
 public:
  explicit HeapLimit(sqlite3_int64 limit) : previous_(sqlite3_hard_heap_limit64(limit)) {}
  ~HeapLimit() { sqlite3_hard_heap_limit64(previous_); }
  HeapLimit(const HeapLimit&) = delete;
  HeapLimit& operator=(const HeapLimit&) = delete;

 private:
  sqlite3_int64 previous_;
};

// The budget of SQLite's virtual machine, counted in its instructions: reading stored notes
// takes a few dozen per row, so a generous multiple of the database's size is never reached by
// a real collection, and a query that loops is stopped.
struct StepBudget {
  std::uint64_t left = 0;
  static int Tick(void* self) {
    auto* budget = static_cast<StepBudget*>(self);
    if (budget->left < kTicks) return 1;
    budget->left -= kTicks;
    return 0;
  }
  static constexpr int kTicks = 1000;
};

// The schema of a collection is data written by whoever made the deck. The tables read must be
// ordinary tables (not views, not virtual tables) and the columns read stored values, so that
// reading them runs no code the deck brought.
std::optional<ImportError> CheckSchema(sqlite3* db, const char* name) {
  for (const char* table : {"col", "notes", "cards"}) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT type, coalesce(sql, '') FROM sqlite_schema"
                           " WHERE lower(name) = ?1 AND type IN ('table', 'view')",
                           -1, &s, nullptr) != SQLITE_OK)
      return DatabaseError(db, name);
    Statement statement(s);
    sqlite3_bind_text(s, 1, table, -1, SQLITE_STATIC);
    const int step = sqlite3_step(s);
    if (step == SQLITE_DONE)
      return ImportError{name,
                         Formatted(_("is not an Anki collection: it has no table \"%s\""), table)};
    if (step != SQLITE_ROW) return StepError(db, name, step);
    const std::string type = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    const std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    if (type != "table" || sqlite3_strnicmp(sql.c_str(), "CREATE VIRTUAL", 14) == 0)
      return ImportError{
          name, type == "table"
                    ? Formatted(_("is not an Anki collection: \"%s\" is a virtual table, not a "
                                  "table; refused"),
                                table)
                    : Formatted(_("is not an Anki collection: \"%s\" is a view, not a table; "
                                  "refused"),
                                table)};
  }
  // Every column read, in every table: a computed one costs what its expression costs at each
  // row, which no count of SQLite's instructions bounds (a dozen nested replace() over a
  // long text is one instruction).
  const struct {
    const char* table;
    const char* query;  // the columns read, with whether each is computed
    int required;
  } reads[] = {
      {"col",
       "SELECT lower(name), hidden FROM pragma_table_xinfo('col') WHERE lower(name) IN ('crt', "
       "'conf')",
       0},
      {"notes",
       "SELECT lower(name), hidden FROM pragma_table_xinfo('notes')"
       " WHERE lower(name) IN ('id', 'flds')",
       2},
      {"cards",
       "SELECT lower(name), hidden FROM pragma_table_xinfo('cards') WHERE lower(name) IN"
       " ('id', 'nid', 'ord', 'type', 'queue', 'due', 'ivl', 'factor', 'reps', 'lapses', 'data',"
       " 'left', 'odue', 'odid')",
       0},
  };
  for (const auto& read : reads) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, read.query, -1, &s, nullptr) != SQLITE_OK)
      return DatabaseError(db, name);
    Statement columns(s);
    int found = 0;
    int step;
    while ((step = sqlite3_step(s)) == SQLITE_ROW) {
      ++found;
      if (sqlite3_column_int(s, 1) != 0)
        return ImportError{
            name, Formatted(_("is not an Anki collection: %s.%s is computed, not stored; refused"),
                            read.table, reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))};
    }
    if (step != SQLITE_DONE) return StepError(db, name, step);
    if (found < read.required)
      return ImportError{name, _("is not an Anki collection: its notes have no id or flds")};
  }
  return std::nullopt;
}

// Adds the cards of one note; `added` is told of each card whether it was added and its
// template (or cloze) number as the collection counts it.
// A field as recallix-export writes it: the text with &, <, >, " and ' as entities and a line
// break as <br>, and nothing else that is markup. nullopt for any other field.
std::optional<std::string> ExactText(std::string_view field) {
  static constexpr std::pair<std::string_view, char> kEscapes[] = {
      {"<br>", '\n'}, {"&amp;", '&'},  {"&lt;", '<'},
      {"&gt;", '>'},  {"&quot;", '"'}, {"&#39;", '\''}};
  std::string text;
  text.reserve(field.size());
  for (std::size_t i = 0; i < field.size();) {
    const char c = field[i];
    if (c != '<' && c != '&') {
      text.push_back(c);
      ++i;
      continue;
    }
    bool known = false;
    for (const auto& [escape, character] : kEscapes) {
      if (field.substr(i, escape.size()) == escape) {
        text.push_back(character);
        i += escape.size();
        known = true;
        break;
      }
    }
    if (!known) return std::nullopt;
  }
  return text;
}

// Adds the one card of a note recallix-export wrote, whose fields are its texts exactly: blanks
// as they were, no cloze read into text that only looks like one.
template <typename Added>
bool AddExactNote(Deck& deck, std::string_view fields, const std::string& where,
                  const Added& added) {
  const std::size_t split = fields.find('\x1f');
  if (split == std::string_view::npos) return false;
  std::string_view second = fields.substr(split + 1);
  second = second.substr(0, second.find('\x1f'));
  auto question = ExactText(fields.substr(0, split));
  auto answer = ExactText(second);
  if (!question || !answer) return false;
  added(AddCard(deck, std::move(*question), std::move(*answer), where), 0);
  return true;
}

template <typename Added>
void AddNote(Deck& deck, std::string_view fields, const std::string& where, const Added& added) {
  std::size_t* media = &deck.counts.mediaDropped;
  // Fields are separated by the unit separator.
  const std::size_t split = fields.find('\x1f');
  const std::string_view first = fields.substr(0, split);
  std::string_view second;
  if (split != std::string_view::npos) {
    second = fields.substr(split + 1);
    second = second.substr(0, second.find('\x1f'));
  }
  // The markup goes first, once: the cloze marks hold none, and each card then costs no more
  // than the text it keeps, however many clozes the note has.
  std::string text = HtmlToText(first, media);
  const ClozeText cloze(text);
  if (cloze.Numbers().empty()) {
    added(AddCard(deck, std::move(text), HtmlToText(second, media), where), 0);
    return;
  }
  const std::string answer = TidyLines(cloze.Render(0, kKeptTextBytes));
  for (int number : cloze.Numbers()) {
    added(AddCard(deck, TidyLines(cloze.Render(number, kKeptTextBytes)), answer,
                  where + ", cloze " + std::to_string(number)),
          number - 1);
  }
}

// What Anki knew of one card.
struct Scheduling {
  int type = 0;  // 0 new, 1 learning, 2 review, 3 relearning
  int queue = 0;
  sqlite3_int64 due = 0;
  int interval = 0;  // days
  int factor = 0;    // ease in permille
  int reps = 0;
  int lapses = 0;
  int left = 0;      // learning steps left: those of today times 1000, plus all of them
  std::string data;  // JSON; FSRS keeps "s" and "d" (and "lrt", the last review) here
  // In a filtered deck (Custom Study), the deck the card came from and its due there; `due`
  // then holds its place in the filtered deck (-100000 + n for a review card).
  sqlite3_int64 originalDue = 0;
  sqlite3_int64 originalDeck = 0;
  std::vector<LoggedGrade> history;  // from revlog, oldest first
};

// The number after "key": in Anki's card data, if any; a key given with its quotes (as it
// stands escaped in a string of custom data) is looked for as given.
std::optional<double> JsonNumber(std::string_view json, std::string_view key) {
  const std::string quoted =
      key.starts_with('\\') ? std::string(key) + ":" : "\"" + std::string(key) + "\":";
  const std::size_t at = json.find(quoted);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view number = json.substr(at + quoted.size(), 32);
  while (!number.empty() && (number.front() == ' ' || number.front() == '\t'))
    number.remove_prefix(1);
  // JSON's point whatever the locale (strtod would take the locale's decimal comma).
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Review and relearning cards carry a memory state: FSRS's own where the card holds one,
// else one made from the interval (a stability of as many days, as an interval at 90 % recall
// is) and the ease (2500 permille, Anki's start, giving the middle difficulty 5). Learning and
// new cards come in new. Review dues are days from the collection's creation; relearning dues
// in the learning queue are times. A card in a filtered deck keeps its own due in `odue`.
// A learning card of a package recallix-export wrote (`exact`), whose steps are the review's,
// comes in learning at the step its steps left tell; any other comes in new. A review's exact
// due time, which Anki's day number rounds, is taken from the custom data recallix-export
// leaves ("cd": {"due": ...}) while it still falls on the day Anki has the card due (a review
// in Anki since moves the day). Without FSRS's last review, it is the due less the interval,
// but never later than `now`: Set Due Date moves the due and keeps the interval. A card whose
// times come out before 1970 (a due the collection does not hold) comes in new rather than
// with an invented history.
std::optional<review::MemoryState> MemoryOf(const Scheduling& c, sqlite3_int64 created, bool exact,
                                            review::UnixTime now, Counts& counts) {
  using review::CardState;
  constexpr review::UnixTime kDay = 86400;
  const auto stability = JsonNumber(c.data, "s");
  const auto difficulty = JsonNumber(c.data, "d");
  const bool fsrs = stability && difficulty && *stability >= 0.001 && *stability <= 36500 &&
                    *difficulty >= 1 && *difficulty <= 10;
  review::MemoryState m;
  const sqlite3_int64 due = c.originalDeck != 0 && c.originalDue != 0 ? c.originalDue : c.due;
  // A learning step in the learning queue is due at a time, one that spans days at a day; a
  // suspended or buried step keeps its due, told by its size as Anki tells it.
  const bool inSeconds = c.type != 2 && (c.queue == 1 || (c.queue < 0 && due > 1000000000));
  m.due = inSeconds ? due : created + due * kDay;
  if (c.type == 2) {
    if (const auto exactDue = JsonNumber(c.data, "\\\"due\\\"")) {
      const auto at = static_cast<review::UnixTime>(*exactDue);
      if (at >= m.due - 43200 && at < m.due + kDay + 43200) m.due = at;
    }
  }
  const auto last = JsonNumber(c.data, "lrt");
  m.lastReview = std::min(
      last ? static_cast<review::UnixTime>(*last) : m.due - std::max(1, c.interval) * kDay, now);
  if ((c.type != 2 && c.type != 3 && !(c.type == 1 && fsrs && exact)) || m.due <= 0 ||
      m.lastReview <= 0) {
    ++counts.newCards;
    return std::nullopt;
  }
  m.state = c.type == 2   ? CardState::kReview
            : c.type == 1 ? CardState::kLearning
                          : CardState::kRelearning;
  if (c.type != 2) {
    const review::Parameters parameters;
    const int steps = static_cast<int>(c.type == 1 ? parameters.learningSteps.size()
                                                   : parameters.relearningSteps.size());
    m.step = std::clamp(steps - c.left % 1000, 0, steps - 1);
  }
  if (fsrs) {
    m.stability = *stability;
    m.difficulty = *difficulty;
    ++counts.fsrsStates;
  } else {
    m.stability = std::clamp(static_cast<double>(c.interval), 0.1, 36500.0);
    m.difficulty = std::clamp(5 + (2500 - c.factor) / 200.0, 1.0, 10.0);
    ++counts.intervalStates;
  }
  m.reviews = std::max(1, c.reps);
  m.lapses = std::clamp(c.lapses, 0, m.reviews);
  return m;
}

using SchedulingMap = std::map<std::pair<sqlite3_int64, int>, Scheduling>;

// Every card's scheduling by note and template (or cloze) number. A collection whose tables
// lack the columns gives none: its cards come in new. One that stops while it is read (the step
// budget spent, a broken page) is refused.
std::optional<ImportError> ReadScheduling(sqlite3* db, const char* name, sqlite3_int64& created,
                                          SchedulingMap& cards) {
  sqlite3_stmt* s = nullptr;
  created = 0;
  if (sqlite3_prepare_v2(db, "SELECT crt FROM col", -1, &s, nullptr) == SQLITE_OK) {
    Statement col(s);
    const int step = sqlite3_step(s);
    if (step == SQLITE_ROW) {
      created = sqlite3_column_int64(s, 0);
    } else if (step != SQLITE_DONE) {
      return StepError(db, name, step);
    }
  }
  if (sqlite3_prepare_v2(db,
                         "SELECT nid, ord, type, queue, due, ivl, factor, reps, lapses, data, "
                         "left, odue, odid FROM cards ORDER BY id",
                         -1, &s, nullptr) != SQLITE_OK &&
      sqlite3_prepare_v2(db,
                         "SELECT nid, ord, type, queue, due, ivl, factor, reps, lapses, data, "
                         "left, 0, 0 FROM cards ORDER BY id",
                         -1, &s, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  Statement rows(s);
  int step;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    Scheduling c;
    c.type = sqlite3_column_int(s, 2);
    c.queue = sqlite3_column_int(s, 3);
    c.due = sqlite3_column_int64(s, 4);
    c.interval = sqlite3_column_int(s, 5);
    c.factor = sqlite3_column_int(s, 6);
    c.reps = sqlite3_column_int(s, 7);
    c.lapses = sqlite3_column_int(s, 8);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, 9));
    c.data = data != nullptr ? data : "";
    c.left = sqlite3_column_int(s, 10);
    c.originalDue = sqlite3_column_int64(s, 11);
    c.originalDeck = sqlite3_column_int64(s, 12);
    cards.emplace(std::make_pair(sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1)), c);
  }
  if (step != SQLITE_DONE) return StepError(db, name, step);
  return std::nullopt;
}

// The grades of revlog, each with its card's note and template: learning, review, relearning
// and filtered-deck reviews graded 1 to 4; a manual change of the schedule (type 4 and on,
// ease 0) is no grade. A collection without the table gives none.
std::optional<ImportError> ReadRevlog(sqlite3* db, const char* name, SchedulingMap& cards,
                                      Counts& counts) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT c.nid, c.ord, r.id, r.ease, r.time FROM revlog r JOIN cards c ON "
                         "c.id = r.cid WHERE r.ease BETWEEN 1 AND 4 AND r.type BETWEEN 0 AND 3 "
                         "ORDER BY c.nid, c.ord, r.id",
                         -1, &s, nullptr) != SQLITE_OK) {
    return std::nullopt;
  }
  Statement rows(s);
  int step;
  std::size_t kept = 0;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    const auto found = cards.find({sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1)});
    if (found == cards.end()) continue;
    if (kept >= kMaxLoggedGrades) {
      ++counts.gradesBeyondLimit;
      continue;
    }
    ++kept;
    found->second.history.push_back({sqlite3_column_int64(s, 2), sqlite3_column_int(s, 3),
                                     std::max<sqlite3_int64>(0, sqlite3_column_int64(s, 4))});
  }
  if (step != SQLITE_DONE) return StepError(db, name, step);
  return std::nullopt;
}

// Whether recallix-export made the collection: its configuration says that the notes' fields
// are texts exactly (kExactTextMark), which Anki's own export of it no longer says.
bool WrittenByExport(sqlite3* db) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT instr(conf, ?1) > 0 FROM col", -1, &s, nullptr) != SQLITE_OK)
    return false;
  Statement statement(s);
  sqlite3_bind_text(s, 1, kExactTextMark, -1, SQLITE_STATIC);
  return sqlite3_step(s) == SQLITE_ROW && sqlite3_column_int(s, 0) == 1;
}

std::optional<ImportError> ReadNotes(std::string& database, const char* name, Deck& deck,
                                     const Progress& progress) {
  if (database.size() < 100 || database.compare(0, 16, std::string("SQLite format 3\0", 16)) != 0)
    return ImportError{name, _("is not an SQLite database")};
  // The header tells the database's size (when its change counter says the figure is current);
  // a database cut short would otherwise read as one with fewer notes.
  auto byteAt = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(database[i]));
  };
  auto word = [&](std::size_t i) {
    return byteAt(i) << 24 | byteAt(i + 1) << 16 | byteAt(i + 2) << 8 | byteAt(i + 3);
  };
  const std::uint32_t pageSize =
      (byteAt(16) << 8 | byteAt(17)) == 1 ? 65536 : (byteAt(16) << 8 | byteAt(17));
  const std::uint64_t declared = std::uint64_t{pageSize} * word(28);
  if (word(24) == word(92) && declared > database.size())
    return ImportError{name, Formatted(_("is cut short: the database holds %zu of its %llu bytes"),
                                       database.size(), static_cast<unsigned long long>(declared))};
  const HeapLimit heap(kSqliteHeap);
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    return ImportError{name, _("cannot open an SQLite database")};
  }
  std::unique_ptr<sqlite3, SqliteCloser> db(raw);
  // SQLite's settings for a database from an untrusted source: no schema-borne functions or
  // virtual tables, no views or triggers at all, no writes; the longest value the database
  // itself could store; temporary data in memory (under the heap limit), never in a file.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH,
                static_cast<int>(std::max<std::size_t>(database.size(), 1 << 20)));
  sqlite3_limit(db.get(), SQLITE_LIMIT_ATTACHED, 0);
  if (sqlite3_exec(db.get(), "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK)
    return DatabaseError(db.get(), name);
  StepBudget budget{kStepsPerByte * (database.size() + (1 << 20))};
  sqlite3_progress_handler(db.get(), StepBudget::kTicks, &StepBudget::Tick, &budget);
  if (sqlite3_deserialize(db.get(), "main", reinterpret_cast<unsigned char*>(database.data()),
                          static_cast<sqlite3_int64>(database.size()),
                          static_cast<sqlite3_int64>(database.size()),
                          SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
    return DatabaseError(db.get(), name);
  if (sqlite3_exec(db.get(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr) != SQLITE_OK)
    return DatabaseError(db.get(), name);
  if (auto error = CheckSchema(db.get(), name)) return error;

  sqlite3_int64 total = 0;
  {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.get(), "SELECT count(*) FROM notes", -1, &s, nullptr) != SQLITE_OK)
      return DatabaseError(db.get(), name);
    Statement count(s);
    if (const int step = sqlite3_step(s); step != SQLITE_ROW)
      return StepError(db.get(), name, step);
    total = sqlite3_column_int64(s, 0);
  }
  sqlite3_int64 created = 0;
  SchedulingMap scheduling;
  const review::UnixTime now = review::Now();
  if (auto error = ReadScheduling(db.get(), name, created, scheduling)) return error;
  if (auto error = ReadRevlog(db.get(), name, scheduling, deck.counts)) return error;
  const bool exact = WrittenByExport(db.get());
  deck.counts.schedules = true;
  // The card of the note's template or cloze `ord` as imported just now, with its memory.
  const auto remember = [&](bool added, sqlite3_int64 note, int ord) {
    if (!added) return;
    const auto found = scheduling.find({note, ord});
    if (found == scheduling.end()) {
      ++deck.counts.newCards;
      return;
    }
    deck.cards.back().memory = MemoryOf(found->second, created, exact, now, deck.counts);
    deck.cards.back().history = found->second.history;
    deck.counts.gradesLogged += found->second.history.size();
  };
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT id, flds FROM notes ORDER BY id", -1, &s, nullptr) !=
      SQLITE_OK)
    return DatabaseError(db.get(), name);
  Statement notes(s);
  std::size_t done = 0;
  int step;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    const sqlite3_int64 note = sqlite3_column_int64(s, 0);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    const std::string_view fields(text != nullptr ? text : "",
                                  static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    const std::string where = "note " + std::to_string(note);
    const auto added = [&](bool added, int ord) { remember(added, note, ord); };
    if (!exact || !AddExactNote(deck, fields, where, added)) AddNote(deck, fields, where, added);
    if (progress && ++done % 1024 == 0) progress(done, static_cast<std::size_t>(total));
  }
  if (step != SQLITE_DONE) return StepError(db.get(), name, step);
  return std::nullopt;
}

std::optional<ImportError> ReadPackage(zip_t* zip, Deck& deck, const Progress& progress) {
  for (const char* name : kCollections) {
    const zip_int64_t index = zip_name_locate(zip, name, 0);
    if (index < 0) continue;
    std::string bytes;
    if (auto error = ReadEntry(zip, index, name, bytes)) return error;
    if (std::string_view(name).ends_with("b")) {
      std::string database;
      if (auto error = Decompress(bytes, name, database)) return error;
      bytes.swap(database);
    }
    return ReadNotes(bytes, name, deck, progress);
  }
  return ImportError{"", _("a zip archive without an Anki collection (collection.anki21b, "
                           "collection.anki21 or collection.anki2)")};
}

ImportError NotAZip(zip_error_t* error) {
  return ImportError{"", Formatted(_("not a readable zip archive: %s"), zip_error_strerror(error))};
}

}  // namespace

std::optional<ImportError> ReadAnkiPackage(int fd, Deck& deck, const Progress& progress) {
  // libzip closes the descriptor it is given; the caller keeps its own.
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return ImportError{"", std::strerror(errno)};
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> zip(zip_fdopen(own, ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!zip) {
    close(own);
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    ImportError result = NotAZip(&error);
    zip_error_fini(&error);
    return result;
  }
  return ReadPackage(zip.get(), deck, progress);
}

std::optional<ImportError> ReadAnkiPackageBytes(std::string_view bytes, Deck& deck,
                                                const Progress& progress) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    ImportError result = NotAZip(&error);
    zip_error_fini(&error);
    return result;
  }
  std::unique_ptr<zip_t, ZipCloser> zip(
      zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
  if (!zip) {
    zip_source_free(source);
    ImportError result = NotAZip(&error);
    zip_error_fini(&error);
    return result;
  }
  zip_error_fini(&error);
  return ReadPackage(zip.get(), deck, progress);
}

}  // namespace recallix::import
