// recallix-import end to end: each kind of deck, made by the test, imported into a fresh
// directory; every file written is loaded as the drill loads it (only the first-time message).
// The failures (corrupt zip, truncated database, malformed XML, unknown format, ...) leave no
// file behind. The program itself is run for its exit codes, help and refusal to replace.
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "anki_fixture.h"
#include "check/check.h"
#include "history/reviewlog.h"
#include "migrate/move.h"
#include "import/importer.h"
#include "import/questionwriter.h"
#include "import/readers.h"
#include "platform/files/profile.h"
#include "platform/windows/testseam.h"
#include "program_run.h"
#include "question_file_fixture.h"
#include "questionfile/format.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"
#include "questionfile/settings.h"
#include "review/deck.h"
#include "review/schedule.h"
#include "wide_text.h"

namespace recallix::import {
namespace {

using recallix::testing::ProgramRun;
using recallix::testing::RunProgram;

namespace fs = std::filesystem;
using recallix::testing::ReadBytes;
using recallix::testing::WriteBytes;

// Reads one entry the way the drill does, through the profile call, so surrounding blanks and one
// pair of outer quotes are already gone from the result. A missing key gives "!", which
// ExpectOpensInDrill takes as the sign of a gap. Question k of a file has the number 2k-1 and its
// answer 2k.
std::string Entry(const fs::path& file, int n) {
  char text[kEntryTextSize];
  win::GetPrivateProfileString(kSection, EntryKey(static_cast<std::int16_t>(n)).c_str(), "!", text,
                               sizeof text, file.c_str());
  return text;
}

class ImportTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes the framework skip the test body, so no test goes on with an
  // empty path and writes into the current directory.
  void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }
  // OpenFile() is state shared by the whole process, and ExpectOpensInDrill fills it in. Clearing
  // it here keeps one test's file name and flags from reaching the next test.
  void TearDown() override { OpenFile() = {}; }

  // Writes the bytes as they are, with no change of encoding or line ends. The extension in the
  // name is part of the test where the format depends on it: the same kind of tab-separated text
  // imports as plain.tsv and is refused as text.apkg.
  fs::path Input(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_.Path() / name;
    WriteBytes(path, bytes);
    return path;
  }

  // Calls the importer in this process, without its command line. The flag given is apart from
  // languages because a pair that was asked for is treated differently: a word list imports with
  // the default pair, but {1, 0} with the flag set is an error. The force option keeps its default
  // here, so tests that replace a file fill in ImportOptions themselves.
  ImportResult Import(const fs::path& input, Languages languages = {}, bool given = false) {
    ImportOptions options;
    options.input = input.string();
    options.output = (dir_.Path() / "out.rcq").string();
    options.languages = languages;
    options.languagesGiven = given;
    return RunImport(options);
  }

  // The questions and answers of a written file, in order, as the drill reads them.
  std::vector<std::pair<std::string, std::string>> Cards(const fs::path& file) {
    // MaximumQuestion is the number of the last question, not a count of cards. Two cards give 3,
    // and the loop visits 1 and 3 and pairs them with 2 and 4. A missing file or key gives 0 and
    // so an empty list, which then fails the comparison with the expected cards.
    const int maximum = win::GetPrivateProfileInt(kSection, kMaximumQuestionKey, 0, file.c_str());
    std::vector<std::pair<std::string, std::string>> cards;
    for (int q = 1; q <= maximum; q += 2) cards.emplace_back(Entry(file, q), Entry(file, q + 1));
    return cards;
  }

  // Opens the file as File | Open does: only "Default Priority Settings Will Be Written" comes
  // up, and the file is usable; it holds nothing but the section, MaximumQuestion and entries.
  void ExpectOpensInDrill(const fs::path& file) {
    SCOPED_TRACE(file.string());
    const std::string bytes = ReadBytes(file);
    std::size_t lines = 0;
    // The loop condition moves at to the next line break and the increment steps past it. Without
    // that step the same break would be found for ever.
    for (std::size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos; ++at) ++lines;
    const int maximum = win::GetPrivateProfileInt(kSection, kMaximumQuestionKey, 0, file.c_str());
    // The section and its count must be the first bytes of the file, in this order and without
    // blanks, so a byte order mark or a comment line before them would fail here.
    EXPECT_TRUE(bytes.starts_with("[RECALLIX]\nMaximumQuestion=" + std::to_string(maximum) + "\n"));
    // The review's section, when the deck brought states, follows with a line for each.
    std::size_t states = 0;
    // The match begins at the line break that ends the last entry, so counting starts one byte
    // later, at the bracket. The count therefore includes the section's own heading line: four
    // states give 5.
    if (const std::size_t review = bytes.find("\n[RECALLIX REVIEW]\n");
        review != std::string::npos) {
      for (std::size_t at = review + 1; (at = bytes.find('\n', at)) != std::string::npos; ++at) {
        ++states;
      }
    }
    // The 3 stands for the section line, the MaximumQuestion line and the last answer, whose
    // number is one above the maximum. With seven cards, four of them with states, the maximum is
    // 13 and the file has 13 + 3 + 5 = 21 lines.
    EXPECT_EQ(lines, static_cast<std::size_t>(maximum) + 3 + states)
        << "section, maximum and entries only, and the review's states";
    // Runs one past the maximum because the last answer has that number. A question whose own text
    // begins with "!" still passes, since the writer puts a guard before it.
    for (int n = 1; n <= maximum + 1; ++n) EXPECT_NE(Entry(file, n)[0], '!') << "entry " << n;
    // recallix-check finds nothing to say: no error, no warning.
    for (const check::Finding& finding : check::CheckQuestionFile(file.c_str()))
      ADD_FAILURE() << check::FormatFinding(file.string(), finding);

    OpenFile() = {};
    const std::string name = file.string();
    // The name has to leave room for its ending zero. That zero is not copied: it comes from the
    // cleared OpenFile() just above, so the order of the reset and the copy matters.
    ASSERT_LT(name.size(), kFileNameSize);
    std::copy(name.begin(), name.end(), OpenFile().QuestionFileName);
    win::testing::Seam seam;
    // The message is announced before the load that brings it up. One that was not announced, or a
    // different number of them, shows in Failures() or Messages() below.
    seam.ExpectMessage();
    // Set before the load so that the check at the end can tell whether LoadPrioritySettings
    // withdrew it. A file the drill refuses would leave another value.
    OpenFile().FileUsable = 1;
    LoadPrioritySettings();
    EXPECT_TRUE(seam.Failures().empty()) << seam.Failures().front();
    ASSERT_EQ(seam.Messages().size(), 1u) << seam.Messages().back().text;
    EXPECT_EQ(seam.Messages()[0].text, kFileInitialization.text);
    EXPECT_EQ(OpenFile().FileUsable, 1);
  }

  // Looks for temporary files as well as finished ones. It inspects the top level of the directory
  // and regular files only, so a directory named like a question file, as one test makes, does not
  // count. Outputs of earlier successful imports must be removed before it is called.
  void ExpectNothingWritten() {
    for (const auto& e : fs::directory_iterator(dir_.Path())) {
      EXPECT_FALSE(e.is_regular_file() &&
                   (e.path().extension() == ".rcq" || e.path().extension() == ".tmp"))
          << e.path() << " left behind";
    }
  }

  recallix::testing::TempDirectory dir_;
};

using CardList = std::vector<std::pair<std::string, std::string>>;

// One deck with what it should become. The three counts are the cards skipped as empty, the cards
// skipped for having one side, and the media references dropped; a case that leaves them out
// expects zero.
struct TextDeckCase {
  const char* name;
  std::string bytes;
  CardList cards;
  std::size_t empty = 0, oneSided = 0, media = 0;
  bool windows1252 = false;
};

