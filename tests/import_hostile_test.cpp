// recallix-import against decks an adversary would craft, each made by the test: the importer
// runs as a process of its own under the address-space, CPU and wall-clock limits the test
// sets, and must refuse (or read) every deck within them, with a message, never by a signal.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "anki_fixture.h"
#include "hostile_decks.h"
#include "import/html.h"
#include "import/readers.h"
#include "program_run.h"
#include "question_file_fixture.h"
#include "saved_environment.h"

namespace recallix::import {
namespace {

namespace fs = std::filesystem;
using recallix::testing::LimitedRun;
using recallix::testing::Limits;
using recallix::testing::ReadBytes;
using recallix::testing::RunProgramLimited;
using recallix::testing::WriteBytes;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

std::string Package(const std::string& member, const std::string& bytes, const fs::path& scratch) {
  const fs::path zip = scratch / "package.zip";
  recallix::testing::WriteZip(zip.string(), {{member, bytes}});
  std::string out = ReadBytes(zip);
  fs::remove(zip);
  return out;
}

// The tables of a collection that are not read, around a `notes` of the case's making.
std::string Collection(const std::string& notes) {
  return recallix::testing::MakeDatabase(
      "CREATE TABLE col (id integer primary key);"
      "CREATE TABLE cards (id integer primary key);" +
      notes);
}

// Nested entities that libxml2's own check on parsing lets through: 235 kB whose text expands
// to 750 MB (one 500 kB entity referenced 1500 times).
std::string LaughingKvtml() {
  std::string laugh;
  while (laugh.size() < 50000) laugh += "laughing ";
  std::string dtd = "<!ENTITY a0 \"" + laugh + "\">\n<!ENTITY a1 \"";
  for (int j = 0; j < 10; ++j) dtd += "&a0;";
  dtd += "\">\n";
  std::string entries;
  for (int i = 0; i < 1500; ++i) {
    entries += "<entry id=\"" + std::to_string(i) +
               "\"><translation id=\"0\"><text>&a1;</text></translation>"
               "<translation id=\"1\"><text>x</text></translation></entry>";
  }
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE kvtml [\n" + dtd +
         "]>\n<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"/><identifier id=\"1\"/>"
         "</identifiers><entries>" +
         entries + "</entries></kvtml>\n";
}

class ImportHostileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }

  LimitedRun Import(const std::vector<std::string>& args, const Limits& limits,
                    const std::string* input = nullptr,
                    const std::vector<std::string>& environment = {}) {
    return RunProgramLimited(RECALLIX_IMPORT, args, dir_.Path(), limits, input, environment);
  }

