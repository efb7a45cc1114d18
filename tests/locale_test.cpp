// The files the programs write are the same bytes in every locale, and what they read is read
// the same: numbers with a point, names folded as ASCII. Each case runs in the C locale first,
// then again under each locale the build makes (test_locales.h), set in the C library as the
// windowing library sets it from the user's environment when the program starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "anki_fixture.h"
#include "check/check.h"
#include "drill/drillloop.h"
#include "drill_fixture.h"
#include "import/importer.h"
#include "local_zone.h"
#include "platform/windows/testseam.h"
#include "program_run.h"
#include "review/deck.h"
#include "review/reviewdialogs.h"
#include "review/reviewloop.h"
#include "test_locales.h"
#include "wide_text.h"

namespace recallix {
namespace {

namespace fs = std::filesystem;
using testing::CLibraryLocale;
using testing::kNotMade;
using testing::kTestLocales;
using testing::ReadBytes;
using testing::WriteBytes;
using win::testing::Modal;

// 2026-03-02 09:30 UTC.
constexpr review::UnixTime kT = 1772443800;
constexpr review::UnixTime kDay = 86400;

// Three questions: each review grades them by the key given for each question's text.
const std::string kDeck =
    "[RECALLIX]\nNoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\nHighRange=  3\n"
    "Frequency= 50\nLastQuestionAdded=  1\nMaximumQuestion=5\n"
    "  1=Capital of France?\n  2=Paris\n  3=Capital of Japan?\n  4=Tokyo\n"
    "  5=Capital of Italy?\n  6=Rome\nPriorityList=000000\n";

class LocaleTest : public testing::DrillFixture {
 protected:
  void SetUp() override {
    DrillFixture::SetUp();
    review::SetClock([this] { return now_; });
  }
  void TearDown() override {
    review::SetClock({});
    DrillFixture::TearDown();
  }

  // One review in `locale`: each question shown is answered, then graded by its key.
  void ReviewIn(const char* locale, const std::map<std::string, char>& keys) {
    const CLibraryLocale set(locale);
    ASSERT_TRUE(set.Loaded()) << locale << kNotMade;
    ExpectOpen();
    for (std::size_t i = 0; i < keys.size(); ++i) {
      auto shown = std::make_shared<std::string>();
      ExpectDialog("DIALOG_REVIEWQUESTION", [shown](Modal& m) {
        *shown = m.ControlText(20);
        m.PressEnter();
      });
      ExpectDialog("DIALOG_REVIEWANSWER", [shown, keys](Modal& m) {
        const auto key = keys.find(*shown);
        ASSERT_NE(key, keys.end()) << *shown;
        win::testing::PressKey(m.Handle(), static_cast<win::UINT>(key->second));
      });
    }
    seam_.Expect([](Modal& m) { m.PressEnter(); });  // the summary
    review::RunReviewOfAnotherDeck(main_);
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << locale << ": " << failure;
    seam_.Clear();
  }

  // When every question of the file is due.
  review::UnixTime LastDue() const {
    review::UnixTime last = now_;
    for (const auto& q : review::LoadDeck(file_.c_str()).questions)
      last = std::max(last, q.memory.due);
    return last;
  }
  // The review log beside the deck, without the time each answer took (the real clock's).
  std::string LogWithoutTimesTaken() const {
    const std::string log = ReadBytes(file_.string() + ".log");
    return std::regex_replace(log, std::regex(" took=[0-9]+ms "), " took= ");
  }
  // Three reviews, each when every question is due, in the three locales given; the file's bytes.
  std::string ThreeReviews(const char* first, const char* second, const char* third) {
    const testing::LocalZone zone("UTC0");
    WriteBytes(file_, kDeck);
    fs::remove(file_.string() + ".log");
    now_ = kT;
    ReviewIn(first,
             {{"Capital of France?", '4'}, {"Capital of Japan?", '4'}, {"Capital of Italy?", '4'}});
    now_ = LastDue();
    ReviewIn(second,
             {{"Capital of France?", '3'}, {"Capital of Japan?", '2'}, {"Capital of Italy?", '4'}});
    now_ = LastDue();
    ReviewIn(third,
             {{"Capital of France?", '4'}, {"Capital of Japan?", '3'}, {"Capital of Italy?", '2'}});
    return ReadBytes(file_) + "--- the log ---\n" + LogWithoutTimesTaken();
  }