// Runs each deck through the whole importer instead of testing the parser alone, so decoding, the
// guess of the separator, the markup and the quoting of the writer are checked together.
TEST_F(ImportTest, TextDecksInEveryEncodingAndDialect) {
  // In rfc.csv the line with a lone comma is the one empty card, the blank line after it is not
  // counted at all, and "lonely," is the one-sided card. In anki.txt the third column holds tags
  // and is left out, while the picture and the sound make the two media. The UTF-16 decks written
  // as byte strings pass their length of 16, since the zero bytes inside would otherwise end them
  // after the first character.
  const TextDeckCase cases[] = {
      {"plain.tsv",
       "hola\thello\nadiós\tgoodbye\textra\n",
       {{"hola", "hello"}, {"adiós", "goodbye"}}},
      {"tabs-in.txt", "one\tuno\r\ntwo\tdos\r\n", {{"one", "uno"}, {"two", "dos"}}},
      // Tab-separated, whatever commas the first line holds.
      {"comma-first.txt",
       "Hello, world\tHallo, Welt\nyes\tja\n",
       {{"Hello, world", "Hallo, Welt"}, {"yes", "ja"}}},
      {"rfc.csv",
       "\"a, b\",\"say \"\"hi\"\"\"\n\"multi\nline\",x\n,\n\nlonely,\n",
       {{"a, b", "say \"hi\""}, {"multi / line", "x"}},
       1,
       1},
      {"bom.csv", "\xEF\xBB\xBFq1,a1\nq2,a2\n", {{"q1", "a1"}, {"q2", "a2"}}},
      {"utf16le.txt",
       std::string("\xFF\xFEq\0\t\0\xE9\0\n\0r\0\t\0s\0", 16),
       {{"q", "é"}, {"r", "s"}}},
      {"utf16be.txt",
       std::string("\xFE\xFF\0q\0\t\0a\0\n\0r\0\t\0s", 16),
       {{"q", "a"}, {"r", "s"}}},
      {"cp1252.txt",
       "caf\xE9\tcoffee\n\x93quoted\x94\tdone\n",
       {{"café", "coffee"}, {"\u201Cquoted\u201D", "done"}},
       0,
       0,
       0,
       true},
      {"anki.txt",
       "#separator:comma\n#html:true\n#tags column:3\nq<br>two,<b>a</b> &amp; "
       "b<img src=x.png>,tag\n\"x, y\",\"[sound:z.mp3]z\",t\n",
       {{"q / two", "a & b"}, {"x, y", "z"}},
       0,
       0,
       2},
      {"notetype.txt",
       "#separator:tab\n#html:false\n#notetype column:1\n#deck column:2\nBasic\tDeck\tq\ta\n"
       "Basic\tDeck\t<b>raw</b>\tb\n",
       {{"q", "a"}, {"<b>raw</b>", "b"}}},
      // The drill would trim the blanks and take off the quotes: the writer keeps both.
      {"blanks.tsv",
       "  indented\t two  spaces \n'Hello'\t\"\"\"quoted\"\"\"\n \tx\n\"line\n\"\ty\n",
       {{"  indented", " two  spaces "}, {"'Hello'", "\"quoted\""}, {"line", "y"}},
       0,
       1},
      {"columns.txt",
       "#separator:Semicolon\n#columns:Tags;Back;Front\nt;answer;question\nu;2;1\n",
       {{"question", "answer"}, {"1", "2"}}},
      // The separator is guessed from what stands outside quoted fields, over the first lines.
      {"german.csv",
       "\"Hallo, Welt\";hello world\nWas ist das, bitte?;Das ist ein Test\n",
       {{"Hallo, Welt", "hello world"}, {"Was ist das, bitte?", "Das ist ein Test"}}},
      {"quoted-tab.csv", "\"one\ttwo\",x\ny,z\n", {{"one\ttwo", "x"}, {"y", "z"}}},
      // Counted inside the quotes, the semicolon would tie with the comma and win.
      {"quoted-semicolon.txt",
       "\"Paris; France\",capital\n\"Rome; Italy\",capital\n",
       {{"Paris; France", "capital"}, {"Rome; Italy", "capital"}}},
      {"comma-first.tsv",
       "hello, world\thallo, Welt\nbye\ttschüss\n",
       {{"hello, world", "hallo, Welt"}, {"bye", "tschüss"}}},
      {"multiline-semicolon.csv",
       "\"a;\nb\";c, d\ne;f\ng;h, i\n",
       {{"a; / b", "c, d"}, {"e", "f"}, {"g", "h, i"}}},
      // Only Anki's own keys make a header: this first line is a card.
      {"hash.csv", "#tag:x,answer\nq2,a2\n", {{"#tag:x", "answer"}, {"q2", "a2"}}},
      {"utf16-nomark.csv",
       recallix::testing::EncodeWide(U"שאלה;תשובה\nq;a, b\n", win::TextEncoding::kUtf16LittleEndian,
                                     false),
       {{"שאלה", "תשובה"}, {"q", "a, b"}}},
      {"utf32.txt",
       recallix::testing::EncodeWide(U"q\ta\nr\ts\n", win::TextEncoding::kUtf32BigEndian, true),
       {{"q", "a"}, {"r", "s"}}},
  };
  for (const TextDeckCase& c : cases) {
    // Puts the deck's name into every failure message below, including those from within
    // ExpectOpensInDrill.
    SCOPED_TRACE(c.name);
    const ImportResult result = Import(Input(c.name, c.bytes));
    // Fatal, because without a written file the checks that follow would report only its absence
    // and hide the importer's message.
    ASSERT_EQ(result.status, 0) << result.message;
    EXPECT_EQ(Cards(dir_.Path() / "out.rcq"), c.cards);
    EXPECT_EQ(result.counts.emptyCards, c.empty);
    EXPECT_EQ(result.counts.oneSidedCards, c.oneSided);
    EXPECT_EQ(result.counts.mediaDropped, c.media);
    EXPECT_EQ(result.counts.windows1252, c.windows1252);
    ExpectOpensInDrill(dir_.Path() / "out.rcq");
    // The next deck goes to the same name, and a file that exists is replaced only with force.
    fs::remove(dir_.Path() / "out.rcq");
  }
}

