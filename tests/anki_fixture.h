// Anki deck packages made on the spot: an SQLite collection with Anki's tables, written by
// SQLite itself, optionally zstd-compressed, zipped by libzip. Nothing is downloaded.
#pragma once

#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace recallix::testing {

/// One note: its fields, joined by Anki's unit separator when written.
using NoteFields = std::vector<std::string>;

inline std::string JoinFields(const NoteFields& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "\x1f" : "") + fields[i];
  return out;
}

/// One card of a note, with Anki's scheduling columns: the note by its index in the notes given,
/// the template or cloze number (0 for the first), and the columns as Anki names them.
struct CardRow {
  std::size_t note;
  int ord;
  int type;
  int queue;
  std::int64_t due;
  int ivl;
  int factor;
  int reps;
  int lapses;
  std::string data;
  /// In a filtered deck: the due in the deck the card came from, and that deck.
  std::int64_t odue = 0;
  std::int64_t odid = 0;
};

/// One line of revlog: the card by its index in the cards given, the moment (its id, in
/// milliseconds), the ease (1 to 4, 0 for a manual change), the type (0 learning, 1 review,
/// 2 relearning, 3 filtered, 4 manual) and the time taken in milliseconds.
struct RevlogRow {
  std::size_t card;
  std::int64_t id;
  int ease;
  int type;
  int time;
};

/// The collection created on 2020-09-13 12:26:40 UTC (its crt).
inline constexpr std::int64_t kCollectionCreated = 1600000000;

/// The bytes of a collection database holding `notes` and `cards`, with the schema of Anki's
/// collection (col, notes, cards, revlog, graves).
inline std::string MakeCollection(const std::vector<NoteFields>& notes,
                                  const std::vector<CardRow>& cards = {},
                                  const std::vector<RevlogRow>& revlog = {}) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  const char* schema =
      "CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,"
      " scm integer not null, ver integer not null, dty integer not null, usn integer not null,"
      " ls integer not null, conf text not null, models text not null, decks text not null,"
      " dconf text not null, tags text not null);"
      "CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,"
      " mod integer not null, usn integer not null, tags text not null, flds text not null,"
      " sfld integer not null, csum integer not null, flags integer not null,"
      " data text not null);"
      "CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,"
      " ord integer not null, mod integer not null, usn integer not null, type integer not null,"
      " queue integer not null, due integer not null, ivl integer not null,"
      " factor integer not null, reps integer not null, lapses integer not null,"
      " left integer not null, odue integer not null, odid integer not null,"
      " flags integer not null, data text not null);"
      "CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,"
      " ease integer not null, ivl integer not null, lastIvl integer not null,"
      " factor integer not null, time integer not null, type integer not null);"
      "CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);"
      "INSERT INTO col VALUES (1, 1600000000, 1600000000000, 1600000000000, 11, 0, 0, 0,"
      " '{}', '{}', '{}', '{}', '{}');"
      "BEGIN;";
  sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO notes VALUES (?, ?, 1342697561419, 1600000000, -1, '', ?, ?,"
                     " 0, 0, '')",
                     -1, &insert, nullptr);
  // Ids are creation times in milliseconds; insert them in reverse to show the order is by id.
  for (std::size_t i = notes.size(); i-- > 0;) {
    const std::string fields = JoinFields(notes[i]);
    sqlite3_bind_int64(insert, 1, 1600000000000 + static_cast<sqlite3_int64>(i));
    sqlite3_bind_text(insert, 2, ("g" + std::to_string(i)).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 3, fields.c_str(), static_cast<int>(fields.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insert, 4, notes[i].empty() ? "" : notes[i][0].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_prepare_v2(db,
                     "INSERT INTO cards VALUES (?, ?, 1, ?, 1600000000, -1, ?, ?, ?, ?, ?, ?, ?,"
                     " 0, ?, ?, 0, ?)",
                     -1, &insert, nullptr);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const CardRow& c = cards[i];
    sqlite3_bind_int64(insert, 1, 1700000000000 + static_cast<sqlite3_int64>(i));
    sqlite3_bind_int64(insert, 2, 1600000000000 + static_cast<sqlite3_int64>(c.note));
    sqlite3_bind_int(insert, 3, c.ord);
    sqlite3_bind_int(insert, 4, c.type);
    sqlite3_bind_int(insert, 5, c.queue);
    sqlite3_bind_int64(insert, 6, c.due);
    sqlite3_bind_int(insert, 7, c.ivl);
    sqlite3_bind_int(insert, 8, c.factor);
    sqlite3_bind_int(insert, 9, c.reps);
    sqlite3_bind_int(insert, 10, c.lapses);
    sqlite3_bind_int64(insert, 11, c.odue);
    sqlite3_bind_int64(insert, 12, c.odid);
    sqlite3_bind_text(insert, 13, c.data.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_prepare_v2(db, "INSERT INTO revlog VALUES (?, ?, -1, ?, 0, 0, 0, ?, ?)", -1, &insert,
                     nullptr);
  for (const RevlogRow& r : revlog) {
    sqlite3_bind_int64(insert, 1, r.id);
    sqlite3_bind_int64(insert, 2, 1700000000000 + static_cast<sqlite3_int64>(r.card));
    sqlite3_bind_int(insert, 3, r.ease);
    sqlite3_bind_int(insert, 4, r.time);
    sqlite3_bind_int(insert, 5, r.type);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  std::string out(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  sqlite3_close(db);
  return out;
}

inline std::string Zstd(const std::string& bytes) {
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  const std::size_t n = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
  out.resize(n);
  return out;
}

/// Writes a zip holding the named members.
inline void WriteZip(const std::string& path,
                     const std::vector<std::pair<std::string, std::string>>& members) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (zip == nullptr) throw std::runtime_error("zip_open failed");
  for (const auto& [name, bytes] : members) {
    zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
    zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE);
  }
  zip_close(zip);  // reads the buffers, which live until here
}

}  // namespace recallix::testing
