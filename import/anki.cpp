// Anki deck packages: a zip holding the SQLite collection (collection.anki21b compressed with
// zstd in current exports, collection.anki21 or collection.anki2 in older ones) beside the
// media. Each note gives its first two fields; a cloze note one card per cloze number.
#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "import/html.h"
#include "import/readers.h"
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
      return ImportError{name, Formatted(_("cannot be read from the archive: %s"), error.c_str())};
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
  if (!stream) return ImportError{name, _("out of memory")};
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
      return ImportError{name, Formatted(_("is not valid zstd data: %s"), ZSTD_getErrorName(last))};
    out.append(chunk.data(), outBuffer.pos);
    if (outBuffer.pos == 0 && in.pos == in.size) break;
  }
  if (last != 0) return ImportError{name, _("is cut short (the zstd frame does not end)")};
  return std::nullopt;
}

std::optional<ImportError> DatabaseError(sqlite3* db, const char* name) {
  return ImportError{name, Formatted(_("the database cannot be read: %s"), sqlite3_errmsg(db))};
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
  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(raw);
    return ImportError{name, _("cannot open an SQLite database")};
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
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db.get(), "SELECT id, flds FROM notes ORDER BY id", -1, &s, nullptr) !=
      SQLITE_OK)
    return DatabaseError(db.get(), name);
  Statement notes(s);
  std::size_t* media = &deck.counts.mediaDropped;
  std::size_t done = 0;
  int step;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    const std::string where =
        Formatted(_("note %lld"), static_cast<long long>(sqlite3_column_int64(s, 0)));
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
      AddCard(deck, HtmlToText(first, media), HtmlToText(second, media), where);
    } else {
      std::size_t ignored = 0;  // media of the question count once, with the answer
      const std::string answer = HtmlToText(RenderCloze(first, 0), media);
      for (int number : clozes) {
        AddCard(deck, HtmlToText(RenderCloze(first, number), &ignored), answer,
                Formatted(_("%s, cloze %d"), where.c_str(), number));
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
                       Formatted(_("not a readable zip archive: %s"), zip_error_strerror(&error))};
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
  return ImportError{"", _("a zip archive without an Anki collection (collection.anki21b, "
                           "collection.anki21 or collection.anki2)")};
}

}  // namespace recallix::import