// Exports of LibreOffice Calc in a German and a French locale (tests/data/spreadsheets/make.sh
// wrote them): semicolons, commas inside quoted fields and in numbers, a line break in a cell,
// UTF-8, Windows-1252, and "Unicode text" (tab-separated UTF-16).
TEST_F(ImportTest, SpreadsheetsOfGermanAndFrenchLocales) {
  // Two files share this list: the semicolon-separated one and the tab-separated Unicode text hold
  // the same cells. "3,14" is the telling one, as a comma taken for a separator would cut the
  // number in two.
  const CardList german = {{"Hallo, Welt", "hello world"},
                           {"Was ist das, bitte?", "Das ist ein Test"},
                           {"Er sagte \"Guten Tag\"", "He said \"good day\""},
                           {"Zwei / Zeilen", "two lines"},
                           {"Pi auf zwei Stellen", "3,14"},
                           {"Straße; Weg", "street; way"}};
  // The œ of "Cœur" has a place in Windows-1252 (byte 0x9C) but none in Latin-1, where that byte
  // is a control character. This row therefore fails if the bytes are read as Latin-1.
  const CardList french = {{"Bonjour, le monde", "hello world"},
                           {"Où est la gare ?", "Where is the station?"},
                           {"Il a dit « oui »", "He said \"yes\""},
                           {"Pi à deux décimales", "3,14"},
                           {"Cœur; âme", "heart; soul"}};
  // The lists are held by pointer so that both German files are compared with the same one.
  const struct {
    const char* file;
    const CardList* cards;
    bool windows1252;
  } cases[] = {
      {"german-semicolon-utf8.csv", &german, false},
      {"french-semicolon-cp1252.csv", &french, true},
      {"german-unicode-text.txt", &german, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path input = fs::path(RECALLIX_TEST_DATA) / "spreadsheets" / c.file;
    // Tells a missing test file apart from an importer that cannot read it.
    ASSERT_TRUE(fs::exists(input));
    const ImportResult result = Import(input);
    ASSERT_EQ(result.status, 0) << result.message;
    EXPECT_EQ(Cards(dir_.Path() / "out.rcq"), *c.cards);
    EXPECT_EQ(result.counts.windows1252, c.windows1252);
    // Every row of the sheets has both sides filled in, so any skipped card would mean a line was
    // split in the wrong place.
    EXPECT_EQ(result.counts.emptyCards + result.counts.oneSidedCards, 0u);
    ExpectOpensInDrill(dir_.Path() / "out.rcq");
    fs::remove(dir_.Path() / "out.rcq");
  }
}

// --separator names the separator the guess would not find, or overrules the file's header.
TEST_F(ImportTest, TheSeparatorOptionOverrulesTheGuessAndTheHeader) {
  // A separator of 0 leaves the choice to the importer. In both.csv each line has one semicolon
  // and one comma, a tie that the semicolon wins: "a;b,c" gives a and "b,c". With ',' the same
  // line gives "a;b" and c. In header.txt the option beats the tab that the file names, so "x;y",
  // tab, "z" is cut at the semicolon and the tab stays in the answer.
  const struct {
    const char* name;
    std::string bytes;
    char separator;
    CardList cards;
  } cases[] = {
      // Both would separate every line: the guess takes the semicolon, the option the comma.
      {"both.csv", "a;b,c\nd;e,f\n", 0, {{"a", "b,c"}, {"d", "e,f"}}},
      {"both.csv", "a;b,c\nd;e,f\n", ',', {{"a;b", "c"}, {"d;e", "f"}}},
      {"pipe.txt", "eins|one\nzwei|two\n", '|', {{"eins", "one"}, {"zwei", "two"}}},
      {"header.txt", "#separator:tab\nx;y\tz\nu;v\tw\n", ';', {{"x", "y\tz"}, {"u", "v\tw"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Filled in by hand because Import has no parameter for the separator.
    ImportOptions options;
    options.input = Input(c.name, c.bytes).string();
    options.output = (dir_.Path() / "out.rcq").string();
    options.separator = c.separator;
    const ImportResult result = RunImport(options);
    ASSERT_EQ(result.status, 0) << result.message;
    EXPECT_EQ(Cards(dir_.Path() / "out.rcq"), c.cards);
    fs::remove(dir_.Path() / "out.rcq");
  }
  // The words are taken in either case, and another single character stands for itself.
  EXPECT_EQ(SeparatorOption("tab"), '\t');
  EXPECT_EQ(SeparatorOption("Semicolon"), ';');
  EXPECT_EQ(SeparatorOption("comma"), ',');
  EXPECT_EQ(SeparatorOption(":"), ':');
  // What is refused: nothing at all, the double quote, which encloses fields, more than one
  // character, a blank, a tab typed as such instead of by its word, and é, which is one letter but
  // two bytes in UTF-8 and so does not fit a char.
  for (const char* bad : {"", "\"", "ab", " ", "\t", "\xC3\xA9"})
    EXPECT_EQ(SeparatorOption(bad), std::nullopt) << bad;
}

// Each part of the summary is brought about by one row of a small deck, so a count that is missing
// or doubled shows in the exact text.
TEST_F(ImportTest, TheSummaryCountsWhatChanged) {
  const std::string longAnswer(1500, 'x');
  // Four rows. The first needs both protections, a guard for "!q" and extra quotes for 'a'; the
  // second is empty; the third has an answer of 1500 bytes; the last has a line break inside
  // quotes. That leaves three questions, and 2 in the count of guarded or quoted entries.
  const ImportResult result =
      Import(Input("deck.tsv", "!q\t'a'\n\t\nq2\t" + longAnswer + "\nq3\t\"two\nlines\"\n"));
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(result.message, "3 questions written to " + (dir_.Path() / "out.rcq").string() +
                                "; 1 card skipped (empty), 1 answer cut to 1023 bytes, 1 entry "
                                "with line breaks joined by \" / \", 2 entries quoted or guarded "
                                "to show as written");
  const fs::path out = dir_.Path() / "out.rcq";
  // The guard stays part of the text that is read back, whereas the quotes added around 'a' are
  // taken off by the profile call, so that entry shows as it was in the deck.
  EXPECT_EQ(Entry(out, 1), std::string(kMissingGuard) + "!q");
  EXPECT_EQ(Entry(out, 2), "'a'");
  // Entry 4 is the answer of the second card kept. The empty row between them took no number.
  EXPECT_EQ(Entry(out, 4), longAnswer.substr(0, 1023));
  ExpectOpensInDrill(out);
}

TEST_F(ImportTest, KvtmlVersionsLanguagesAndEncodings) {
  // Three languages numbered 0 to 2, in which "bird" has no text for language 1. The same file
  // serves the three imports below, each with another pair.
  const std::string two =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\">\n<identifiers>"
      "<identifier id=\"0\"><locale>en</locale></identifier>"
      "<identifier id=\"1\"><locale>de</locale></identifier>"
      "<identifier id=\"2\"><locale>fr</locale></identifier></identifiers>\n<entries>"
      "<entry id=\"0\"><translation id=\"0\"><text>dog</text></translation>"
      "<translation id=\"1\"><text>Hund</text></translation>"
      "<translation id=\"2\"><text>chien</text></translation></entry>"
      "<entry id=\"1\"><translation id=\"0\"><text>cat</text></translation>"
      "<translation id=\"1\"><text>Katze</text></translation>"
      "<translation id=\"2\"><text>chat</text></translation></entry>"
      "<entry id=\"2\"><translation id=\"0\"><text>bird</text></translation>"
      "<translation id=\"2\"><text>oiseau</text></translation></entry>"
      "</entries></kvtml>\n";
  ImportResult result = Import(Input("three.kvtml", two));
  ASSERT_EQ(result.status, 0) << result.message;
  // The default pair asks in language 0 and answers in language 1. "bird" has no such answer and
  // is counted as one-sided.
  EXPECT_EQ(Cards(dir_.Path() / "out.rcq"), (CardList{{"dog", "Hund"}, {"cat", "Katze"}}));
  EXPECT_EQ(result.counts.oneSidedCards, 1u);
  fs::remove(dir_.Path() / "out.rcq");
  // The first number asks and the second answers, so {2, 0} turns French into English. All three
  // entries have both of these, and "bird" is now a card.
  result = Import(dir_.Path() / "three.kvtml", {2, 0}, true);
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(Cards(dir_.Path() / "out.rcq"),
            (CardList{{"chien", "dog"}, {"chat", "cat"}, {"oiseau", "bird"}}));
  fs::remove(dir_.Path() / "out.rcq");
  // The numbers start at 0, which makes 3 one too many for three languages. The message has to
  // name how many there are.
  result = Import(dir_.Path() / "three.kvtml", {0, 3}, true);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.message.find("3 languages"), std::string::npos) << result.message;

  // One language: the comment (the clue) asks, the word answers. Windows-1252 bytes in a file
  // that says UTF-8 are read as the drill reads them.
  const std::string one =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\"><identifiers>"
      "<identifier id=\"0\"/></identifiers><entries>"
      "<entry id=\"0\"><translation id=\"0\"><text>bj\xF6rn</text>"
      "<comment>stort tungt djur</comment></translation></entry>"
      "<entry id=\"1\"><translation id=\"0\"><text>katt</text></translation></entry>"
      "<entry id=\"2\"><translation id=\"0\"><text>h\xE4st</text><comment>rids</comment>"
      "</translation></entry></entries></kvtml>";
  result = Import(Input("one.kvtml", one));
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(Cards(dir_.Path() / "out.rcq"),
            (CardList{{"stort tungt djur", "björn"}, {"rids", "häst"}}));
  EXPECT_TRUE(result.counts.windows1252);
  EXPECT_NE(result.message.find("read as Windows-1252"), std::string::npos);
  ExpectOpensInDrill(dir_.Path() / "out.rcq");
  fs::remove(dir_.Path() / "out.rcq");
  // --from and --to choose between languages, which a word list has not: an error, not ignored.
  result = Import(dir_.Path() / "one.kvtml", {1, 0}, true);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.message, (dir_.Path() / "one.kvtml").string() +
                                ": error: the deck has one language (a word list: its comments "
                                "ask, its words answer); --from and --to need a deck of two or "
                                "more");
  ExpectNothingWritten();

  // The older format: o holds the original and t the translation, with or without a lesson around
  // the entry. The document type names a DTD that is not beside the file, so reading must work
  // without it. "sun" has an empty translation and is the one-sided entry.
  const std::string version1 =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE kvtml SYSTEM \"kvoctrain.dtd\">\n<kvtml>"
      "<lesson><e><o l=\"en\">house</o><t l=\"es\">casa</t></e></lesson>"
      "<e><o>tree</o><t>árbol</t></e><e><o>sun</o><t></t></e></kvtml>";
  result = Import(Input("old.kvtml", version1));
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(Cards(dir_.Path() / "out.rcq"), (CardList{{"house", "casa"}, {"tree", "árbol"}}));
  EXPECT_EQ(result.counts.oneSidedCards, 1u);
  ExpectOpensInDrill(dir_.Path() / "out.rcq");
  fs::remove(dir_.Path() / "out.rcq");
  // The older format has no numbered identifiers, yet the same numbers apply: 0 for the original
  // and 1 for the translation, so {1, 0} swaps the sides.
  result = Import(dir_.Path() / "old.kvtml", {1, 0}, true);
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(Cards(dir_.Path() / "out.rcq"), (CardList{{"casa", "house"}, {"árbol", "tree"}}));
  fs::remove(dir_.Path() / "out.rcq");
  result = Import(dir_.Path() / "old.kvtml", {0, 2}, true);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.message.find(": error: the deck has 2 languages (0 to 1)"), std::string::npos)
      << result.message;
  // The empty t in the second entry does not make a second language. The deck still counts as a
  // word list, and choosing languages is refused.
  const std::string wordList1 =
      "<?xml version=\"1.0\"?>\n<kvtml><e><o r=\"clue\">word</o></e>"
      "<e><o r=\"hint\">other</o><t></t></e></kvtml>";
  result = Import(Input("words1.kvtml", wordList1), {0, 1}, true);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.message.find(": error: the deck has one language"), std::string::npos)
      << result.message;
  ExpectNothingWritten();
}

// Windows-1252 bytes in a KVTML file are read as the drill reads them whether the file says
// UTF-8, has a declaration without an encoding, or has no declaration at all (XML then means
// UTF-8 too).
TEST_F(ImportTest, KvtmlWithWindows1252BytesIsReadWhateverItsDeclaration) {
  // Holds one byte that is not UTF-8, in "b\xE4r". The declaration is put in front by the loop, so
  // the decks differ in nothing else.
  const std::string body =
      "<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"/><identifier id=\"1\"/>"
      "</identifiers><entries><entry id=\"0\"><translation id=\"0\"><text>b\xE4r</text>"
      "</translation><translation id=\"1\"><text>bear</text></translation></entry>"
      "<entry id=\"1\"><translation id=\"0\"><text>Fuchs</text></translation>"
      "<translation id=\"1\"><text>fox</text></translation></entry></entries></kvtml>";
  for (const char* head :
       {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", "<?xml version=\"1.0\"?>\n", ""}) {
    SCOPED_TRACE(head);
    const ImportResult result = Import(Input("bear.kvtml", head + body));
    ASSERT_EQ(result.status, 0) << result.message;
    // The expected ä is written as its two UTF-8 bytes, C3 A4, to show that the single byte E4 was
    // converted and not copied.
    EXPECT_EQ(Cards(dir_.Path() / "out.rcq"), (CardList{{"b\xC3\xA4r", "bear"}, {"Fuchs", "fox"}}));
    EXPECT_TRUE(result.counts.windows1252);
    fs::remove(dir_.Path() / "out.rcq");
  }
}