  recallix::testing::TempDirectory dir_;
};

struct HostileCase {
  const char* name;
  std::function<std::string(const fs::path& scratch)> make;
  const char* message;  ///< In the error line, after "INPUT: error".
  std::size_t memoryMiB = 2048;
};

TEST_F(ImportHostileTest, CraftedDecksAreRefusedWithinTheLimits) {
  const HostileCase cases[] = {
      // 1 MB of zip expanding to 1 GiB.
      {"zip-bomb.apkg",
       [](const fs::path&) { return recallix::testing::ZeroBombZip("collection.anki2", kGiB); },
       ": collection.anki2: is larger than 256 MiB unpacked; refused"},
      // A few hundred bytes that claim 4 GiB.
      {"zip-claims.apkg",
       [](const fs::path&) {
         return recallix::testing::ZeroBombZip("collection.anki2", 1 << 20, 0xFFFFFFFEu, false);
       },
       ": collection.anki2: "},
      {"zstd-bomb.apkg",
       [](const fs::path& s) {
         return Package("collection.anki21b", recallix::testing::ZstdZeros(kGiB), s);
       },
       ": collection.anki21b: holds a database larger than 256 MiB unpacked; refused"},
      {"zstd-claims.apkg",
       [](const fs::path& s) {
         return Package("collection.anki21b", recallix::testing::ZstdClaiming(0xFFFFFFFEull), s);
       },
       ": collection.anki21b: "},
      // A view that never ends.
      {"recursive.apkg",
       [](const fs::path& s) {
         return Package("collection.anki2",
                        Collection("CREATE VIEW notes AS WITH RECURSIVE r(id, flds) AS"
                                   " (SELECT 1, 'q' || char(31) || 'a' UNION ALL"
                                   " SELECT id + 1, flds FROM r) SELECT id, flds FROM r;"),
                        s);
       },
       ": collection.anki2: is not an Anki collection: \"notes\" is a view, not a table; refused"},
      // One field of 300 MB, from a view and from a computed column.
      {"huge-view.apkg",
       [](const fs::path& s) {
         return Package("collection.anki2",
                        Collection("CREATE VIEW notes AS SELECT 1 AS id,"
                                   " printf('%.*c', 300000000, 'x') || char(31) || 'a' AS flds;"),
                        s);
       },
       ": collection.anki2: is not an Anki collection: \"notes\" is a view, not a table; refused"},
      {"computed.apkg",
       [](const fs::path& s) {
         return Package("collection.anki2",
                        Collection("CREATE TABLE notes (id integer primary key, n integer,"
                                   " flds text GENERATED ALWAYS AS"
                                   " (printf('%.*c', 300000000, 'x') || char(31) || 'a'));"
                                   "INSERT INTO notes (id, n) VALUES (1, 1), (2, 2);"),
                        s);
       },
       ": collection.anki2: is not an Anki collection: notes.flds is computed, not stored; "
       "refused"},
      // Cards whose data is a dozen nested replace() over a long text: seconds for each card.
      {"computed-cards.apkg",
       [](const fs::path& s) {
         std::string data = "long";
         for (int i = 0; i < 12; ++i) data = "replace(" + data + ", 'x', 'yy')";
         return Package("collection.anki2",
                        recallix::testing::MakeDatabase(
                            "CREATE TABLE col (id integer primary key, crt integer);"
                            "CREATE TABLE notes (id integer primary key, flds text);"
                            "INSERT INTO notes VALUES (1, 'q1' || char(31) || 'a1'),"
                            " (2, 'q2' || char(31) || 'a2');"
                            "CREATE TABLE cards (id integer primary key, nid integer, ord integer,"
                            " type integer, queue integer, due integer, ivl integer,"
                            " factor integer, reps integer, lapses integer, long text,"
                            " data text GENERATED ALWAYS AS (" +
                            data +
                            "));"
                            "INSERT INTO cards (id, nid, ord, type, queue, due, ivl, factor,"
                            " reps, lapses, long) VALUES"
                            " (1, 1, 0, 2, 2, 10, 5, 2500, 3, 0, printf('%.*c', 1000, 'x')),"
                            " (2, 2, 0, 2, 2, 10, 5, 2500, 3, 0, printf('%.*c', 1000, 'x'));"),
                        s);
       },
       ": collection.anki2: is not an Anki collection: cards.data is computed, not stored; "
       "refused"},
      // 20 MB of tiny cards: five million, which would make 10,021 files.
      {"tiny-cards.tsv",
       [](const fs::path&) {
         std::string deck;
         deck.reserve(20000000);
         for (int i = 0; i < 5000000; ++i) deck += "q\ta\n";
         return deck;
       },
       ": more than 100000 cards (5000000), which would make more than 200 question files; "
       "refused, nothing written",
       512},
      {"triggered.apkg",
       [](const fs::path& s) {
         return Package("collection.anki2",
                        recallix::testing::MakeDatabase(
                            "CREATE TABLE col (id integer primary key);"
                            "CREATE TABLE notes (id integer primary key, flds text);"
                            "CREATE VIEW cards AS SELECT * FROM notes;"),
                        s);
       },
       ": collection.anki2: is not an Anki collection: \"cards\" is a view, not a table; refused"},
      // A billion laughs: ten levels of ten references.
      {"laughs.kvtml", [](const fs::path&) { return LaughingKvtml(); },
       ": its entities expand to more than 8 times the file's size; refused", 256},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path input = dir_.Path() / c.name;
    WriteBytes(input, c.make(dir_.Path()));
    const fs::path output = dir_.Path() / "out.rcq";
    const LimitedRun run =
        Import({"-o", output.string(), input.string()}, Limits{c.memoryMiB, 30, 300});
    EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal << ": " << run.err;
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(run.err.starts_with(input.string() + ": error" + c.message)) << run.err;
    for (const auto& e : fs::directory_iterator(dir_.Path())) {
      EXPECT_FALSE(e.path().filename().string().starts_with("out")) << e.path() << " written";
    }
    fs::remove(input);
  }
}

// Ten thousand clozes in one note make ten thousand questions, each rendered in one pass over
// no more text than it keeps: a fraction of the memory, none of the quadratic time.
TEST_F(ImportHostileTest, ClozesOfOneNoteCostWhatTheyKeep) {
  std::string note;
  for (int n = 1; n <= 10000; ++n) note += "{{c" + std::to_string(n) + "::word" + "}} ";
  const fs::path input = dir_.Path() / "clozes.apkg";
  recallix::testing::WriteZip(input.string(),
                              {{"collection.anki2", recallix::testing::MakeCollection({{note}})}});
  const LimitedRun run =
      Import({"-o", (dir_.Path() / "c.rcq").string(), input.string()}, Limits{512, 30, 300});
  EXPECT_EQ(run.signal, 0) << run.err;
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("10000 questions written"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("10000 questions cut to 1023 bytes"), std::string::npos) << run.err;
}

// What SQLite sorts or keeps aside for a collection stays in memory: nothing is made in the
// temporary folder (TMPDIR, SQLite's own SQLITE_TMPDIR), which is watched while the import runs.
TEST_F(ImportHostileTest, NoTemporaryFileOutsideTheImporter) {
  // Notes whose id is not the table's key: reading them in order needs a sort larger than
  // SQLite's page cache.
  std::string sql =
      "CREATE TABLE notes (id integer, flds text);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
      " INSERT INTO notes SELECT 100000 - i, 'question ' || i || char(31) || 'answer ' ||"
      " i || ' ' || printf('%.*c', 4000, 'z') FROM n;";
  const fs::path input = dir_.Path() / "sorted.apkg";
  WriteBytes(input, Package("collection.anki2", Collection(sql), dir_.Path()));
  const fs::path temporary = dir_.Path() / "tmp";
  fs::create_directory(temporary);
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, temporary.c_str(), IN_CREATE), 0);
  const LimitedRun run =
      Import({"-o", (dir_.Path() / "s.rcq").string(), input.string()}, Limits{2048, 30, 300},
             nullptr, {"TMPDIR=" + temporary.string(), "SQLITE_TMPDIR=" + temporary.string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("3000 questions written"), std::string::npos) << run.err;
  char events[4096];
  EXPECT_LT(read(watch, events, sizeof events), 0) << "a file was made in " << temporary;
  close(watch);
}

