// Anki deck packages: a zip holding the SQLite collection (collection.anki21b compressed with
// zstd in current exports, collection.anki21 or collection.anki2 in older ones) beside the
// media. Each note gives its first two fields; a cloze note one card per cloze number. A card
// that Anki has reviewed brings its memory state, for the review.
#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "import/html.h"
#include "import/readers.h"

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

// Newest format first: when a package holds several, the older ones may hold only a note that
// asks the user to update.
constexpr std::array kCollections = {"collection.anki21b", "collection.anki21", "collection.anki2"};

std::optional<ImportError> ReadEntry(zip_t* zip, zip_int64_t index, const char* name,
                                     std::string& out) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
    return ImportError{name, zip_strerror(zip)};
  zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) return ImportError{name, zip_strerror(zip)};
  out.clear();
  if ((stat.valid & ZIP_STAT_SIZE) != 0 && stat.size < (std::uint64_t{1} << 32))
    out.reserve(static_cast<std::size_t>(stat.size));
  std::array<char, 1 << 16> chunk;
  for (;;) {
    const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
    if (n < 0) {
      const std::string error = zip_file_strerror(file);
      zip_fclose(file);
      return ImportError{name, "cannot be read from the archive: " + error};
    }
    if (n == 0) break;
    out.append(chunk.data(), static_cast<std::size_t>(n));
  }
  zip_fclose(file);
  return std::nullopt;
}

std::optional<ImportError> Decompress(std::string_view packed, const char* name, std::string& out) {
  std::unique_ptr<ZSTD_DStream, decltype(&ZSTD_freeDStream)> stream(ZSTD_createDStream(),
                                                                    &ZSTD_freeDStream);
  if (!stream) return ImportError{name, "out of memory"};
  out.clear();
  const unsigned long long size = ZSTD_getFrameContentSize(packed.data(), packed.size());
  if (size != ZSTD_CONTENTSIZE_UNKNOWN && size != ZSTD_CONTENTSIZE_ERROR && size < (1ull << 32))
    out.reserve(static_cast<std::size_t>(size));
  ZSTD_inBuffer in{packed.data(), packed.size(), 0};
  std::string chunk(ZSTD_DStreamOutSize(), '\0');
  std::size_t last = 0;
  while (in.pos < in.size) {
    ZSTD_outBuffer outBuffer{chunk.data(), chunk.size(), 0};
    last = ZSTD_decompressStream(stream.get(), &outBuffer, &in);
    if (ZSTD_isError(last))
      return ImportError{name, std::string("is not valid zstd data: ") + ZSTD_getErrorName(last)};
    out.append(chunk.data(), outBuffer.pos);
    if (outBuffer.pos == 0 && in.pos == in.size) break;
  }
  if (last != 0) return ImportError{name, "is cut short (the zstd frame does not end)"};
  return std::nullopt;
}

std::optional<ImportError> DatabaseError(sqlite3* db, const char* name) {
  return ImportError{name, std::string("the database cannot be read: ") + sqlite3_errmsg(db)};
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
  const std::string number(json.substr(at + quoted.size(), 32));
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  if (end == number.c_str() || !std::isfinite(value)) return std::nullopt;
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
    return ImportError{name, "is not an SQLite database"};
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
    return ImportError{name, "is cut short: the database holds " + std::to_string(database.size()) +
                                 " of its " + std::to_string(declared) + " bytes"};
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    return ImportError{name, "cannot open an SQLite database"};
  }
  std::unique_ptr<sqlite3, SqliteCloser> db(raw);
  if (sqlite3_deserialize(db.get(), "main", reinterpret_cast<unsigned char*>(database.data()),
                          static_cast<sqlite3_int64>(database.size()),
                          static_cast<sqlite3_int64>(database.size()),
                          SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
    return DatabaseError(db.get(), name);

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
  std::size_t* media = &deck.counts.mediaDropped;
  std::size_t done = 0;
  int step;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    const sqlite3_int64 note = sqlite3_column_int64(s, 0);
    const std::string where = "note " + std::to_string(note);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    const std::string_view fields(text != nullptr ? text : "",
                                  static_cast<std::size_t>(sqlite3_column_bytes(s, 1)));
    // Fields are separated by the unit separator.
    const std::size_t split = fields.find('\x1f');
    const std::string_view first = fields.substr(0, split);
    std::string_view second;
    if (split != std::string_view::npos) {
      second = fields.substr(split + 1);
      second = second.substr(0, second.find('\x1f'));
    }
    const std::vector<int> clozes = ClozeNumbers(first);
    if (clozes.empty()) {
      remember(AddCard(deck, HtmlToText(first, media), HtmlToText(second, media), where), note, 0);
    } else {
      std::size_t ignored = 0;  // media of the question count once, with the answer
      const std::string answer = HtmlToText(RenderCloze(first, 0), media);
      for (int number : clozes) {
        remember(AddCard(deck, HtmlToText(RenderCloze(first, number), &ignored), answer,
                         where + ", cloze " + std::to_string(number)),
                 note, number - 1);
      }
    }
    if (progress && ++done % 1024 == 0) progress(done, static_cast<std::size_t>(total));
  }
  if (step != SQLITE_DONE) return DatabaseError(db.get(), name);
  return std::nullopt;
}

}  // namespace

std::optional<ImportError> ReadAnkiPackage(const std::string& path, Deck& deck,
                                           const Progress& progress) {
  int code = 0;
  std::unique_ptr<zip_t, ZipCloser> zip(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
  if (!zip) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    ImportError result{"",
                       std::string("not a readable zip archive: ") + zip_error_strerror(&error)};
    zip_error_fini(&error);
    return result;
  }
  for (const char* name : kCollections) {
    const zip_int64_t index = zip_name_locate(zip.get(), name, 0);
    if (index < 0) continue;
    std::string bytes;
    if (auto error = ReadEntry(zip.get(), index, name, bytes)) return error;
    if (std::string_view(name).ends_with("b")) {
      std::string database;
      if (auto error = Decompress(bytes, name, database)) return error;
      bytes.swap(database);
    }
    return ReadNotes(bytes, name, deck, progress);
  }
  return ImportError{"",
                     "a zip archive without an Anki collection (collection.anki21b, "
                     "collection.anki21 or collection.anki2)"};
}

}  // namespace recallix::import
