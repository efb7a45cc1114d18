// The Anki package: collection.anki2 (schema 11, the v2 scheduler, as Anki's "support older
// versions" export writes it, which every current Anki, AnkiDroid and third-party reader
// opens) made in memory by SQLite, and zipped by libzip with an empty media list.
#include <nettle/sha1.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/exporter.h"
#include "history/reviewlog.h"
#include "review/schedule.h"
#include "util/messagetext.h"

namespace recallix::exporter {

namespace {

using review::CardState;
using review::UnixTime;

constexpr UnixTime kDay = 86400;

// The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out of
// room. to_chars writes no terminator; the end comes from result.ptr.
std::string Number(std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A JSON string's content.
std::string JsonText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the control character
    // test below. As unsigned they fall through to the last branch, and UTF-8 text is copied
    // unchanged.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (u < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out.push_back(kHex[u >> 4]);
      out.push_back(kHex[u & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The first 32 bits of the SHA-1 of the sort field, as Anki's duplicate check keeps it.
std::int64_t Checksum(std::string_view text) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  std::uint8_t digest[SHA1_DIGEST_SIZE];
  sha1_digest(&context, sizeof digest, digest);
  // The first byte is the most significant. Each is widened before its shift, since a first byte
  // of 128 or more shifted by 24 would not fit an int. "abc", whose digest starts a9 99 3e 36,
  // gives 2845392438.
  return std::int64_t{digest[0]} << 24 | std::int64_t{digest[1]} << 16 |
         std::int64_t{digest[2]} << 8 | std::int64_t{digest[3]};
}

// A note's guid from its deck and number, so that a deck exported again updates the notes an
// earlier import made instead of adding them twice. Anki's own alphabet of 91 characters.
std::string Guid(std::string_view deck, int number) {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+,-./:;<=>?@[]^_`{|}~";
  // A 64-bit FNV-1a hash over the deck name, a zero byte and the number's four bytes, lowest
  // first. Any change to the hash, the alphabet or this order gives every note a new guid, and a
  // repeated import would then add the notes again. A renamed deck has the same effect.
  std::uint64_t h = 14695981039346656037ull;
  const auto mix = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ull; };
  for (const char c : deck) mix(static_cast<unsigned char>(c));
  // Marks where the name ends, so that its last bytes and the number's cannot be taken for each
  // other.
  mix(0);
  for (int shift = 0; shift < 32; shift += 8) mix(static_cast<unsigned char>(number >> shift));
  std::string guid;
  // Writes the hash in base 91, lowest digit first. The loop runs at least once, so even a hash of
  // 0 gives a character; 64 bits need at most ten.
  do {
    guid.push_back(kAlphabet[h % 91]);
    h /= 91;
  } while (h != 0);
  return guid;
}

// sqlite3_close refuses while a statement is still open. MakeAnkiPackage declares its statements
// after the connection, so they are finalized first, also when an exception unwinds.
struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementCloser {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

// The INSERT statements in MakeAnkiPackage name no columns and rely on the order given here; a
// column moved or added must be followed there. As sfld is declared integer, SQLite stores a
// question such as "42" as a number and other text as text.
constexpr char kSchema[] = R"sql(
CREATE TABLE col (id integer PRIMARY KEY, crt integer NOT NULL, mod integer NOT NULL,
  scm integer NOT NULL, ver integer NOT NULL, dty integer NOT NULL, usn integer NOT NULL,
  ls integer NOT NULL, conf text NOT NULL, models text NOT NULL, decks text NOT NULL,
  dconf text NOT NULL, tags text NOT NULL);
CREATE TABLE notes (id integer PRIMARY KEY, guid text NOT NULL, mid integer NOT NULL,
  mod integer NOT NULL, usn integer NOT NULL, tags text NOT NULL, flds text NOT NULL,
  sfld integer NOT NULL, csum integer NOT NULL, flags integer NOT NULL, data text NOT NULL);
CREATE TABLE cards (id integer PRIMARY KEY, nid integer NOT NULL, did integer NOT NULL,
  ord integer NOT NULL, mod integer NOT NULL, usn integer NOT NULL, type integer NOT NULL,
  queue integer NOT NULL, due integer NOT NULL, ivl integer NOT NULL, factor integer NOT NULL,
  reps integer NOT NULL, lapses integer NOT NULL, left integer NOT NULL, odue integer NOT NULL,
  odid integer NOT NULL, flags integer NOT NULL, data text NOT NULL);
CREATE TABLE revlog (id integer PRIMARY KEY, cid integer NOT NULL, usn integer NOT NULL,
  ease integer NOT NULL, ivl integer NOT NULL, lastIvl integer NOT NULL, factor integer NOT NULL,
  time integer NOT NULL, type integer NOT NULL);
CREATE TABLE graves (usn integer NOT NULL, oid integer NOT NULL, type integer NOT NULL);
CREATE INDEX ix_notes_usn ON notes (usn);
CREATE INDEX ix_cards_usn ON cards (usn);
CREATE INDEX ix_revlog_usn ON revlog (usn);
CREATE INDEX ix_cards_nid ON cards (nid);
CREATE INDEX ix_cards_sched ON cards (did, queue, due);
CREATE INDEX ix_revlog_cid ON revlog (cid);
CREATE INDEX ix_notes_csum ON notes (csum);
)sql";

void Exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  // The message belongs to SQLite, so it is copied into `what` and freed before the throw. Freeing
  // a null one does nothing.
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string what = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw std::runtime_error(what);
  }
}

// Compiles only the first statement of `sql`, unlike Exec, which runs all of them.
Statement Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
    throw std::runtime_error(sqlite3_errmsg(db));
  return Statement(s);
}

// Tells recallix-import that the fields are texts exactly, blanks and all, not HTML to tidy
// (import/anki.cpp looks for the same words). Anki's own export of the notes leaves it out.
constexpr char kExactTextMark[] = "\"recallixText\":\"exact\"";

constexpr std::int64_t kModelId = 1342697561419;  // Anki's "Basic" keeps one id everywhere.

// The field order is tied to the notes: Front is 0 and Back is 1, as the question and answer are
// joined in `flds`. "sortf" 0 makes Front the sort field, which is why sfld and csum are taken
// from the question.
std::string ModelJson(std::int64_t mod, std::int64_t deck) {
  const std::string id = Number(kModelId);
  const auto field = [](const char* name, int ord) {
    return std::string("{\"name\":\"") + name + "\",\"ord\":" + std::to_string(ord) +
           ",\"sticky\":false,\"rtl\":false,\"font\":\"Arial\",\"size\":20,\"media\":[]}";
  };
  return "{\"" + id + "\":{\"id\":" + id + ",\"name\":\"Basic\",\"type\":0,\"mod\":" +
         Number(mod) + ",\"usn\":-1,\"sortf\":0,\"did\":" + Number(deck) +
         ",\"tmpls\":[{\"name\":\"Card 1\",\"ord\":0,\"qfmt\":\"{{Front}}\","
         "\"afmt\":\"{{FrontSide}}\\n\\n<hr id=answer>\\n\\n{{Back}}\",\"bqfmt\":\"\","
         "\"bafmt\":\"\",\"did\":null,\"bfont\":\"\",\"bsize\":0}],\"flds\":[" +
         field("Front", 0) + "," + field("Back", 1) +
         "],\"css\":\".card {\\n  font-family: arial;\\n  font-size: 20px;\\n  text-align: "
         "center;\\n  color: black;\\n  background-color: white;\\n}\\n\","
         "\"latexPre\":\"\\\\documentclass[12pt]{article}\\n\\\\special{papersize=3in,5in}\\n"
         "\\\\usepackage[utf8]{inputenc}\\n\\\\usepackage{amssymb,amsmath}\\n"
         "\\\\pagestyle{empty}\\n\\\\setlength{\\\\parindent}{0in}\\n\\\\begin{document}\\n\","
         "\"latexPost\":\"\\\\end{document}\",\"latexsvg\":false,\"req\":[[0,\"any\",[0]]],"
         "\"tags\":[],\"vers\":[]}}";
}

// The name is the one free text here and goes through JsonText; a quote in it would otherwise
// break the JSON of all the decks. "conf" 1 points to the single entry DeckConfigJson writes, so
// the two must keep the same number.
std::string DeckJson(std::int64_t id, const std::string& name, std::int64_t mod) {
  return "{\"id\":" + Number(id) + ",\"name\":\"" + JsonText(name) + "\",\"mod\":" + Number(mod) +
         ",\"usn\":-1,\"lrnToday\":[0,0],\"revToday\":[0,0],\"newToday\":[0,0],"
         "\"timeToday\":[0,0],\"collapsed\":false,\"browserCollapsed\":false,\"desc\":\"\","
         "\"dyn\":0,\"conf\":1,\"extendNew\":0,\"extendRev\":0}";
}

std::string DeckConfigJson(std::int64_t mod) {
  return "{\"1\":{\"id\":1,\"name\":\"Default\",\"mod\":" + Number(mod) +
         ",\"usn\":-1,\"maxTaken\":60,\"autoplay\":true,\"timer\":0,\"replayq\":true,"
         "\"dyn\":false,\"new\":{\"bury\":false,\"delays\":[1.0,10.0],\"initialFactor\":2500,"
         "\"ints\":[1,4,0],\"order\":1,\"perDay\":20},\"lapse\":{\"delays\":[10.0],"
         "\"leechAction\":1,\"leechFails\":8,\"minInt\":1,\"mult\":0.0},\"rev\":{\"bury\":false,"
         "\"ease4\":1.3,\"ivlFct\":1.0,\"maxIvl\":36500,\"perDay\":200,\"hardFactor\":1.2}}}";
}

// The day a time falls on, counted from the collection's first day: both are review days
// (from 04:00 local time), so that Anki's day and the review's agree.
std::int64_t DayNumber(UnixTime t, UnixTime firstDay) {
  // A change to or from summer time puts two day starts an hour off a multiple of 24 hours, and
  // half a day is added to round that away. Thirty days less an hour is 2588400 seconds: with
  // 43200 added the division gives 30, without it 29.
  return (review::ReviewDayOf(t).start - firstDay + kDay / 2) / kDay;
}

// The columns of a card that depend on its review state. The meaning of `due` goes with the type:
// a position for a new card, seconds since 1970 for a learning or relearning one, a day number
// from DayNumber for a review.
struct CardColumns {
  int type = 0;
  int queue = 0;
  std::int64_t due = 0;
  std::int64_t interval = 0;
  int factor = 0;
  int left = 0;
};

CardColumns Columns(const Question& q, std::int64_t position, UnixTime firstDay) {
  const review::MemoryState& m = q.memory;
  const review::Parameters parameters;
  CardColumns c;
  // Anki counts the steps left: the remaining steps of the day a thousand times over and the
  // remaining steps.
  const auto left = [](std::size_t steps, int step) {
    // With two steps, step 0 leaves 2 and gives 2002, step 1 leaves 1 and gives 1001. A step at or
    // past the end still counts as one left, so a card in learning never has none.
    const int remaining = std::max(1, static_cast<int>(steps) - step);
    return remaining * 1000 + remaining;
  };
  switch (m.state) {
    case CardState::kNew:
      c = {0, 0, position, 0, 0, 0};
      break;
    case CardState::kLearning:
      c = {1, 1, m.due, 0, 2500, left(parameters.learningSteps.size(), m.step)};
      break;
    case CardState::kReview: {
      // The interval is the time from the last review to the due time, in whole days and at least
      // 1: 10.4 days give 10, and nine hours, which round to 0, give 1.
      const double days = static_cast<double>(m.due - m.lastReview) / kDay;
      c = {2, 2, DayNumber(m.due, firstDay), std::max<std::int64_t>(1, std::llround(days)), 2500,
           0};
      break;
    }
    case CardState::kRelearning: {
      // The interval comes from the stability here, because the due time of a relearning card is
      // only that of its current step. Type 3 goes with queue 1, the queue learning cards use.
      c = {3, 1, m.due, std::max<std::int64_t>(1, std::llround(m.stability)), 2500,
           left(parameters.relearningSteps.size(), m.step)};
      break;
    }
  }
  // Queue -1 is Anki's suspended. This comes after the switch because each case assigns all of
  // `c`; type, due and interval stay, so the card's schedule is kept while it is suspended.
  if (q.disabled) c.queue = -1;
  return c;
}

std::string ZipPackage(const std::string& collection) {
  zip_error_t error;
  zip_error_init(&error);
  // An empty source in memory that libzip writes the archive into when it is closed.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (buffer == nullptr) throw std::runtime_error(zip_error_strerror(&error));
  // The archive takes over one reference and drops it when closed. This second one, released by
  // `keep`, leaves the finished bytes readable afterwards.
  zip_source_keep(buffer);
  const auto release = [](zip_source_t* s) { zip_source_free(s); };
  std::unique_ptr<zip_source_t, decltype(release)> keep(buffer, release);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error(zip_error_strerror(&error));
  static constexpr char kMedia[] = "{}";
  const auto add = [&](const char* name, const void* data, std::size_t size) {
    // The 0 means libzip neither copies nor frees the data. It reads it only in zip_close, so
    // `data` must stay alive until then; `collection` belongs to the caller and kMedia is static.
    zip_source_t* member = zip_source_buffer(archive, data, size, 0);
    const zip_int64_t index =
        member != nullptr ? zip_file_add(archive, name, member, ZIP_FL_ENC_UTF_8) : -1;
    // A member that was added belongs to the archive; one that was refused is still ours to free.
    // The error text is copied first, because zip_discard destroys the archive that holds it.
    if (index < 0) {
      if (member != nullptr) zip_source_free(member);
      const std::string what = zip_strerror(archive);
      zip_discard(archive);
      throw std::runtime_error(what);
    }
    // The fastest deflate: the collection is mostly text and ids, which pack well at once.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
  };
  add("collection.anki2", collection.data(), collection.size());
  // The size 2 leaves out the terminator, which would not be valid JSON.
  add("media", kMedia, 2);
  // The members are compressed and written here, so this is where most failures would show. On
  // success `archive` is gone and must not be touched; on failure it still exists and has to be
  // discarded.
  if (zip_close(archive) != 0) {
    const std::string what = zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error(what);
  }
  zip_stat_t st;
  if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0)
    throw std::runtime_error(_("the zip archive cannot be read back from memory"));
  std::string bytes(static_cast<std::size_t>(st.size), '\0');
  const zip_int64_t read = zip_source_read(buffer, bytes.data(), st.size);
  zip_source_close(buffer);
  // An error returns -1 and a short read a smaller number, so one comparison catches both.
  if (read != static_cast<zip_int64_t>(st.size)) throw std::runtime_error(_("the zip archive cannot be read back from memory"));
  return bytes;
}

// An interval as Anki's review log keeps it: days for a review, negative seconds for a step.
std::int64_t LogInterval(const review::MemoryState& m, std::int64_t at) {
  // A new card has had no interval yet.
  if (m.state == CardState::kNew) return 0;
  if (m.state == CardState::kReview)
    return std::max<std::int64_t>(1, std::llround(static_cast<double>(m.due - m.lastReview) / kDay));
  // A step due ten minutes after the grade gives -600. The result is at most -1, so it cannot be
  // taken for a number of days or for the 0 of a new card.
  return -std::max<std::int64_t>(1, m.due - at);
}

// The deck's review log as Anki's revlog: every grade not taken back, of a question exported
// with the text it was given on (a grade of an older text is another card's history).
void AddReviewLog(sqlite3* db, sqlite3_stmt* row, const Deck& deck,
                  const std::map<int, std::pair<std::int64_t, std::uint32_t>>& cards,
                  std::set<std::int64_t>& ids) {
  const history::LogContents log = history::ReadLog(history::LogPathOf(deck.path));
  for (const history::LoggedReview& r : history::EffectiveGrades(log.reviews)) {
    const auto card = cards.find(r.question);
    // Skips a question that is not in this export and one whose text has changed since the grade.
    if (card == cards.end() || card->second.second != r.digest) continue;
    // Anki's id is the moment in milliseconds, one a row.
    std::int64_t id = r.moment;
    while (!ids.insert(id).second) ++id;
    // Taken from the moment itself, not from an id that may have been moved on; the due times it
    // is compared with are in seconds.
    const std::int64_t at = r.moment / 1000;
    // The kind of a grade follows from the state the card was in before it: 1 for a review, 2 for
    // relearning, 0 for a new or learning card.
    const int type = r.before.state == CardState::kReview       ? 1
                     : r.before.state == CardState::kRelearning ? 2
                                                                : 0;
    // In the order of the parameters ?1 to ?8 of the revlog statement. The time is held to one
    // minute: 75000 ms are written as 60000.
    const std::int64_t values[] = {id,
                                   card->second.first,
                                   r.grade,
                                   LogInterval(r.after, at),
                                   LogInterval(r.before, at),
                                   r.after.state == CardState::kReview ? 2500 : 0,
                                   std::clamp<std::int64_t>(r.durationMs, 0, 60000),
                                   type};
    for (int i = 0; i < 8; ++i) sqlite3_bind_int64(row, i + 1, values[i]);
    if (sqlite3_step(row) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
    // A statement must be reset before it can be bound again. The old values survive the reset,
    // but all eight are replaced for the next row.
    sqlite3_reset(row);
  }
}

}  // namespace

std::string FieldHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // One pass over the source text, so the & of an entity just written is not escaped a second
    // time.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case ' ':
        // The three characters become one line break: "a / b" gives "a<br>b", while "a/b" stays as
        // it is. The loop's own step adds to the 2, so the closing blank is used up: " / / " gives
        // one break and then "/ ". Near the end substr returns fewer characters and the test
        // fails.
        if (text.substr(i, 3) == " / ") {
          out += "<br>";
          i += 2;
          break;
        }
        [[fallthrough]];
      default: out.push_back(c);
    }
  }
  return out;
}

// The card's memory as JSON: stability, difficulty and time of the last review. A card in review
// also carries its due time in seconds, since the due column keeps only the day for it. A new card
// has no memory to tell and gives an empty object.
std::string CardData(const review::MemoryState& m) {
  if (m.state == CardState::kNew) return "{}";
  std::string data = "{\"s\":" + ShortestText(m.stability) + ",\"d\":" + ShortestText(m.difficulty) +
                     ",\"lrt\":" + Number(m.lastReview);
  // Anki's custom data: a JSON object in a string, which Anki keeps with the card.
  if (m.state == CardState::kReview) data += ",\"cd\":\"{\\\"due\\\":" + Number(m.due) + "}\"";
  return data + "}";
}

// Builds the whole collection in memory and returns the bytes of the package. The ids of decks and
// cards are fixed before the rows that refer to them are written: first the deck list and the col
// row, then for each deck its log, notes and cards. A failure of SQLite or libzip throws, and no
// partial package is returned.
std::string MakeAnkiPackage(const std::vector<Deck>& decks, UnixTime now) {
  // The first day of the collection is the review day of the earliest due time, or today's if
  // nothing is due earlier. An overdue card therefore never gets a negative day number.
  UnixTime earliest = now;
  for (const Deck& deck : decks)
    for (const Question& q : deck.questions)
      if (q.memory.state != CardState::kNew) earliest = std::min(earliest, q.memory.due);
  const UnixTime firstDay = review::ReviewDayOf(earliest).start;
  const std::int64_t millis = now * 1000;

  sqlite3* raw = nullptr;
  if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails, and it has to be closed all
    // the same.
    sqlite3_close(raw);
    throw std::runtime_error(_("cannot open an SQLite database in memory"));
  }
  std::unique_ptr<sqlite3, SqliteCloser> db(raw);
  // The database is thrown away on any error, so there is nothing to roll back or to keep through
  // a crash.
  Exec(db.get(), "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  Exec(db.get(), kSchema);
  Exec(db.get(), "BEGIN");

  // Every deck and the parents its name implies: Anki makes them too, but older readers
  // show a deck whose parent is missing at the top.
  std::vector<std::string> names;
  for (const Deck& deck : decks) {
    // "A::B::C" adds "A" and "A::B" here and itself below. The search goes on two characters
    // further to get past the separator.
    for (std::size_t at = deck.name.find("::"); at != std::string::npos;
         at = deck.name.find("::", at + 2))
      names.push_back(deck.name.substr(0, at));
    names.push_back(deck.name);
  }
  // deckId searches by halves and takes the position as part of the id, so the names must be
  // sorted and each present once; decks that share a parent add it several times.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  // With `now` at 1000, the names "A" and "A::B" get 1000001 and 1000002. The name must be in the
  // list, as an unknown one would get the id of its neighbour. The list must not change after the
  // first call.
  const auto deckId = [&](const std::string& name) {
    return millis + 1 +
           (std::lower_bound(names.begin(), names.end(), name) - names.begin());
  };
  std::string decksJson = "{\"1\":" + DeckJson(1, "Default", now);
  for (const std::string& name : names)
    decksJson += ",\"" + Number(deckId(name)) + "\":" + DeckJson(deckId(name), name, now);
  decksJson += "}";

  std::size_t total = 0;
  for (const Deck& deck : decks) total += deck.questions.size();
  // The list of names is empty only when there are no decks, and then decks.front() must not be
  // read; the Default deck, id 1, stands in.
  const std::int64_t firstDeck = names.empty() ? 1 : deckId(decks.front().name);
  // "nextPos" follows the last position given below: three questions take 1 to 3 and leave 4.
  const std::string conf =
      "{\"schedVer\":2,\"curDeck\":" + Number(firstDeck) + ",\"activeDecks\":[" +
      Number(firstDeck) + "],\"nextPos\":" + Number(static_cast<std::int64_t>(total + 1)) +
      ",\"sortType\":\"noteFld\",\"sortBackwards\":false,\"addToCur\":true,"
      "\"collapseTime\":1200,\"estTimes\":true,\"dueCounts\":true,\"curModel\":" +
      Number(kModelId) + ",\"newSpread\":0,\"timeLim\":0,\"fsrs\":true," + kExactTextMark + "}";
  {
    // Parameter ?2 fills both mod and scm, in milliseconds, while crt, the first day, is in
    // seconds. The 11 is the schema version.
    Statement col = Prepare(db.get(),
                            "INSERT INTO col VALUES (1, ?1, ?2, ?2, 11, 0, 0, 0, ?3, ?4, ?5, ?6, '{}')");
    sqlite3_bind_int64(col.get(), 1, firstDay);
    sqlite3_bind_int64(col.get(), 2, millis);
    sqlite3_bind_text(col.get(), 3, conf.c_str(), -1, SQLITE_TRANSIENT);
    const std::string models = ModelJson(now, firstDeck);
    sqlite3_bind_text(col.get(), 4, models.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(col.get(), 5, decksJson.c_str(), -1, SQLITE_TRANSIENT);
    const std::string dconf = DeckConfigJson(now);
    sqlite3_bind_text(col.get(), 6, dconf.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(col.get()) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
  }
  Statement note = Prepare(db.get(),
                           "INSERT INTO notes VALUES (?1, ?2, ?3, ?4, -1, '', ?5, ?6, ?7, 0, '')");
  // Parameter ?1 fills both the card's id and its note's: each note has one card, and the two
  // share a number.
  Statement card = Prepare(db.get(),
                           "INSERT INTO cards VALUES (?1, ?1, ?2, 0, ?3, -1, ?4, ?5, ?6, ?7, ?8, "
                           "?9, ?10, ?11, 0, 0, 0, ?12)");
  Statement revlog = Prepare(db.get(), "INSERT INTO revlog VALUES (?1, ?2, -1, ?3, ?4, ?5, ?6, ?7, ?8)");
  std::set<std::int64_t> logIds;
  std::int64_t id = millis;
  std::int64_t position = 0;
  std::string fields;
  for (const Deck& deck : decks) {
    const std::int64_t did = deckId(deck.name);
    std::map<int, std::pair<std::int64_t, std::uint32_t>> cards;  // number: card id, digest
    // Runs ahead through the ids that the loop over the notes gives out below, so that the log can
    // name cards not yet written. Both loops must take the questions in the same order and step
    // once for each.
    std::int64_t next = id;
    for (const Question& q : deck.questions)
      cards[q.number] = {++next, review::QuestionDigest(q.question, q.answer)};
    AddReviewLog(db.get(), revlog.get(), deck, cards, logIds);
    for (const Question& q : deck.questions) {
      ++id;
      ++position;
      fields = FieldHtml(q.question);
      // The character Anki puts between the fields of a note; the question comes first, as in
      // ModelJson.
      fields.push_back('\x1f');
      fields += FieldHtml(q.answer);
      sqlite3_bind_int64(note.get(), 1, id);
      const std::string guid = Guid(deck.name, q.number);
      sqlite3_bind_text(note.get(), 2, guid.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(note.get(), 3, kModelId);
      sqlite3_bind_int64(note.get(), 4, now);
      // SQLite reads `fields` in place without a copy, so it must not change before the step
      // below. The next round changes it only after the reset.
      sqlite3_bind_text(note.get(), 5, fields.data(), static_cast<int>(fields.size()),
                        SQLITE_STATIC);
      // The sort field is the plain question, not its HTML, and Checksum below gets the same text.
      sqlite3_bind_text(note.get(), 6, q.question.data(), static_cast<int>(q.question.size()),
                        SQLITE_STATIC);
      sqlite3_bind_int64(note.get(), 7, Checksum(q.question));
      if (sqlite3_step(note.get()) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db.get()));
      sqlite3_reset(note.get());

      const CardColumns c = Columns(q, position, firstDay);
      const std::string data = CardData(q.memory);
      // In the order of ?1 to ?11 of the cards statement; the text of CardData follows as ?12.
      const std::int64_t values[] = {id,         did,     now,       c.type,
                                     c.queue,    c.due,   c.interval, c.factor,
                                     q.memory.reviews, q.memory.lapses, c.left};
      for (int i = 0; i < 11; ++i) sqlite3_bind_int64(card.get(), i + 1, values[i]);
      sqlite3_bind_text(card.get(), 12, data.c_str(), static_cast<int>(data.size()),
                        SQLITE_TRANSIENT);
      if (sqlite3_step(card.get()) != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db.get()));
      sqlite3_reset(card.get());
    }
  }
  note.reset();
  card.reset();
  revlog.reset();
  Exec(db.get(), "COMMIT");
  sqlite3_int64 size = 0;
  // Gives the bytes the database would have as a file. It comes after the COMMIT so that every row
  // is in it. The buffer is SQLite's, hence the copy and sqlite3_free.
  unsigned char* bytes = sqlite3_serialize(db.get(), "main", &size, 0);
  if (bytes == nullptr) throw std::runtime_error(_("the collection cannot be serialized"));
  const std::string collection(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  sqlite3_free(bytes);
  return ZipPackage(collection);
}

}  // namespace recallix::exporter