  review::UnixTime now_ = kT;
};

// What was lost in German: "stability 8,2956, difficulty 1," read back as an unknown field,
// and the question new again at the next review.
TEST_F(LocaleTest, AReviewWritesTheSameBytesInEveryLocaleAndKeepsEveryState) {
  const std::string inC = ThreeReviews("C", "C", "C");
  ASSERT_NE(inC.find("[RECALLIX REVIEW]\n"), std::string::npos) << inC;
  // The log holds the nine grades, with their stabilities.
  const std::string log = inC.substr(inC.find("--- the log ---\n"));
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1 + 9) << log;
  EXPECT_NE(log.find(" stability="), std::string::npos) << log;
  const review::Deck deck = review::LoadDeck(file_.c_str());
  ASSERT_EQ(deck.questions.size(), 3u);
  for (const auto& q : deck.questions) EXPECT_EQ(q.memory.reviews, 3) << q.number;
  EXPECT_TRUE(check::CheckQuestionFile(file_.c_str()).empty());
  for (const char* locale : kTestLocales) {
    // Reviewed in the user's locale, then in English, then in theirs again.
    EXPECT_EQ(ThreeReviews(locale, "C", locale), inC) << locale;
  }
}

// The buttons' intervals are for reading: their decimals are the locale's.
TEST_F(LocaleTest, TheGradeButtonsShowTheLocalesDecimalSign) {
  const struct {
    const char* locale;
    const char* text;
  } cases[] = {{"C", "1.5 hours"}, {"de_DE.UTF-8", "1,5 hours"}, {"fr_FR.UTF-8", "1,5 hours"}};
  for (const auto& c : cases) {
    const CLibraryLocale set(c.locale);
    ASSERT_TRUE(set.Loaded()) << c.locale << kNotMade;
    EXPECT_EQ(review::IntervalText(5400), c.text) << c.locale;
  }
}

// The drill's save: the settings it writes at the first open, then the priority list and the
// question last added, in every locale as in C.
TEST_F(LocaleTest, TheDrillsSaveIsTheSameInEveryLocale) {
  const auto drillIn = [this](const char* locale) {
    const CLibraryLocale set(locale);
    EXPECT_TRUE(set.Loaded()) << locale << kNotMade;
    // The same draws in every run.
    testing::SteppingClock clock;
    win::SetClock(&clock);
    OpenFile() = {};
    UseFile(file_);
    WriteBytes(file_,
               "[RECALLIX]\nMaximumQuestion=3\n1=Question 1\n2=Answer 1\n"
               "3=Question 3\n4=Answer 3\n");
    ExpectOpen();
    seam_.Expect([](Modal& m) { m.Click(win::IDOK); });  // the first open's settings
    ExpectDialog("DIALOG_QUESTION", [](Modal& m) { m.PressEnter(); });
    ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(106); });  // onto the priority list
    ExpectDialog("DIALOG_QUESTION", [](Modal& m) { m.PressEnter(); });
    ExpectDialog("DIALOG_ANSWER", [](Modal& m) { m.Click(win::IDCANCEL); });
    RunQuestionFile(main_);
    win::SetClock(&clock_);
    for (const std::string& failure : seam_.Failures()) ADD_FAILURE() << locale << ": " << failure;
    seam_.Clear();
    return ReadBytes(file_);
  };
  const std::string inC = drillIn("C");
  // One question went onto the list.
  const std::size_t list = inC.find("\nPriorityList=");
  ASSERT_NE(list, std::string::npos) << inC;
  EXPECT_NE(inC.find('1', list), std::string::npos) << inC;
  for (const char* locale : kTestLocales) EXPECT_EQ(drillIn(locale), inC) << locale;
}

// The decks of every kind that carry numbers or names the importer folds: Anki's memory states
// with decimals, a question file in UTF-16 ("[RECALLIX]" known in Turkish too), a separated
// text's header in capitals and a KVTML deck's numbered translations.
class LocaleImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    using testing::CardRow;
    const std::vector<testing::NoteFields> notes = {{"fsrs", "known"}, {"sm2", "interval"}};
    const std::vector<CardRow> cards = {
        {0, 0, 2, 2, 100, 20, 2500, 7, 1, R"({"s":21.5625,"d":6.25,"lrt":1608000000})"},
        {1, 0, 2, 2, 50, 10, 2100, 5, 1, ""},
    };
    testing::WriteZip(
        (dir_.Path() / "known.apkg").string(),
        {{"collection.anki21b", testing::Zstd(testing::MakeCollection(notes, cards))}});
    WriteBytes(dir_.Path() / "unit.rcq",
               testing::EncodeWide(U"[RECALLIX]\r\nMaximumQuestion=1\r\n1=Frage\r\n2=Antwort\r\n",
                                   win::TextEncoding::kUtf16LittleEndian, true));
    WriteBytes(dir_.Path() / "capitals.csv",
               "#SEPARATOR:Comma\n#GUID COLUMN:1\nA1b2,Paris,France\nC3d4,Rome,Italy\n");
    WriteBytes(dir_.Path() / "words.kvtml",
               "<?xml version=\"1.0\"?><kvtml version=\"2.0\"><identifiers>"
               "<identifier id=\"0\"/><identifier id=\"1\"/></identifiers><entries>"
               "<entry id=\"0\"><translation id=\" 1\"><text>house</text></translation>"
               "<translation id=\"0\"><text>Haus</text></translation></entry>"
               "<entry id=\"1\"><translation id=\"1\"><text>tree</text></translation>"
               "<translation id=\"0\"><text>Baum</text></translation></entry></entries></kvtml>");
  }

  // Every deck imported in `locale`: the summaries and the files written, in one text.
  std::string ImportAll(const char* locale) {
    const CLibraryLocale set(locale);
    EXPECT_TRUE(set.Loaded()) << locale << kNotMade;
    std::string all;
    for (const char* deck : kDecks) {
      const fs::path out = dir_.Path() / "out.rcq";
      fs::remove(out);
      import::ImportOptions options;
      options.input = (dir_.Path() / deck).string();
      options.output = out.string();
      const import::ImportResult result = import::RunImport(options);
      all += deck + (": " + std::to_string(result.status) + " " + result.message + "\n") +
             ReadBytes(out);
    }
    return all;
  }

  static constexpr const char* kDecks[] = {"known.apkg", "unit.rcq", "capitals.csv", "words.kvtml"};
  testing::TempDirectory dir_;
};

