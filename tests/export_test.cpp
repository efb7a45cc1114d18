// recallix-export: every question, answer and state comes back through recallix-import byte
// for byte (Anki package, CSV and TSV with the schedule), over the examples, texts that break
// naive writers and a collection of 20,000 questions; a reader no one here wrote sees the same
// notes, decks and due dates; bad input writes nothing.
#include "export/exporter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "history/reviewlog.h"
#include "import/importer.h"
#include "platform/files/profile.h"
#include "platform/files/profile_format.h"
#include "program_run.h"
#include "question_file_fixture.h"
#include "questionfile/format.h"
#include "review/deck.h"
#include "review/schedule.h"
#include "wide_text.h"

namespace recallix::exporter {
namespace {

namespace fs = std::filesystem;
using recallix::testing::ReadBytes;
using recallix::testing::WriteBytes;
using review::CardState;
using review::MemoryState;

constexpr review::UnixTime kNow = 1767600000;  // 2026-01-05T08:00:00Z

// A question as a file holds it and as it must come back: its texts and its state line.
struct Seen {
  std::string question;
  std::string answer;
  std::string state;
  friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{" << s.question << " | " << s.answer << " | " << s.state << "}";
}

std::string Entry(const fs::path& file, const char* section, const std::string& key) {
  char buffer[1024];
  win::GetPrivateProfileString(section, key.c_str(), "", buffer, sizeof buffer, file.c_str());
  return buffer;
}

// Every question of `files` that has an answer, in order.
std::vector<Seen> SeenIn(const std::vector<fs::path>& files) {
  std::vector<Seen> seen;
  for (const fs::path& file : files) {
    const review::Deck deck = review::LoadDeck(file.c_str());
    EXPECT_TRUE(review::UsableMaximumQuestion(deck.maximumQuestion)) << file;
    for (const auto& q : deck.questions) {
      if (q.missing || q.answerMissing) continue;
      seen.push_back({Entry(file, kSection, EntryKey(static_cast<std::int16_t>(q.number)).c_str()),
                      Entry(file, kSection, EntryKey(static_cast<std::int16_t>(q.number + 1)).c_str()),
                      q.memory.state == CardState::kNew
                          ? std::string()
                          : review::FormatStateLine({q.memory, q.digest})});
    }
  }
  return seen;
}

// Texts that trip a writer which quotes, escapes or trims by half: blanks around and inside,
// quotes, separators, markup and entities, line-break stand-ins, right-to-left and combining
// script, the guard of a text beginning with "!", a cloze and a sound tag that are only text,
// and an entry of the full 1023 bytes.
const std::vector<std::pair<std::string, std::string>>& HostileTexts() {
  static const std::vector<std::pair<std::string, std::string>> texts = {
      {"\"  leading and trailing blanks  \"", "\"\ttab first\""},
      {"two  blanks,   three   ", "\"a \"quoted\" word\""},
      {"comma, semicolon; tab\there", "\"\"double quoted\"\"'"},
      {"<b>not bold</b> &amp; not an entity &lt;", "a < b > c & d"},
      {"line / break / stand-ins", "a/b and a /b and a/ b"},
      {"عربي: ما عاصمة مصر؟", "עברית ‏and mixed‎ text"},
      {"e\xCC\x81 combining, 😀 emoji, non\xC2\xA0" "breaking", "zero\xE2\x80\x8Bwidth"},
      {"\xE2\x81\xA0!not missing", "key=value = more"},
      {"{{c1::not a cloze}}", "[sound:not-media.mp3]"},
      {"#separator:tab", "'single quoted'"},
      {std::string(1023, 'x'), std::string(1020, 'y') + "\xC3\xA9" + "z"},
      {"back\\slash \\n", "%s %d %n"},
  };
  return texts;
}

std::string StateFor(int i, const std::string& q, const std::string& a) {
  MemoryState m;
  switch (i % 5) {
    case 0:
      return "";
    case 1:
      m = {CardState::kLearning, 2.3065, 2.11121424, 1, 0, 1, kNow + 600 + i, kNow - 7};
      break;
    case 2:
      m = {CardState::kReview, 12.5 + i, 5.25, 4, 1, 0, kNow + 86400 * (i % 40) + 3 * i,
           kNow - 86400 * 3 - i};
      break;
    case 3:
      m = {CardState::kRelearning, 0.75, 8.5, 7, 2, 0, kNow - 3600 + i, kNow - 4200};
      break;
    case 4:  // overdue by days, before the collection's first day would otherwise be
      m = {CardState::kReview, 30, 3.5, 3, 0, 0, kNow - 86400 * 9 - 17 * i, kNow - 86400 * 40};
      break;
  }
  return review::FormatStateLine({m, review::QuestionDigest(q, a)});
}

// A question file of `pairs` (as the file spells them: quotes kept), every third question
// disabled and states of every kind, each earned on the texts as the drill shows them.
std::string QuestionFile(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string file = "[RECALLIX]\nMaximumQuestion=" + std::to_string(2 * pairs.size() - 1) + "\n";
  std::string status(2 * pairs.size() + 1, '0');
  std::string review = "[RECALLIX REVIEW]\n";
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto& [q, a] = pairs[i];
    file += std::to_string(2 * i + 1) + "=" + q + "\n";
    file += std::to_string(2 * i + 2) + "=" + a + "\n";
    if (i % 3 == 2) status[2 * i + 1] = '2';
    const std::string state = StateFor(static_cast<int>(i), std::string(win::profile_detail::ReadValue(q)),
                                       std::string(win::profile_detail::ReadValue(a)));
    if (!state.empty()) review += std::to_string(2 * i + 1) + "=" + state + "\n";
  }
  return file + "PriorityList=" + status + "\n" + review;
}

class ExportTest : public ::testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return dir_.Path() / name; }

  // Exports `inputs` to OUT, imports OUT again and gives back what the import wrote.
  std::vector<fs::path> RoundTrip(const std::vector<std::string>& inputs, const std::string& out,
                                  bool schedule) {
    ExportOptions options;
    options.inputs = inputs;
    options.output = Path(out).string();
    options.schedule = schedule;
    options.now = kNow;
    const ExportResult exported = RunExport(options);
    EXPECT_EQ(exported.status, 0) << exported.message;
    import::ImportOptions back;
    back.input = options.output;
    back.output = Path(out + ".rcq").string();
    const import::ImportResult imported = import::RunImport(back);
    EXPECT_EQ(imported.status, 0) << imported.message;
    return {imported.written.begin(), imported.written.end()};
  }

  testing::TempDirectory dir_;
};