TEST_F(ImportTest, AnkiPackagesOfEveryCollectionFormat) {
  using recallix::testing::MakeCollection;
  using recallix::testing::WriteZip;
  using recallix::testing::Zstd;
  // One note for each thing that can happen. The first has a third field, which is not used. The
  // cloze note has two numbers and becomes two cards. Then come an empty note, a note with one
  // side and one with entities and a picture. Five notes thus give four cards, one empty and one
  // one-sided.
  const std::vector<recallix::testing::NoteFields> notes = {
      {"<div>What is <b>H<sub>2</sub>O</b>?</div>", "water&nbsp;[sound:w.mp3]", "extra"},
      {"{{c1::Paris}} is the capital of {{c2::France::country}}", "Extra text"},
      {"", ""},
      {"only front"},
      {"caf&eacute; <img src=\"c.jpg\">", "coffee<br>hot"},
  };
  const std::string collection = MakeCollection(notes);
  const std::string placeholder =
      MakeCollection({{"Please update to the latest Anki version", "x"}, {"old", "format"}});
  // A cloze card hides the deletions of its own number and shows the others. The hidden one
  // appears as its hint when it has one, "[country]", and as "[...]" otherwise; the answer is the
  // whole sentence. The note's second field is not used.
  const CardList expected = {
      {"What is H2O?", "water"},
      {"[...] is the capital of France", "Paris is the capital of France"},
      {"Paris is the capital of [country]", "Paris is the capital of France"},
      {"café", "coffee / hot"}};
  struct Package {
    const char* name;
    std::vector<std::pair<std::string, std::string>> members;
  };
  const Package packages[] = {
      {"old.apkg", {{"collection.anki2", collection}, {"media", "{}"}}},
      {"newer.apkg", {{"collection.anki21", collection}, {"collection.anki2", placeholder}}},
      {"current.apkg",
       {{"collection.anki2", placeholder},
        {"collection.anki21b", Zstd(collection)},
        {"0", "image bytes"}}},
      {"whole.colpkg", {{"collection.anki21b", Zstd(collection)}}},
  };
  for (const Package& p : packages) {
    SCOPED_TRACE(p.name);
    const fs::path input = dir_.Path() / p.name;
    WriteZip(input.string(), p.members);
    const ImportResult result = Import(input);
    ASSERT_EQ(result.status, 0) << result.message;
    EXPECT_EQ(Cards(dir_.Path() / "out.rcq"), expected);
    EXPECT_EQ(result.counts.emptyCards, 1u);
    EXPECT_EQ(result.counts.oneSidedCards, 1u);
    EXPECT_EQ(result.counts.mediaDropped, 2u);
    ExpectOpensInDrill(dir_.Path() / "out.rcq");
    fs::remove(dir_.Path() / "out.rcq");
  }
}

// Cards Anki has reviewed bring their memory state for the review: FSRS's own where the card
// holds one, else one made from the due date, interval and ease; the others come in new.
TEST_F(ImportTest, AnkiMemoryStatesAreCarriedOverForTheReview) {
  using recallix::testing::CardRow;
  using recallix::testing::kCollectionCreated;
  namespace review = recallix::review;
  // Six notes make seven cards, as the cloze note gives two. In the file they have the question
  // numbers 1, 3, 5, 7, 9, 11 and 13, the keys that the states use below.
  const std::vector<recallix::testing::NoteFields> notes = {
      {"fsrs", "known"},
      {"sm2", "interval"},
      {"fresh", "new"},
      {"learning", "steps"},
      {"{{c1::Rome}} is in {{c2::Italy}}", ""},
      {"relearning", "again"},
  };
  // A row holds the note's index, the card's ordinal, type, queue, due, interval in days, ease in
  // thousandths, reviews, lapses and the card's data. The due of a review card counts days from
  // the collection's creation, while that of a learning or relearning card is a time in seconds.
  // The learning card carries FSRS values and still has to come in as new.
  const std::vector<CardRow> cards = {
      {0, 0, 2, 2, 100, 20, 2500, 7, 1, R"({"s":21.5,"d":6.25,"dr":0.9,"lrt":1608000000})"},
      {0, 1, 2, 2, 90, 3, 2500, 2, 0, ""},    // the reverse card: not imported
      {1, 0, 2, -1, 50, 10, 2100, 5, 1, ""},  // suspended in Anki, still known
      {2, 0, 0, 0, 3, 0, 0, 0, 0, ""},
      {3, 0, 1, 1, 1608000000, 0, 0, 1, 0, R"({"s":0.4,"d":5})"},
      {4, 0, 2, 2, 200, 40, 2500, 4, 0, R"({"s":44,"d":3.5})"},
      {4, 1, 0, 0, 9, 0, 0, 0, 0, ""},
      {5, 0, 3, 1, 1608000600, 1, 1300, 9, 12, R"({"s":2.75,"d":9.5})"},
  };
  const fs::path input = dir_.Path() / "known.apkg";
  recallix::testing::WriteZip(
      input.string(), {{"collection.anki21b",
                        recallix::testing::Zstd(recallix::testing::MakeCollection(notes, cards))}});
  const ImportResult result = Import(input);
  ASSERT_EQ(result.status, 0) << result.message;
  // Of the seven cards, "fsrs", the first cloze card and "relearning" have usable FSRS values,
  // "sm2" has only its due, interval and ease, and the other three are new.
  EXPECT_NE(
      result.message.find("review states: 3 from FSRS, 1 from due dates and intervals, 3 new"),
      std::string::npos)
      << result.message;

  using review::CardState;
  // Builds a line with the program's own formatter and digest, so the test settles the values of a
  // state and not the layout of its text. The question and answer given must be those written to
  // the file, after markup and cloze are resolved.
  const auto line = [](review::MemoryState m, const char* q, const char* a) {
    return review::FormatStateLine({m, review::QuestionDigest(q, a)});
  };
  constexpr review::UnixTime kDay = 86400;
  // The last review comes from the data if it is there, as for "fsrs"; otherwise it is the due
  // less the interval, 200 - 40 = day 160 for the cloze card. Without FSRS values the interval of
  // 10 becomes the stability and the ease of 2100 a difficulty of 7. The relearning row claims 12
  // lapses in 9 reviews and comes in with 9.
  const std::string section =
      "[RECALLIX REVIEW]\n1=" +
      line({CardState::kReview, 21.5, 6.25, 7, 1, 0, kCollectionCreated + 100 * kDay, 1608000000},
           "fsrs", "known") +
      "\n3=" +
      line({CardState::kReview, 10, 7, 5, 1, 0, kCollectionCreated + 50 * kDay,
            kCollectionCreated + 40 * kDay},
           "sm2", "interval") +
      "\n9=" +
      line({CardState::kReview, 44, 3.5, 4, 0, 0, kCollectionCreated + 200 * kDay,
            kCollectionCreated + 160 * kDay},
           "[...] is in Italy", "Rome is in Italy") +
      "\n13=" +
      line({CardState::kRelearning, 2.75, 9.5, 9, 9, 0, 1608000600, 1608000600 - kDay},
           "relearning", "again") +
      "\n";
  const std::string written = ReadBytes(dir_.Path() / "out.rcq");
  // Has to be fatal: with the section missing, find gives npos and substr would throw.
  ASSERT_NE(written.find("[RECALLIX REVIEW]"), std::string::npos) << written;
  // Compares up to the end of the file, so a state for a card that should be new, or anything
  // after the last line, fails too.
  EXPECT_EQ(written.substr(written.find("[RECALLIX REVIEW]")), section);
  // The review takes every state: the digests are those of the texts as the drill reads them.
  const review::Deck deck = review::LoadDeck((dir_.Path() / "out.rcq").c_str());
  ASSERT_EQ(deck.questions.size(), 7u);
  // Positions count from 0, so these are the questions 1, 3, 9 and 13 that have a line in the
  // section. A digest that did not fit its question's text would leave the card new here.
  for (std::size_t i : {0u, 1u, 4u, 6u}) {
    EXPECT_NE(deck.questions[i].memory.state, CardState::kNew) << i;
  }
  for (std::size_t i : {2u, 3u, 5u}) {
    EXPECT_EQ(deck.questions[i].memory.state, CardState::kNew) << i;
  }
  ExpectOpensInDrill(dir_.Path() / "out.rcq");
}