// A deck read from a pipe or a FIFO is read once: its format told from the bytes read for the
// deck, none lost.
TEST_F(ImportHostileTest, ADeckFromAPipeOrAFifoIsReadWhole) {
  std::string deck;
  for (int i = 1; i <= 2000; ++i)
    deck += "question " + std::to_string(i) + "\tanswer " + std::to_string(i) + "\n";
  const fs::path out = dir_.Path() / "d.rcq";
  LimitedRun run = Import({"-o", out.string(), "/dev/stdin"}, Limits{}, &deck);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("2000 questions written"), std::string::npos) << run.err;
  fs::remove(dir_.Path() / "d-1.rcq");
  for (int i = 2; i <= 5; ++i) fs::remove(dir_.Path() / ("d-" + std::to_string(i) + ".rcq"));

  // A package through a pipe, which libzip cannot seek in: read into memory.
  const std::string package =
      Package("collection.anki2", recallix::testing::MakeCollection({{"q1", "a1"}, {"q2", "a2"}}),
              dir_.Path());
  run = Import({"-o", out.string(), "/dev/stdin"}, Limits{}, &package);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("2 questions written"), std::string::npos) << run.err;
  fs::remove(out);

  const fs::path fifo = dir_.Path() / "deck.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&] {
    std::ofstream stream(fifo, std::ios::binary);
    stream << deck;
  });
  run = Import({"-o", out.string(), fifo.string()}, Limits{});
  writer.join();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("2000 questions written"), std::string::npos) << run.err;
}