TEST_F(ExportTest, EveryQuestionAnswerAndStateComesBackThroughTheImporter) {
  // The examples as they ship, the hostile texts, and a collection of 20,000 questions in
  // folders (40 files of 499 questions and one of 40).
  const std::vector<std::pair<std::string, std::string>> examples = {
      {"capitals", RECALLIX_SOURCE_DIR "/examples/capitals.rcq"},
      {"science", RECALLIX_SOURCE_DIR "/examples/science.rcq"},
      {"french", RECALLIX_SOURCE_DIR "/examples/french-vocabulary.rcq"}};
  WriteBytes(Path("hostile.rcq"), QuestionFile(HostileTexts()));
  const fs::path collection = Path("collection");
  std::vector<fs::path> collectionFiles;
  for (int f = 0; f < 41; ++f) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int q = 0; q < (f < 40 ? 499 : 40); ++q)
      pairs.emplace_back("Question " + std::to_string(f) + "." + std::to_string(q) + " ∑",
                         "Answer, \"" + std::to_string(q * 7) + "\"");
    const fs::path file = collection / ("part" + std::to_string(f / 10)) /
                          ("deck" + std::string(f < 10 ? "0" : "") + std::to_string(f) + ".rcq");
    fs::create_directories(file.parent_path());
    WriteBytes(file, QuestionFile(pairs));
    collectionFiles.push_back(file);
  }
  std::sort(collectionFiles.begin(), collectionFiles.end());
  ASSERT_EQ(SeenIn(collectionFiles).size(), 20000u);

  struct Case {
    std::vector<std::string> inputs;
    std::vector<fs::path> files;
  };
  std::vector<Case> cases;
  for (const auto& [name, path] : examples) cases.push_back({{path}, {path}});
  cases.push_back({{Path("hostile.rcq").string()}, {Path("hostile.rcq")}});
  cases.push_back({{collection.string()}, collectionFiles});
  int n = 0;
  for (const Case& c : cases) {
    const std::vector<Seen> original = SeenIn(c.files);
    ASSERT_FALSE(original.empty());
    for (const char* extension : {".apkg", ".csv", ".tsv"}) {
      SCOPED_TRACE(c.inputs.front() + " as " + extension);
      const std::vector<Seen> back =
          SeenIn(RoundTrip(c.inputs, "out" + std::to_string(n++) + extension, true));
      ASSERT_EQ(back.size(), original.size());
      for (std::size_t i = 0; i < back.size(); ++i) ASSERT_EQ(back[i], original[i]) << "question " << i;
    }
  }
}