// Anki's revlog comes into the review log beside the question file: every grade of the cards
// imported, each with the state the review's scheduler gives before and after it; a manual
// change of the schedule is no grade, the reverse card that is not imported brings none, and
// an import again over the same file adds no line twice.
TEST_F(ImportTest, AnkisReviewLogComesIntoTheReviewLog) {
  using recallix::testing::CardRow;
  using recallix::testing::RevlogRow;
  namespace history = recallix::history;
  namespace review = recallix::review;
  const std::vector<recallix::testing::NoteFields> notes = {{"hola", "hello"}, {"adios", "bye"}};
  // Rows of the revlog refer to these cards by position. The third card belongs to the second
  // note, whose question has the number 3. The lrt of the first card is 1700000000 + 2 * 86400,
  // the moment of its last grade below.
  const std::vector<CardRow> cards = {
      // Its last review, the revlog's last grade, in the card's data.
      {0, 0, 2, 2, 100, 20, 2500, 3, 1, "{\"lrt\":1700172800}"},
      {0, 1, 2, 2, 90, 3, 2500, 2, 0, ""},  // the reverse card: not imported
      {1, 0, 2, 2, 50, 10, 2100, 1, 0, ""},
  };
  constexpr std::int64_t kT = 1700000000000;  // 2023-11-14T22:13:20Z
  // Each row holds the card, the moment in milliseconds, the grade, the kind of entry and the time
  // taken. Two of the six must not come over: the change by hand with grade 0 and the grade of the
  // reverse card. Four remain.
  const std::vector<RevlogRow> revlog = {
      {0, kT, 3, 0, 5000},
      {0, kT + 86400000, 1, 1, 12000},
      {0, kT + 90000000, 0, 4, 0},  // rescheduled by hand
      {0, kT + 2 * 86400000, 3, 2, 3000},
      {1, kT + 1000, 3, 1, 4000},
      {2, kT + 5000, 4, 0, 2500},
  };
  const fs::path input = dir_.Path() / "logged.apkg";
  recallix::testing::WriteZip(
      input.string(), {{"collection.anki2", recallix::testing::MakeCollection(notes, cards, revlog)}});
  const ImportResult result = Import(input);
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_NE(result.message.find("4 grades carried into the review log"), std::string::npos)
      << result.message;
  const std::string logPath = history::LogPathOf((dir_.Path() / "out.rcq").string());
  const history::LogContents log = history::ReadLog(logPath);
  ASSERT_EQ(log.reviews.size(), 4u);
  EXPECT_TRUE(log.unreadable.empty());
  // The log is ordered card by card: the grade of question 3 comes last although it was given five
  // seconds after the first one.
  const struct {
    int question, grade;
    std::int64_t moment, took;
  } kExpected[] = {{1, 3, kT, 5000},
                   {1, 1, kT + 86400000, 12000},
                   {1, 3, kT + 2 * 86400000, 3000},
                   {3, 4, kT + 5000, 2500}};
  // Works out the states anew, with a scheduler of default settings, from nothing but the logged
  // grades. The importer must have gone through the same steps to match.
  const review::Scheduler scheduler;
  review::MemoryState state;
  for (std::size_t i = 0; i < 4; ++i) {
    const history::LoggedReview& r = log.reviews[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(r.question, kExpected[i].question);
    EXPECT_EQ(r.grade, kExpected[i].grade);
    EXPECT_EQ(r.moment, kExpected[i].moment);
    EXPECT_EQ(r.durationMs, kExpected[i].took);
    EXPECT_EQ(r.digest, r.question == 1 ? review::QuestionDigest("hola", "hello")
                                        : review::QuestionDigest("adios", "bye"));
    // The fourth line begins another card, so the chain starts again from a new card's state. The
    // three before it belong to question 1, each one's state before being the previous one's state
    // after.
    if (i == 3) state = {};
    EXPECT_EQ(r.before, state);
    // The log keeps milliseconds, while the scheduler reckons in seconds.
    state = scheduler.Next(state, r.moment / 1000, static_cast<review::Grade>(r.grade)).state;
    EXPECT_EQ(r.after, state);
  }
  EXPECT_EQ(log.reviews[1].elapsedDays, 1);
  // The revlog is the questions' history: the card whose last review it holds moves to FSRS-7
  // at the student's word, its memory replayed from the grades; the one whose last review is
  // only guessed from its due date stays on FSRS-6.
  review::Deck deck = review::LoadDeck((dir_.Path() / "out.rcq").c_str());
  // A copy, taken because the move changes the deck's own states and the due date and number of
  // reviews are compared afterwards.
  const review::MemoryState imported = deck.questions[0].memory;
  // The first card's last review agrees with the log and it is moved. The second card has no lrt:
  // its last review, due less interval, is day 40 of the collection and not the moment of its
  // logged grade, so it is kept.
  const recallix::migrate::MoveCount moved = recallix::migrate::MoveToFsrs7(deck, log);
  EXPECT_EQ(moved.moved, 1u);
  EXPECT_EQ(moved.kept, 1u);
  EXPECT_EQ(deck.questions[0].memory.model, review::Model::kFsrs7);
  EXPECT_EQ(deck.questions[0].memory.due, imported.due);
  EXPECT_EQ(deck.questions[0].memory.reviews, imported.reviews);
  EXPECT_EQ(deck.questions[1].memory.model, review::Model::kFsrs6);
  // Again over the same file: the log holds each grade once.
  const std::string before = ReadBytes(logPath);
  ImportOptions again;
  again.input = input.string();
  again.output = (dir_.Path() / "out.rcq").string();
  again.force = true;
  ASSERT_EQ(RunImport(again).status, 0);
  EXPECT_EQ(ReadBytes(logPath), before);
  // The checker finds nothing wrong with the file and its log.
  EXPECT_EQ(recallix::check::CheckQuestionFile((dir_.Path() / "out.rcq").c_str()),
            std::vector<recallix::check::Finding>{});
}

// Cards Anki moved: a review card in a filtered deck keeps its own due in odue (due holds its
// place there, -100000 + n); a card whose due Set Due Date moved later keeps its interval, so
// its due less the interval lies in the future, and the last review is the import's moment at
// the latest; a review card whose due the collection does not hold comes in new. Every file
// passes the check.
TEST_F(ImportTest, CardsInFilteredDecksAndMovedByHandKeepTheirTimes) {
  using recallix::testing::CardRow;
  using recallix::testing::kCollectionCreated;
  namespace review = recallix::review;
  constexpr review::UnixTime kDay = 86400;
  // The clock is set to day 400 of the collection because one expected state depends on the moment
  // of the import. With the real time that line would differ from run to run.
  const review::UnixTime now = kCollectionCreated + 400 * kDay;
  review::SetClock([now] { return now; });
  const std::vector<recallix::testing::NoteFields> notes = {
      {"filtered", "custom study"}, {"moved", "set due date"}, {"lost", "due"}};
  // The first row's last two values are the due it had before the filtered deck, day 410, and the
  // deck it came from. The third row has a due of the same negative kind but no earlier one to go
  // back to.
  const std::vector<CardRow> cards = {
      {0, 0, 2, 2, -100000 + 3, 20, 2500, 4, 0, "", 410, 1234},
      {1, 0, 2, 2, 600, 10, 2500, 3, 0, ""},
      {2, 0, 2, 2, -100000 + 4, 15, 2500, 3, 0, ""},
  };
  const fs::path input = dir_.Path() / "moved.apkg";
  recallix::testing::WriteZip(
      input.string(), {{"collection.anki2", recallix::testing::MakeCollection(notes, cards)}});
  const ImportResult result = Import(input);
  // Restored before the first fatal check, since a failure there leaves the test at once and would
  // hand the fixed clock on to the tests after it.
  review::SetClock({});
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_NE(
      result.message.find("review states: 0 from FSRS, 2 from due dates and intervals, 1 new"),
      std::string::npos)
      << result.message;
  const auto line = [](review::MemoryState m, const char* q, const char* a) {
    return review::FormatStateLine({m, review::QuestionDigest(q, a)});
  };
  using review::CardState;
  // The first card is due on day 410 and was last seen on day 410 - 20 = 390. For the second, 600
  // - 10 = day 590 lies after the import on day 400, so the last review is set to now. The third
  // card has no line.
  const std::string written = ReadBytes(dir_.Path() / "out.rcq");
  EXPECT_EQ(written.substr(written.find("[RECALLIX REVIEW]")),
            "[RECALLIX REVIEW]\n1=" +
                line({CardState::kReview, 20, 5, 4, 0, 0, kCollectionCreated + 410 * kDay,
                      kCollectionCreated + 390 * kDay},
                     "filtered", "custom study") +
                "\n3=" +
                line({CardState::kReview, 10, 5, 3, 0, 0, kCollectionCreated + 600 * kDay, now},
                     "moved", "set due date") +
                "\n");
  // The check judges the times against the clock, so it gets the same moment as the import.
  review::SetClock([now] { return now; });
  for (const check::Finding& finding : check::CheckQuestionFile((dir_.Path() / "out.rcq").c_str()))
    ADD_FAILURE() << check::FormatFinding("out.rcq", finding);
  review::SetClock({});
}

// 1200 cards do not fit one question file. Every part is a complete file of its own, with entries
// numbered from 1 again.
TEST_F(ImportTest, ALargeDeckBecomesSeveralFilesInDeckOrder) {
  std::vector<recallix::testing::NoteFields> notes;
  for (int i = 0; i < 1200; ++i)
    notes.push_back({"q" + std::to_string(i), "a" + std::to_string(i)});
  const fs::path input = dir_.Path() / "big.apkg";
  recallix::testing::WriteZip(
      input.string(),
      {{"collection.anki21b", recallix::testing::Zstd(recallix::testing::MakeCollection(notes))}});
  const ImportResult result = Import(input);
  ASSERT_EQ(result.status, 0) << result.message;
  ASSERT_EQ(result.written.size(), 3u);
  EXPECT_EQ(result.questions, 1200u);
  // Runs on across the parts. Each card must have the next number, so a card lost, doubled or out
  // of order where one file ends and the next begins is noticed at once.
  int next = 0;
  for (int part = 1; part <= 3; ++part) {
    const fs::path file = dir_.Path() / ("out-" + std::to_string(part) + ".rcq");
    EXPECT_EQ(result.written[part - 1], file.string());
    for (const auto& [q, a] : Cards(file)) {
      EXPECT_EQ(q, "q" + std::to_string(next));
      EXPECT_EQ(a, "a" + std::to_string(next));
      ++next;
    }
    ExpectOpensInDrill(file);
  }
  EXPECT_EQ(next, 1200);
  // With several parts each name gets a number, and the plain name must not be written as well.
  EXPECT_FALSE(fs::exists(dir_.Path() / "out.rcq"));
}

// The expected text starts with a blank when the error concerns the whole file and with line and
// column, or the line alone, when it has a place, as in "4:9: error:".
struct FailureCase {
  const char* name;
  std::string bytes;
  const char* message;  // after "<input>:"
};

TEST_F(ImportTest, BadInputIsReportedWithItsPlaceAndWritesNothing) {
  using recallix::testing::MakeCollection;
  // About 160000 bytes of text, so the database is well beyond the 40000 bytes it is cut to below.
  std::vector<recallix::testing::NoteFields> many;
  for (int i = 0; i < 400; ++i) many.push_back({std::string(200, 'q'), std::string(200, 'a')});
  const std::string database = MakeCollection(many);
  const fs::path zipped = dir_.Path() / "zipped.apkg";
  // The archive itself is in order and only the database in it is short, which must be reported
  // differently from an archive that is cut. All these archives are written to the same path, so
  // the bytes of each are read back before the next is made.
  recallix::testing::WriteZip(zipped.string(), {{"collection.anki2", database.substr(0, 40000)}});
  const std::string truncated = ReadBytes(zipped);
  recallix::testing::WriteZip(zipped.string(), {{"collection.anki21b", "not zstd at all"}});
  const std::string notZstd = ReadBytes(zipped);
  const std::string frame = recallix::testing::Zstd(database);
  recallix::testing::WriteZip(zipped.string(),
                              {{"collection.anki21b", frame.substr(0, frame.size() / 2)}});
  const std::string cutFrame = ReadBytes(zipped);
  recallix::testing::WriteZip(zipped.string(), {{"deck.txt", "q\ta\n"}});
  const std::string noCollection = ReadBytes(zipped);
  recallix::testing::WriteZip(zipped.string(),
                              {{"collection.anki2", MakeCollection({{"q", "a"}})}});
  std::string badCrc = ReadBytes(zipped);
  // A byte of the member's data, past the 30-byte local header and its 16-byte name.
  badCrc[30 + 16 + 40] ^= 0x55;
  fs::remove(zipped);

  const FailureCase cases[] = {
      {"corrupt.apkg", "PK\x03\x04 this is not really a zip archive",
       " error: not a readable zip archive"},
      {"cut.apkg", truncated.substr(0, truncated.size() / 2), " error: not a readable zip archive"},
      {"truncated.apkg", truncated,
       " error: collection.anki2: is cut short: the database holds 40000 of"},
      {"notzstd.apkg", notZstd, " error: collection.anki21b: is not valid zstd data"},
      {"cutframe.apkg", cutFrame,
       " error: collection.anki21b: is cut short (the zstd frame does not end)"},
      {"other.apkg", noCollection, " error: a zip archive without an Anki collection"},
      {"text.apkg", "q\ta\n", " error: not a readable zip archive"},
      {"broken.kvtml", "<?xml version=\"1.0\"?>\n<kvtml version=\"2.0\">\n  <entries>\n</kvtml>\n",
       "4:9: error: XML is not well-formed:"},
      {"notkvtml.xml", "<?xml version=\"1.0\"?><html/>", " error: XML, but not KVTML"},
      {"picture.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), " error: unknown format"},
      {"open.csv", "a,b\nc,\"never\nclosed\n", "2:3: error: a quoted field is not closed"},
      {"sep.txt", "#separator:star\na*b\n", "1:12: error: unknown separator"},
      {"empty.txt", "", " error: no cards; nothing written"},
      {"blank.tsv", "\t\n \t \n", " error: no cards (2 empty cards); nothing written"},
      {"words.kvtml",
       "<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"/></identifiers><entries>"
       "<entry id=\"0\"><translation id=\"0\"><text>word</text></translation></entry>"
       "</entries></kvtml>",
       " error: no card has both a question and an answer (1 card has one side only); nothing "
       "written"},
      {"single.tsv", "q\ta\n", "1: error: the only card; a question file needs at least two"},

  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path input = Input(c.name, c.bytes);
    const ImportResult result = Import(input);
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.message.starts_with(input.string() + ":" + c.message)) << result.message;
    // The message becomes one line on the terminal, so text taken over from a library must not
    // bring a line break of its own.
    EXPECT_EQ(result.message.find('\n'), std::string::npos) << "one line";
    ExpectNothingWritten();
  }
  // A damaged member of the archive: its check sum no longer matches.
  const ImportResult result = Import(Input("crc.apkg", badCrc));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.message.find("collection.anki2"), std::string::npos) << result.message;
  ExpectNothingWritten();
}