// A FIFO that no program opens for writing: the import gives up after its wait, with a message,
// instead of blocking for ever. The wait passes a hundred times faster under libfaketime.
TEST_F(ImportHostileTest, AFifoNoProgramWritesToIsGivenUpOn) {
  const fs::path fifo = dir_.Path() / "nobody.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<std::string> environment = {"LD_PRELOAD=" RECALLIX_FAKETIME_LIBRARY,
                                          "FAKETIME=+0 x100"};
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's runtime then comes second; it works as well.
  const std::array<const char*, 1> names = {"ASAN_OPTIONS"};
  const recallix::testing::SavedEnvironment saved(names);
  const char* options = std::getenv("ASAN_OPTIONS");
  ::setenv("ASAN_OPTIONS",
           (std::string(options ? options : "") + ":verify_asan_link_order=0").c_str(), 1);
#endif
  const fs::path out = dir_.Path() / "f.rcq";
  const LimitedRun run =
      Import({"-o", out.string(), fifo.string()}, Limits{2048, 30, 8}, nullptr, environment);
  EXPECT_EQ(run.signal, 0) << "ended by signal " << run.signal;
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err, fifo.string() +
                         ": error: a FIFO that no program opened for writing within 10 seconds; "
                         "nothing read\n");
  EXPECT_FALSE(fs::exists(out));
}

// --force replaces the name given. A link another user planted in a shared (sticky) folder is
// replaced itself, its target left alone; a link of the user's own to a file of their own is
// followed, as before.
TEST_F(ImportHostileTest, ForceNeverFollowsAnotherUsersLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  const fs::path deck = dir_.Path() / "deck.tsv";
  WriteBytes(deck, "q1\ta1\nq2\ta2\n");
  const fs::path shared = dir_.Path() / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string precious = "[RECALLIX]\nMaximumQuestion=3\n1=mine\n2=mine\n3=x\n4=y\n";
  const struct {
    const char* name;
    uid_t linkOwner;
    bool followed;
  } cases[] = {{"planted.rcq", 65534, false}, {"own.rcq", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path target = dir_.Path() / (std::string("target-") + c.name);
    WriteBytes(target, precious);
    const fs::path link = shared / c.name;
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    const LimitedRun run = Import({"--force", "-o", link.string(), deck.string()}, Limits{});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::is_symlink(link), c.followed);
    EXPECT_EQ(ReadBytes(target) == precious, !c.followed) << ReadBytes(target);
    EXPECT_NE(ReadBytes(link).find("1=q1\n"), std::string::npos);
  }
}

// The temporary file beside the output has a name no longer than a legal output name allows.
TEST_F(ImportHostileTest, ALongOutputNameIsWritten) {
  const fs::path deck = dir_.Path() / "deck.tsv";
  WriteBytes(deck, "q1\ta1\nq2\ta2\n");
  const fs::path out = dir_.Path() / (std::string(251, 'n') + ".rcq");
  const LimitedRun run = Import({"-o", out.string(), deck.string()}, Limits{});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(out));
}

}  // namespace
}  // namespace recallix::import