TEST_F(ExportTest, SeparatedTextIsQuotedAsRfc4180AndNamesItsColumns) {
  WriteBytes(Path("q.rcq"), "[RECALLIX]\nMaximumQuestion=3\n1=a,b\n2=say \"hi\"\n3=plain\n4=tab\there\n");
  ExportOptions options{{Path("q.rcq").string()}, Path("q.csv").string()};
  ASSERT_EQ(RunExport(options).status, 0);
  EXPECT_EQ(ReadBytes(Path("q.csv")), "Question,Answer\r\n\"a,b\",\"say \"\"hi\"\"\"\r\nplain,tab\there\r\n");
  options.output = Path("q.tsv").string();
  options.schedule = true;
  ASSERT_EQ(RunExport(options).status, 0);
  EXPECT_EQ(ReadBytes(Path("q.tsv")),
            "Question\tAnswer\tDeck\tState\tDue\tStability\tDifficulty\tReviews\tLapses\tStep\t"
            "Last review\r\na,b\t\"say \"\"hi\"\"\"\tq\tnew\t\t\t\t0\t0\t0\t\r\nplain\t\"tab\there\"\tq\tnew\t\t\t\t0\t0\t0\t\r\n");
}

TEST_F(ExportTest, BadInputOrAnOutputThatExistsWritesNothing) {
  WriteBytes(Path("good.rcq"), "[RECALLIX]\nMaximumQuestion=1\n1=q\n2=a\n");
  WriteBytes(Path("even.rcq"), "[RECALLIX]\nMaximumQuestion=2\n1=q\n2=a\n");
  WriteBytes(Path("wide.rcq"), testing::EncodeWide(U"[RECALLIX]\nMaximumQuestion=1\n1=q\n2=a\n",
                                                   win::TextEncoding::kUtf16LittleEndian, true));
  WriteBytes(Path("taken.apkg"), "keep me");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;  // the start of what stderr says
    const char* untouched;
  };
  const std::string good = Path("good.rcq").string();
  const Case cases[] = {
      {{"-o", Path("a.apkg").string(), good, Path("missing.rcq").string()}, 1,
       Path("missing.rcq").string() + ": error: no such file; nothing written", "a.apkg"},
      {{"-o", Path("b.csv").string(), good, Path("even.rcq").string()}, 1,
       Path("even.rcq").string() + ": error: not a question file the drill loads", "b.csv"},
      {{"-o", Path("c.tsv").string(), Path("wide.rcq").string()}, 1,
       Path("wide.rcq").string() + ": error: text in UTF-16 or UTF-32", "c.tsv"},
      {{"-o", Path("taken.apkg").string(), good}, 1,
       Path("taken.apkg").string() + ": error: exists", nullptr},
      {{"-o", good, "--format", "csv", "--force", good}, 1, good + ": error: is an input", nullptr},
      {{"-o", Path("d.txt").string(), good}, 2, "recallix-export: cannot tell the format", "d.txt"},
      {{"-o", Path("e.csv").string(), "--format", "xls", good}, 2,
       "recallix-export: --format needs apkg, csv or tsv", "e.csv"},
      {{good}, 2, "recallix-export: no OUT given", nullptr},
  };
  const std::string goodBytes = ReadBytes(good);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const testing::ProgramRun run = testing::RunProgram(RECALLIX_EXPORT, c.args, {}, dir_.Path());
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message) << run.err;
    if (c.untouched != nullptr) {
      EXPECT_FALSE(fs::exists(Path(c.untouched)));
    }
  }
  EXPECT_EQ(ReadBytes(Path("taken.apkg")), "keep me");
  EXPECT_EQ(ReadBytes(good), goodBytes);
  // A folder holds the decks, the copies a sync tool left beside one of them do not count.
  fs::create_directories(Path("decks/sub"));
  WriteBytes(Path("decks/sub/x.rcq"), "[RECALLIX]\nMaximumQuestion=1\n1=q\n2=a\n");
  WriteBytes(Path("decks/sub/x.sync-conflict-20270105-031500-ABCDEFG.rcq"), "broken");
  const testing::ProgramRun run = testing::RunProgram(
      RECALLIX_EXPORT, {"-o", Path("f.csv").string(), Path("decks").string()}, {}, dir_.Path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "recallix-export: 1 question written to " + Path("f.csv").string() +
                         " (1 deck)\n");
}