// --- the program ---------------------------------------------------------------------------

ProgramRun RunImporter(const std::vector<std::string>& args, const fs::path& cwd) {
  return RunProgram(RECALLIX_IMPORT, args, cwd, cwd);
}

// A question file saved as UTF-16 or UTF-32, which the drill refuses, comes out as UTF-8 with
// every character and line ending as it was and its settings kept; the drill then takes it.
TEST_F(ImportTest, AQuestionFileInUtf16OrUtf32IsWrittenAsUtf8) {
  using E = win::TextEncoding;
  // Has everything a conversion could lose: a comment before the section, CR LF line ends, Hebrew,
  // an emoji that takes two units in UTF-16, and settings padded with blanks.
  const std::u32string text =
      U"; מילים\r\n[RECALLIX]\r\nMaximumQuestion=3\r\n1=מהי בירת ישראל?\r\n2=ירושלים\r\n"
      U"3=😀 or 一?\r\n4=both\r\nNoPriority=  1\r\nUseList=  0\r\nUseRange=  0\r\nLowRange=  1\r\n"
      U"HighRange=  3\r\nFrequency= 50\r\nLastQuestionAdded=  1\r\nPriorityList=0000\r\n";
  const std::string utf8 =
      "; מילים\r\n[RECALLIX]\r\nMaximumQuestion=3\r\n1=מהי בירת ישראל?\r\n2=ירושלים\r\n"
      "3=😀 or 一?\r\n4=both\r\nNoPriority=  1\r\nUseList=  0\r\nUseRange=  0\r\nLowRange=  1\r\n"
      "HighRange=  3\r\nFrequency= 50\r\nLastQuestionAdded=  1\r\nPriorityList=0000\r\n";
  // Encodings without a byte order mark have to be recognised from the content. The name is what
  // the message says, which does not mention the byte order.
  const struct {
    E encoding;
    bool mark;
    const char* name;
  } cases[] = {
      {E::kUtf16LittleEndian, true, "UTF-16"},  {E::kUtf16BigEndian, true, "UTF-16"},
      {E::kUtf16LittleEndian, false, "UTF-16"}, {E::kUtf16BigEndian, false, "UTF-16"},
      {E::kUtf32LittleEndian, true, "UTF-32"},  {E::kUtf32BigEndian, false, "UTF-32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.encoding) << (c.mark ? " marked" : ""));
    const std::string bytes = recallix::testing::EncodeWide(text, c.encoding, c.mark);
    // The content decides, not the extension.
    const fs::path input = Input(c.mark ? "unit.rcq" : "unit.txt", bytes);
    const ImportResult result = Import(input);
    ASSERT_EQ(result.status, 0) << result.message;
    const fs::path out = dir_.Path() / "out.rcq";
    EXPECT_EQ(result.message,
              std::string("question file in ") + c.name + " written as UTF-8 to " + out.string());
    // Compares whole files, since reading through the profile call would hide lost comments,
    // blanks or line ends.
    EXPECT_EQ(ReadBytes(out), utf8);
    EXPECT_EQ(ReadBytes(input), bytes) << "the input is left as it was";
    EXPECT_EQ(Entry(out, 1), "מהי בירת ישראל?");
    // ExpectOpensInDrill does not suit this file: it requires the section at the very start, no
    // lines besides the entries and the first-time message, while this file opens with a comment
    // and brings its settings along.
    for (const check::Finding& finding : check::CheckQuestionFile(out.c_str()))
      ADD_FAILURE() << check::FormatFinding(out.string(), finding);
    fs::remove(out);
    fs::remove(input);
  }

  // Without -o the copy is named beside the input's name, never the input itself; a question
  // file already in bytes needs nothing and gets nothing.
  const fs::path& cwd = dir_.Path();
  WriteBytes(cwd / "unit.rcq", recallix::testing::EncodeWide(text, E::kUtf16LittleEndian, true));
  ProgramRun run = RunImporter({"unit.rcq"}, cwd);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "recallix-import: question file in UTF-16 written as UTF-8 to unit-utf8.rcq\n");
  EXPECT_EQ(ReadBytes(cwd / "unit-utf8.rcq"), utf8);
  run = RunImporter({"unit-utf8.rcq"}, cwd);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "unit-utf8.rcq: error: a question file in UTF-8 or 8-bit text already, which the "
            "drill reads as it is; nothing written\n");
  EXPECT_FALSE(fs::exists(cwd / "unit-utf8-utf8.rcq"));
  // Cut inside its last character: refused, nothing written.
  WriteBytes(cwd / "cut.rcq", std::string("\xFF\xFE[\0R\0\n\0x", 9));
  // Nine bytes: the mark, three whole characters and then a single byte, half of a fourth.
  run = RunImporter({"cut.rcq"}, cwd);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.starts_with("cut.rcq: error: text in UTF-16 or UTF-32 that ends in part"))
      << run.err;
  EXPECT_FALSE(fs::exists(cwd / "cut-utf8.rcq"));
}

