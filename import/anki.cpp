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
    if (step != SQLITE_ROW) return DatabaseError(db, name);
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
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT lower(name), hidden FROM pragma_table_xinfo('notes')"
                         " WHERE lower(name) IN ('id', 'flds')",
                         -1, &s, nullptr) != SQLITE_OK)
    return DatabaseError(db, name);
  Statement columns(s);
  int found = 0;
  int step;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    ++found;
    if (sqlite3_column_int(s, 1) != 0)
      return ImportError{
          name, Formatted(_("is not an Anki collection: notes.%s is computed, not stored; refused"),
                          reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))};
  }
  if (step != SQLITE_DONE) return DatabaseError(db, name);
  if (found != 2)
    return ImportError{name, _("is not an Anki collection: its notes have no id or flds")};
  return std::nullopt;
}

// Adds the cards of one note; `added` is told of each card whether it was added and its
// template (or cloze) number as the collection counts it.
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
  std::string data;  // JSON; FSRS keeps "s" and "d" (and "lrt", the last review) here
};

// The number after "key": in Anki's card data, if any.
std::optional<double> JsonNumber(std::string_view json, std::string_view key) {
  const std::string quoted = "\"" + std::string(key) + "\":";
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
// in the learning queue are times.
std::optional<review::MemoryState> MemoryOf(const Scheduling& c, sqlite3_int64 created,
                                            Counts& counts) {
  using review::CardState;
  if (c.type != 2 && c.type != 3) {
    ++counts.newCards;
    return std::nullopt;
  }
  review::MemoryState m;
  m.state = c.type == 2 ? CardState::kReview : CardState::kRelearning;
  const bool inSeconds = c.type == 3 && c.queue == 1;
  m.due = inSeconds ? c.due : created + c.due * 86400;
  const auto stability = JsonNumber(c.data, "s");
  const auto difficulty = JsonNumber(c.data, "d");
  if (stability && difficulty && *stability >= 0.001 && *stability <= 36500 && *difficulty >= 1 &&
      *difficulty <= 10) {
    m.stability = *stability;
    m.difficulty = *difficulty;
    ++counts.fsrsStates;
  } else {
    m.stability = std::clamp(static_cast<double>(c.interval), 0.1, 36500.0);
    m.difficulty = std::clamp(5 + (2500 - c.factor) / 200.0, 1.0, 10.0);
    ++counts.intervalStates;
  }
  const auto last = JsonNumber(c.data, "lrt");
  m.lastReview = last ? static_cast<review::UnixTime>(*last)
                      : m.due - std::max(1, c.interval) * review::UnixTime{86400};
  m.reviews = std::max(1, c.reps);
  m.lapses = std::clamp(c.lapses, 0, m.reviews);
  return m;
}

// Every card's scheduling by note and template (or cloze) number. A collection without the
// table, or one that cannot be read, gives none: its cards come in new.
std::map<std::pair<sqlite3_int64, int>, Scheduling> ReadScheduling(sqlite3* db,
                                                                   sqlite3_int64& created) {
  std::map<std::pair<sqlite3_int64, int>, Scheduling> cards;
  sqlite3_stmt* s = nullptr;
  created = 0;
  if (sqlite3_prepare_v2(db, "SELECT crt FROM col", -1, &s, nullptr) == SQLITE_OK) {
    Statement col(s);
    if (sqlite3_step(s) == SQLITE_ROW) created = sqlite3_column_int64(s, 0);
  }
  if (sqlite3_prepare_v2(db,
                         "SELECT nid, ord, type, queue, due, ivl, factor, reps, lapses, data "
                         "FROM cards ORDER BY id",
                         -1, &s, nullptr) != SQLITE_OK) {
    return cards;
  }
  Statement rows(s);
  while (sqlite3_step(s) == SQLITE_ROW) {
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
    cards.emplace(std::make_pair(sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1)), c);
  }
  return cards;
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
    if (sqlite3_step(s) != SQLITE_ROW) return DatabaseError(db.get(), name);
    total = sqlite3_column_int64(s, 0);
  }
  sqlite3_int64 created = 0;
  const auto scheduling = ReadScheduling(db.get(), created);
  deck.counts.schedules = true;
  // The card of the note's template or cloze `ord` as imported just now, with its memory.
  const auto remember = [&](bool added, sqlite3_int64 note, int ord) {
    if (!added) return;
    const auto found = scheduling.find({note, ord});
    if (found == scheduling.end()) {
      ++deck.counts.newCards;
      return;
    }
    deck.cards.back().memory = MemoryOf(found->second, created, deck.counts);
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
    AddNote(deck,
            std::string_view(text != nullptr ? text : "",
                             static_cast<std::size_t>(sqlite3_column_bytes(s, 1))),
            "note " + std::to_string(note),
            [&](bool added, int ord) { remember(added, note, ord); });
    if (progress && ++done % 1024 == 0) progress(done, static_cast<std::size_t>(total));
  }
  if (step == SQLITE_INTERRUPT)
    return ImportError{name,
                       _("the database takes far longer to read than its size allows; refused")};
  if (step != SQLITE_DONE) return DatabaseError(db.get(), name);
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