// The package's collection, read back with SQLite: one integer row per line of `sql`.
std::vector<std::vector<std::int64_t>> Rows(const std::string& package, const char* sql) {
  int error = 0;
  zip_t* zip = zip_open(package.c_str(), ZIP_RDONLY, &error);
  if (zip == nullptr) return {};
  zip_stat_t st;
  zip_stat(zip, "collection.anki2", 0, &st);
  std::string bytes(st.size, '\0');
  zip_file_t* member = zip_fopen(zip, "collection.anki2", 0);
  zip_fread(member, bytes.data(), st.size);
  zip_fclose(member);
  zip_close(zip);
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  auto* data = static_cast<unsigned char*>(sqlite3_malloc64(bytes.size()));
  std::memcpy(data, bytes.data(), bytes.size());
  sqlite3_deserialize(db, "main", data, bytes.size(), bytes.size(),
                      SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
  std::vector<std::vector<std::int64_t>> rows;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) {
    rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(s); ++i) rows.back().push_back(sqlite3_column_int64(s, i));
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

// The review log beside a deck becomes Anki's revlog: each grade not taken back, of a question
// with the text it was given on, on its card.
TEST_F(ExportTest, TheReviewLogBecomesAnkisRevlog) {
  const std::string deck = Path("d.rcq");
  WriteBytes(deck, "[RECALLIX]\nMaximumQuestion=3\n1=q1\n2=a1\n3=q3\n4=a3\n");
  history::LoggedReview good;
  good.moment = kNow * 1000 - 5000;
  good.question = 3;
  good.digest = review::QuestionDigest("q3", "a3");
  good.grade = 3;
  good.durationMs = 4200;
  good.after = {CardState::kLearning, 2.3, 2.1, 1, 0, 1, kNow + 600, kNow - 5};
  history::LoggedReview taken = good;  // given, then taken back
  taken.moment -= 60000;
  taken.grade = 1;
  history::LoggedReview undo;
  undo.kind = history::LogKind::kUndone;
  undo.moment = taken.moment + 1000;
  undo.question = 3;
  undo.digest = good.digest;
  undo.undoes = taken.moment;
  history::LoggedReview other = good;  // of a text the question no longer has
  other.moment -= 120000;
  other.question = 1;
  other.digest = review::QuestionDigest("old", "a1");
  for (const auto* r : {&other, &taken, &undo, &good})
    ASSERT_TRUE(history::AppendToLog(history::LogPathOf(deck), *r));
  ExportOptions options{{deck}, Path("d.apkg").string()};
  options.now = kNow;
  ASSERT_EQ(RunExport(options).status, 0);
  // id, the card of question 3 (the second), ease, interval (a step: negative seconds), the
  // interval before (new: 0), time, type (learning).
  const auto cards = Rows(Path("d.apkg").string(), "SELECT id FROM cards ORDER BY id");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(Rows(Path("d.apkg").string(),
                 "SELECT id, cid, ease, ivl, lastIvl, time, type FROM revlog"),
            (std::vector<std::vector<std::int64_t>>{
                {good.moment, cards[1][0], 3, -605, 0, 4200, 0}}));
}

// What a reader of Anki packages that no one here wrote sees: the notes' fields, the decks
// named after the files and folders, each card's queue and its due date.
TEST_F(ExportTest, AThirdPartyReaderSeesTheSameNotesDecksAndDueDates) {
  fs::create_directories(Path("lang/french"));
  WriteBytes(Path("lang/french/verbs.rcq"), QuestionFile(HostileTexts()));
  WriteBytes(Path("lang/capitals.rcq"),
             QuestionFile({{"France?", "Paris"}, {"Spain?", "Madrid"}, {"Peru?", "Lima"}}));
  ExportOptions options{{Path("lang").string()}, Path("lang.apkg").string()};
  options.now = kNow;
  ASSERT_EQ(RunExport(options).status, 0);
  const testing::ProgramRun run = testing::RunProgram(
      RECALLIX_NODE, {RECALLIX_ANKI_READER_SCRIPT, RECALLIX_ANKI_READER_MODULE, Path("lang.apkg")},
      {}, dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  // The files as the exporter reads them, in the order it writes them.
  std::vector<Deck> decks;
  std::string error;
  decks.push_back(ReadDeck(Path("lang/capitals.rcq"), "lang::capitals", error));
  decks.push_back(ReadDeck(Path("lang/french/verbs.rcq"), "lang::french::verbs", error));
  std::string expected;
  for (const Deck& deck : decks) {
    for (const Question& q : deck.questions) {
      const MemoryState& m = q.memory;
      // Anki's due: a new card's place, a learning step's time, a review's day.
      std::string due = "\"position\"";
      if (m.state == CardState::kReview) due = "\"day " + review::ReviewDayOf(m.due).name + "\"";
      else if (m.state != CardState::kNew) due = std::to_string(m.due);
      expected += deck.name + " | " + FieldHtml(q.question) + " | " + FieldHtml(q.answer) + " | " +
                  std::to_string(static_cast<int>(m.state)) + " " + (q.disabled ? "-1" : "q") +
                  " " + due + "\n";
    }
  }
  // The reader's JSON, put in the same shape by a small script of node's own.
  const std::string shape = R"js(
    const {crt, cards} = JSON.parse(require('fs').readFileSync(0, 'utf8'));
    let position = 0;
    for (const c of cards) {
      ++position;
      const day = (t) => { const d = new Date((t + 43200) * 1000);
        return d.toISOString().slice(0, 10); };
      const due = c.type === 0 ? (c.due === position ? '"position"' : 'wrong ' + c.due)
                : c.type === 2 ? '"day ' + day(crt + c.due * 86400) + '"' : String(c.due);
      const queue = c.queue === -1 ? '-1' : 'q';
      process.stdout.write(`${c.deck} | ${c.fields[0]} | ${c.fields[1]} | ${c.type} ${queue} ${due}\n`);
    })js";
  WriteBytes(Path("reader.json"), run.out);
  WriteBytes(Path("shape.js"), shape);
  const testing::ProgramRun shaped = testing::RunProgram(
      "/bin/sh", {"-c", std::string(RECALLIX_NODE) + " shape.js < reader.json"}, dir_.Path(),
      dir_.Path());
  ASSERT_EQ(shaped.status, 0) << shaped.err;
  EXPECT_EQ(shaped.out, expected);
}

}  // namespace
}  // namespace recallix::exporter