// Status 2 means that the command was wrong and 1 that the work failed. Scripts can rely on the
// difference, so both are checked along with the text.
TEST_F(ImportTest, ProgramExitCodesHelpAndUsage) {
  const fs::path deck = Input("spanish.tsv", "hola\thello\nadiós\tgoodbye\n");
  const fs::path& cwd = dir_.Path();
  struct UsageCase {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  // The error text is compared by its beginning, which leaves the usage lines after it free to
  // change. The option --to with a deck of separated text ends with 2 although the file had to be
  // looked at first: the mistake is in the command.
  const UsageCase cases[] = {
      {{}, 2, "recallix-import: no INPUT given\nusage: recallix-import [-o OUT.rcq]"},
      {{"--bogus", "x"}, 2, "recallix-import: unknown option --bogus\n"},
      {{"-o"}, 2, "recallix-import: -o needs a file name\n"},
      {{"a", "b"}, 2, "recallix-import: one INPUT at a time\n"},
      {{"--from", "x", "a"}, 2, "recallix-import: --from needs a translation number"},
      {{"--from", "1", "--to", "1", "a"}, 2, "recallix-import: --from and --to name the same"},
      {{"--to", "2", "spanish.tsv"},
       2,
       "spanish.tsv: error: --from and --to apply to KVTML decks only, and this is separated "
       "text\n"},
      {{"missing.tsv"}, 1, "missing.tsv: error: No such file or directory\n"},
      {{"--separator", "ab", "spanish.tsv"},
       2,
       "recallix-import: --separator needs tab, comma, semicolon or one character\n"},
      {{"--separator"}, 2, "recallix-import: --separator needs tab, comma, semicolon"},
  };
  for (const UsageCase& c : cases) {
    const ProgramRun run = RunImporter(c.args, cwd);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
  }
  const ProgramRun help = RunImporter({"--help"}, cwd);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with(
      "usage: recallix-import [-o OUT.rcq] [--force] [--separator SEP] [--from N --to M] "
      "INPUT\n"));
  for (const char* option :
       {"--output", "--force", "--from", "--to", "--version", ".apkg", ".kvtml"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const ProgramRun version = RunImporter({"--version"}, cwd);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "recallix-import " RECALLIX_VERSION "\n");

  // Without -o the file is named after the input, in the current directory.
  ProgramRun run = RunImporter({deck.string()}, cwd);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "recallix-import: 2 questions written to spanish.rcq\n");
  ExpectOpensInDrill(cwd / "spanish.rcq");

  // An existing file is not replaced without --force, and then keeps every byte.
  WriteBytes(cwd / "spanish.rcq", "[RECALLIX]\nmine\n");
  run = RunImporter({deck.string()}, cwd);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "spanish.rcq: error: exists (use --force to replace it); nothing written\n");
  EXPECT_EQ(ReadBytes(cwd / "spanish.rcq"), "[RECALLIX]\nmine\n");
  // A mode that a newly made file would not usually have, so it can only come from the file that
  // was replaced.
  chmod((cwd / "spanish.rcq").c_str(), 0640);
  run = RunImporter({"--force", "-o", "spanish.rcq", deck.string()}, cwd);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Cards(cwd / "spanish.rcq"), (CardList{{"hola", "hello"}, {"adiós", "goodbye"}}));
  struct stat st {};
  stat((cwd / "spanish.rcq").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file's permissions are kept";
  // The input itself is never the output.
  run = RunImporter({"--force", "-o", "spanish.tsv", deck.string()}, cwd);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is the input"), std::string::npos) << run.err;
  EXPECT_EQ(Cards(cwd / "spanish.rcq").size(), 2u);
}

// The summary, the refusals and the help in the locale's language; English in the C locale.
TEST_F(ImportTest, ProgramSpeaksTheLanguageOfTheLocale) {
  // The third row has no question, which brings the skipped card into the summary and so puts a
  // second phrase to be translated into it.
  Input("spanish.tsv", "hola\thello\nadi\u00f3s\tgoodbye\n\tnada\n");
  // A word list, which --from and --to cannot choose from: a reader's own composed error.
  Input("words.kvtml",
        "<kvtml version=\"2.0\"><identifiers><identifier id=\"0\"/></identifiers><entries>"
        "<entry id=\"0\"><translation id=\"0\"><text>word</text><comment>ask</comment>"
        "</translation></entry></entries></kvtml>");
  const fs::path& cwd = dir_.Path();
  // The first value is a preferred language, the second the locale. The preference wins, so fr
  // over de_DE speaks French, but in the C locale it is ignored and de gives English. The word
  // "error:" stays the same in all of them, so programs that look for it still find it.
  const struct {
    const char* language;
    const char* lang;
    std::string written;
    std::string exists;
    std::string usage;
    std::string oneLanguage;
  } cases[] = {
      {nullptr, "de_DE.UTF-8",
       "recallix-import: 2 Fragen nach spanish.rcq geschrieben; 1 Karte \u00fcbersprungen (eine "
       "Seite leer)\n",
       "spanish.rcq: error: ist vorhanden (mit --force ersetzen); nichts geschrieben\n",
       "Aufruf: recallix-import",
       "das Deck hat eine Sprache (eine Wortliste: Ihre Kommentare fragen, ihre W\u00f6rter "
       "antworten); --from und --to brauchen ein Deck mit zwei oder mehr"},
      {"fr", "de_DE.UTF-8",
       "recallix-import: 2 questions \u00e9crites dans spanish.rcq ; 1 carte ignor\u00e9e (une "
       "face vide)\n",
       "spanish.rcq: error: existe (utilisez --force pour le remplacer) ; rien n'a "
       "\u00e9t\u00e9 \u00e9crit\n",
       "usage : recallix-import",
       "le paquet n'a qu'une langue (une liste de mots : ses commentaires posent les questions, "
       "ses mots r\u00e9pondent) ; --from et --to demandent un paquet de deux langues ou plus"},
      {nullptr, "es_ES.UTF-8",
       "recallix-import: 2 preguntas escritas en spanish.rcq; 1 tarjeta omitida (una cara "
       "vac\u00eda)\n",
       "spanish.rcq: error: ya existe (use --force para reemplazarlo); no se ha escrito "
       "nada\n",
       "uso: recallix-import",
       "el mazo tiene un solo idioma (una lista de palabras: sus comentarios preguntan, sus "
       "palabras responden); --from y --to necesitan un mazo de dos o m\u00e1s"},
      {"de", "C",
       "recallix-import: 2 questions written to spanish.rcq; 1 card skipped (one side empty)\n",
       "spanish.rcq: error: exists (use --force to replace it); nothing written\n",
       "usage: recallix-import",
       "the deck has one language (a word list: its comments ask, its words answer); --from and "
       "--to need a deck of two or more"},
  };
  for (const auto& c : cases) {
    const testing::LocaleEnvironment locale(c.language, nullptr, nullptr, c.lang);
    // The first run needs a free name and the second one needs the file that the first has
    // written, so the order of the two runs matters.
    fs::remove(cwd / "spanish.rcq");
    ProgramRun run = RunImporter({"spanish.tsv"}, cwd);
    EXPECT_EQ(run.status, 0) << c.lang;
    EXPECT_EQ(run.err, c.written) << c.lang;
    run = RunImporter({"spanish.tsv"}, cwd);
    EXPECT_EQ(run.status, 1) << c.lang;
    EXPECT_EQ(run.err, c.exists) << c.lang;
    EXPECT_TRUE(RunImporter({"--help"}, cwd).out.starts_with(c.usage)) << c.lang;
    run = RunImporter({"--from", "1", "--to", "0", "words.kvtml"}, cwd);
    EXPECT_EQ(run.status, 1) << c.lang;
    EXPECT_EQ(run.err, "words.kvtml: error: " + c.oneLanguage + "\n") << c.lang;
  }
}

// A question file replaced with --force is still the user's file: its access list (0640 with
// a named user who may write shows the mask as the group's bits) and its attributes stay.
TEST_F(ImportTest, ReplacingAFileKeepsItsAccessListAndAttributes) {
  const fs::path deck = Input("spanish.tsv", "hola\thello\nadiós\tgoodbye\n");
  const fs::path target = dir_.Path() / "spanish.rcq";
  WriteBytes(target, "[RECALLIX]\nMaximumQuestion=1\n1=old\n2=old\n");
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  const std::string quoted = "'" + target.string() + "'";
  // Either step fails where the tools or the file system lack the feature; the test is then
  // skipped instead of failed. The 9 is the length of the value without its ending zero, which is
  // also the length expected when it is read back.
  if (std::system(("setfacl -m u:4242:rw " + quoted + " 2>/dev/null").c_str()) != 0 ||
      setxattr(target.c_str(), "user.origin", "deck shop", 9, 0) != 0) {
    GTEST_SKIP() << "no access lists or user attributes here (the acl package, a file system "
                    "with them)";
  }
  // The options leave out the comment heading and keep the path absolute. If the tool fails, its
  // error becomes the text, so the comparison fails with a reason that can be read.
  auto acl = [&] {
    const ProgramRun run =
        RunProgram("/usr/bin/getfacl", {"-cp", target.string()}, {}, dir_.Path());
    return run.status == 0 ? run.out : "getfacl failed: " + run.err;
  };
  const std::string before = acl();
  ASSERT_NE(before.find("user:4242:rw-"), std::string::npos) << before;
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // Read after setfacl and not taken as 0640: the mask rises to rw for the named user and shows as
  // the group's bits, giving 0660.
  const mode_t mode = st.st_mode & 07777;
  const ProgramRun run =
      RunImporter({"--force", "-o", target.string(), deck.string()}, dir_.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Cards(target), (CardList{{"hola", "hello"}, {"adiós", "goodbye"}}));
  EXPECT_EQ(acl(), before);
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, mode);
  char value[32] = {};
  EXPECT_EQ(getxattr(target.c_str(), "user.origin", value, sizeof value), 9);
  EXPECT_STREQ(value, "deck shop");
}