TEST_F(LocaleImportTest, EveryDeckIsImportedToTheSameBytesInEveryLocale) {
  const std::string inC = ImportAll("C");
  for (const std::string expected :
       {"stability 21.5625, difficulty 6.25", "1=Frage\r\n", "1=Paris\n2=France\n", "1=Haus\n"}) {
    EXPECT_NE(inC.find(expected), std::string::npos) << expected << " in\n" << inC;
  }
  for (const char* locale : kTestLocales) EXPECT_EQ(ImportAll(locale), inC) << locale;
}

// The programs themselves started with the locale in the environment: recallix-import writes
// the same file, recallix-check says the same of it (in the languages without a catalogue, in
// the same words).
TEST_F(LocaleImportTest, TheProgramsWriteAndCheckTheSameInEveryLocale) {
  const testing::TestLocalePath path;
  const fs::path& cwd = dir_.Path();
  // A state written with a decimal comma is an error in every locale.
  WriteBytes(cwd / "comma.rcq",
             "[RECALLIX]\nMaximumQuestion=1\n1=Q\n2=A\n[RECALLIX REVIEW]\n1=review, due "
             "2026-03-10T09:30:00Z, stability 8,2956, difficulty 1,, reviews 1, lapses 0, step "
             "0, last 2026-03-02T09:30:00Z, digest 00000000\n");
  const auto run = [&](const char* locale) {
    const testing::LocaleEnvironment environment(nullptr, locale, nullptr, nullptr);
    fs::remove(cwd / "known.rcq");
    const testing::ProgramRun imported =
        testing::RunProgram(RECALLIX_IMPORT, {"known.apkg"}, cwd, cwd);
    EXPECT_EQ(imported.status, 0) << locale << ": " << imported.err;
    const testing::ProgramRun checked =
        testing::RunProgram(RECALLIX_CHECK, {"known.rcq", "comma.rcq"}, cwd, cwd);
    EXPECT_EQ(checked.status, 1) << locale << ": " << checked.err;
    return std::pair(ReadBytes(cwd / "known.rcq"), checked.err);
  };
  const auto [written, said] = run("C");
  EXPECT_NE(said.find("comma.rcq:6: error:"), std::string::npos) << said;
  for (const char* locale : kTestLocales) {
    const auto [writtenHere, saidHere] = run(locale);
    EXPECT_EQ(writtenHere, written) << locale;
    const std::string language(locale, 2);
    if (language != "de" && language != "fr" && language != "es") {
      EXPECT_EQ(saidHere, said) << locale;
    }
  }
}

// The checker in the program's own process, under each locale: the same findings.
TEST_F(LocaleImportTest, TheCheckerFindsTheSameInEveryLocale) {
  const fs::path file = dir_.Path() / "states.rcq";
  const review::MemoryState known{
      review::CardState::kReview, 8.2956, 1.5, 1, 0, 0, kT + 8 * kDay, kT};
  WriteBytes(file,
             "[RECALLIX]\nMaximumQuestion=3\n1=Q1\n2=A1\n3=Q3\n4=A3\n[Recallix Review]\n"
             "DesiredRetention=85\nnewperday=7\n1=" +
                 review::FormatStateLine({known, review::QuestionDigest("Q1", "A1")}) +
                 "\n3=review, due 2026-03-10T09:30:00Z, stability 8,2956, difficulty 1,"
                 ", reviews 1, lapses 0, step 0, last 2026-03-02T09:30:00Z, digest 00000000\n");
  const auto findings = [&](const char* locale) {
    const CLibraryLocale set(locale);
    EXPECT_TRUE(set.Loaded()) << locale << kNotMade;
    std::string text;
    for (const check::Finding& f : check::CheckQuestionFile(file.c_str()))
      text += check::FormatFinding(file.string(), f) + "\n";
    return text;
  };
  const std::string inC = findings("C");
  // Only the line with a decimal comma is wrong.
  EXPECT_TRUE(inC.starts_with(file.string() + ":11: error:")) << inC;
  EXPECT_EQ(std::count(inC.begin(), inC.end(), '\n'), 1) << inC;
  for (const char* locale : kTestLocales) EXPECT_EQ(findings(locale), inC) << locale;
}

}  // namespace
}  // namespace recallix