TEST_F(ImportTest, AFailedWriteLeavesNoFileBehind) {
  // A folder that cannot take the file: read-only for a user; for root, whom permissions do
  // not stop, a file system too small for it.
  const fs::path target = dir_.Path() / "target";
  fs::create_directory(target);
  const bool root = geteuid() == 0;
  // The two cases fail at different points. As root the file can be created and the space runs out
  // while it is written; for a user creation itself is refused. The messages expected below differ
  // accordingly.
  if (root) {
    ASSERT_EQ(mount("tmpfs", target.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
  } else {
    chmod(target.c_str(), 0555);
  }
  std::string deck;
  // Some 360000 bytes of answers against a file system of 64 KB, so the write cannot fit.
  for (int i = 0; i < 400; ++i)
    deck += "q" + std::to_string(i) + "\t" + std::string(900, 'a') + "\n";
  const fs::path input = Input("d.tsv", deck);
  const ProgramRun run =
      RunImporter({"-o", (target / "d.rcq").string(), input.string()}, dir_.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(
      run.err.find(root ? "cannot write: No space left on device" : "cannot create a file in"),
      std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_empty(target)) << "no partial or temporary file";
  // Comes after the check for emptiness, because unmounting uncovers the directory below, which is
  // empty whatever the import left.
  if (root) umount(target.c_str());
}

TEST_F(ImportTest, AFailedWriteOfOneFileOfASetWritesNoneOfThem) {
  std::string deck;
  // 600 cards need more than one file, so out-1.rcq and out-2.rcq are both wanted.
  for (int i = 0; i < 600; ++i) deck += "q" + std::to_string(i) + "\ta\n";
  const fs::path input = Input("d.tsv", deck);
  // The second file's name is a directory that stands in the way; the first must not be left.
  fs::create_directory(dir_.Path() / "out-2.rcq");
  ImportOptions options;
  options.input = input.string();
  options.output = (dir_.Path() / "out.rcq").string();
  // Force allows a question file to be replaced, but not a directory. Setting it makes sure that
  // the refusal comes from the kind of the obstacle and not merely from its existence.
  options.force = true;
  const ImportResult result = RunImport(options);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.message.find("out-2.rcq: error: is not a regular file"), std::string::npos)
      << result.message;
  EXPECT_FALSE(fs::exists(dir_.Path() / "out-1.rcq"));
  // The directory out-2.rcq is still there and is passed over, since only regular files count.
  // Temporary files of the first part would be found.
  ExpectNothingWritten();
}

// --- the real KVTML decks of kdeedu-kvtml-data ---------------------------------------------

const fs::path kKvtmlData = "/usr/share/apps/kvtml";

TEST_F(ImportTest, ChosenDecksOfTheKdeVocabularyPackage) {
  // Fails instead of skipping when the package is not installed, so that the tests on real decks
  // cannot drop out unnoticed.
  ASSERT_TRUE(fs::is_directory(kKvtmlData)) << "install kdeedu-kvtml-data (./build.sh test does)";
  struct RealDeck {
    const char* file;
    bool written;
    bool windows1252;
    const char* firstQuestion;
  };
  // The file names cover both outcomes. For a deck that is refused only the first flag matters,
  // since the loop goes on to the next before it looks at the others.
  const RealDeck decks[] = {
      {"sv/animals.kvtml", true, true, nullptr},   // declared UTF-8, holds Windows-1252
      {"de/animals.kvtml", true, false, nullptr},  // clues and words
      {"nds/fruits.kvtml", true, false, "Sneewittchen bleev dor doot vun"},
      {"nb/medium.kvtml", false, false, nullptr},  // 1.x word list: no two-sided card
      {"en/hard.kvtml", false, false, nullptr},    // a word list for a game
  };
  for (const RealDeck& d : decks) {
    SCOPED_TRACE(d.file);
    const ImportResult result = Import(kKvtmlData / d.file);
    if (!d.written) {
      EXPECT_EQ(result.status, 1);
      EXPECT_NE(result.message.find("no card has both a question and an answer"), std::string::npos)
          << result.message;
      ExpectNothingWritten();
      continue;
    }
    ASSERT_EQ(result.status, 0) << result.message;
    EXPECT_EQ(result.counts.windows1252, d.windows1252);
    // A lower limit and not an exact number, enough to notice a deck of which most cards were
    // lost.
    EXPECT_GE(result.questions, 10u);
    if (d.firstQuestion != nullptr) {
      EXPECT_EQ(Entry(dir_.Path() / "out.rcq", 1), d.firstQuestion);
    }
    ExpectOpensInDrill(dir_.Path() / "out.rcq");
    fs::remove(dir_.Path() / "out.rcq");
  }
}

TEST_F(ImportTest, EveryDeckOfTheKdeVocabularyPackageImportsOrIsAWordList) {
  ASSERT_TRUE(fs::is_directory(kKvtmlData)) << "install kdeedu-kvtml-data (./build.sh test does)";
  std::size_t written = 0, wordLists = 0;
  for (const auto& e : fs::recursive_directory_iterator(kKvtmlData)) {
    if (e.path().extension() != ".kvtml") continue;
    const ImportResult result = Import(e.path());
    if (result.status == 0) {
      ++written;
      for (const std::string& file : result.written) ExpectOpensInDrill(file);
      fs::remove(dir_.Path() / "out.rcq");
    } else {
      // A refusal counts as a word list only if it gives this reason; an XML or encoding error in
      // one of the decks fails the test.
      ++wordLists;
      EXPECT_NE(result.message.find("no card has both a question and an answer"), std::string::npos)
          << result.message;
    }
  }
  // Guards against a loop that passes because it found few decks or refused nearly all of them.
  EXPECT_GT(written, 200u);
  std::cout << written << " decks written, " << wordLists << " word lists refused\n";
}

// --- the drill stays free of the importer's libraries --------------------------------------

std::vector<std::string> NeededLibraries(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  std::vector<std::string> needed;
  if (bytes.size() < sizeof(Elf64_Ehdr)) return needed;
  const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
  const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
  for (int i = 0; i < header->e_shnum; ++i) {
    if (sections[i].sh_type != SHT_DYNAMIC) continue;
    // The dynamic section names its string table by section index in sh_link. A DT_NEEDED entry
    // holds an offset into that table, not the text itself.
    const Elf64_Shdr& strings = sections[sections[i].sh_link];
    const auto* dynamic = reinterpret_cast<const Elf64_Dyn*>(bytes.data() + sections[i].sh_offset);
    for (std::size_t j = 0; j < sections[i].sh_size / sizeof(Elf64_Dyn); ++j) {
      if (dynamic[j].d_tag == DT_NEEDED)
        needed.emplace_back(bytes.data() + strings.sh_offset + dynamic[j].d_un.d_val);
    }
  }
  return needed;
}

TEST(ImportLinking, OnlyTheImporterNeedsSqliteZipZstdAndXml) {
  // Compares the beginnings of names, so the version number after ".so" does not matter. The dot
  // at the end of most prefixes keeps a library with a longer name from matching.
  auto uses = [](const std::vector<std::string>& needed, const char* prefix) {
    return std::any_of(needed.begin(), needed.end(),
                       [&](const std::string& n) { return n.starts_with(prefix); });
  };
  const std::vector<std::string> importer = NeededLibraries(RECALLIX_IMPORT);
  const std::vector<std::string> drill = NeededLibraries(RECALLIX_DRILL);
  // An empty list would satisfy all the checks for absence below without having shown anything.
  ASSERT_FALSE(drill.empty());
  for (const char* library : {"libsqlite3.", "libzip.", "libzstd.", "libxml2."}) {
    // Looking in the importer too proves that the prefix is spelt as the library is really named;
    // a misspelt one would pass the check on the drill.
    EXPECT_TRUE(uses(importer, library)) << library;
    EXPECT_FALSE(uses(drill, library)) << "the drill links " << library;
  }
}

// A deck is imported or checked in a container or a CI job without a windowing system.
TEST(ImportLinking, TheCommandLineProgramsNeedNoWindowingLibrary) {
  const std::vector<std::string> drill = NeededLibraries(RECALLIX_DRILL);
  for (const char* program : {RECALLIX_IMPORT, RECALLIX_CHECK, RECALLIX_STATS}) {
    const std::vector<std::string> needed = NeededLibraries(program);
    ASSERT_FALSE(needed.empty()) << program;
    // "libQt6" has no dot, so it covers the whole family of Qt libraries and not one of them
    // alone.
    for (const char* library : {"libQt6", "libxcb.", "libX11.", "libGL.", "libEGL."}) {
      for (const std::string& n : needed) {
        EXPECT_FALSE(n.starts_with(library)) << program << " needs " << n;
      }
    }
  }
  // The names looked for are those a windowing program needs.
  EXPECT_TRUE(std::any_of(drill.begin(), drill.end(),
                          [](const std::string& n) { return n.starts_with("libQt6Widgets."); }));
}

}  // namespace
}  // namespace recallix::import
