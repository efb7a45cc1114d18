// recallix-check: one small file per finding, with the lines it must report; the file is never
// written; the shipped examples check clean; the program's exit status, --quiet and the count.
// No application object is made: the checker runs without one, as the program does.
#include "check/check.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "history/reviewlog.h"
#include "program_run.h"
#include "question_file_fixture.h"
#include "review/schedule.h"
#include "wide_text.h"

namespace recallix::check {
namespace {

using recallix::testing::ProgramRun;
using recallix::testing::ReadBytes;
using recallix::testing::RunProgram;
using recallix::testing::TempDirectory;
using recallix::testing::WriteBytes;
namespace fs = std::filesystem;

// Lines 1 and 2, then the cards of questions 1 to 5 on lines 3 to 8.
const std::string kHead = "[RECALLIX]\nMaximumQuestion=5\n";
const std::string kCards = "1=a\n2=b\n3=c\n4=d\n5=e\n6=f\n";

// The settings on lines 9 (NoPriority) to 16 (PriorityList), as the drill writes them.
std::string Settings(const char* list, const char* range, const char* low, const char* high,
                     const char* frequency, const char* last, const std::string& status) {
  // NoPriority is derived, not passed: it is 1 when both the list and the range are "0", and 0 as
  // soon as either mode is on, so a case cannot contradict itself by accident. The arguments are
  // wrapped in std::string because comparing two const char* would compare addresses, not text.
  return std::string("NoPriority=  ") +
         (std::string(list) == "0" && std::string(range) == "0" ? "1" : "0") +
         "\nUseList=  " + list + "\nUseRange=  " + range + "\nLowRange=" + low +
         "\nHighRange=" + high + "\nFrequency=" + frequency + "\nLastQuestionAdded=" + last +
         "\nPriorityList=" + status + "\n";
}

// One character per position, counted from 0, so the state of question n is character n. A "0"
// means neither on the priority list nor disabled; the cases below use "1" for a listed question
// and "2" for a disabled one. The parentheses matter: with braces the two values would be taken as
// a list of two characters.
const std::string kPlain(1024, '0');
// The clean baseline with every setting present: plain mode, range 1 to 3 inside MaximumQuestion
// 5, frequency 50, question 1 added last. It is built from the strings above and has to stay below
// them, because objects at namespace scope in one source file are initialised in the order they
// are defined.
const std::string kGood = kHead + kCards + Settings("0", "0", "1", "3", "50", "1", kPlain);

// A file's bytes and the complete report they must give. Both tables below use this type and run
// through the same test body.
struct Case {
  // Becomes part of the test's name, so it may hold letters and digits but no spaces or
  // punctuation, and two cases of one table must not share a name.
  const char* name;
  // Written to disk byte for byte. It is a std::string because the UTF-16 and UTF-32 cases contain
  // zero bytes, at which a C string would end.
  std::string file;
  // Compared as a whole, order included; an empty list demands a clean report, so an additional
  // finding fails a case just as a missing one does.
  std::vector<std::string> expected;  // As printed for the file "q.rcq".
};

// Well past the 1023 bytes the drill reads of an entry. The exact limit is probed in another case,
// where 1022 letters and a two-byte character make 1024 bytes and the cut falls inside the
// character.
const std::string kTooLong(1500, 'x');

// Text in UTF-16 or UTF-32 is refused by the drill at once: reported at line 1 in its words.
const std::u32string kWide =
    U"[RECALLIX]\r\nMaximumQuestion=3\r\n1=שאלה?\r\n2=תשובה\r\n3=c\r\n4=d\r\n";
// Shared by the little-endian and the big-endian case: the wording names UTF-16 without its byte
// order, and is the same whether or not the file begins with a byte order mark.
const char kUtf16Refused[] =
    "q.rcq:1: error: Cannot Use This .RCQ File - It Is Saved As UTF-16 (Unicode) Text - Please "
    "Save It As UTF-8 And Open It Again, Or Convert It Exactly With The Command recallix-import "
    "FILE";

const Case kCases[] = {
    {"FirstTimeFileIsClean", kHead + kCards, {}},
    {"Utf16WithMark",
     recallix::testing::EncodeWide(kWide, win::TextEncoding::kUtf16LittleEndian, true),
     {kUtf16Refused}},
    {"Utf16BigEndianWithoutMark",
     recallix::testing::EncodeWide(kWide, win::TextEncoding::kUtf16BigEndian, false),
     {kUtf16Refused}},
    {"Utf32",
     recallix::testing::EncodeWide(kWide, win::TextEncoding::kUtf32LittleEndian, false),
     {"q.rcq:1: error: Cannot Use This .RCQ File - It Is Saved As UTF-32 Text - Please Save It As "
      "UTF-8 And Open It Again, Or Convert It Exactly With The Command recallix-import FILE"}},
    {"FileWithSettingsIsClean", kGood, {}},
    {"CrLfAndByteOrderMarkAreClean",
     "\xEF\xBB\xBF[RECALLIX]\r\nMaximumQuestion=3\r\n1=a\r\n2=b\r\n"
     "3=c\r\n4=d\r\n7=x\r\n",
     {"q.rcq:7: warning: entry 7 lies above MaximumQuestion 3: it is never asked"}},
    {"LoneCrLineEndings",
     "[RECALLIX]\rMaximumQuestion=3\r1=a\r2=b\r3=c\r4=d\r9=x\r",
     {"q.rcq:7: warning: entry 9 lies above MaximumQuestion 3: it is never asked"}},
    {"NoSection",
     "; cards\nMaximumQuestion=3\n1=a\n",
     {"q.rcq: error: no [RECALLIX] section: the drill finds neither questions nor MaximumQuestion",
      "q.rcq:2: warning: line outside the [RECALLIX] section is never read",
      "q.rcq:3: warning: line outside the [RECALLIX] section is never read"}},
    {"MaximumQuestionAbsent",
     "[RECALLIX]\n1=a\n2=b\n",
     {"q.rcq:1: error: Error In Maximum Question Value - Must Be A Positive, Odd Integer - Please "
      "Edit Question File (MaximumQuestion is absent)"}},
    {"MaximumQuestionEven",
     "[RECALLIX]\nMaximumQuestion=4\n" + kCards,
     {"q.rcq:2: error: Error In Maximum Question Value - Must Be A Positive, Odd Integer - Please "
      "Edit Question File (MaximumQuestion=4)"}},
    {"MaximumQuestionBelowOne",
     "[RECALLIX]\nMaximumQuestion=-1\n" + kCards,
     {"q.rcq:2: error: Error In Maximum Question Value - Must Be A Positive, Odd Integer - Please "
      "Edit Question File (MaximumQuestion=-1)"}},
    {"MaximumQuestionAbove997",
     "[RECALLIX]\nMaximumQuestion=999\n" + kCards,
     {"q.rcq:2: error: Error In Maximum Question Value - Must Not Be Greater Than 997 - Please "
      "Edit Question File (MaximumQuestion=999)"}},
    {"MaximumQuestionOneAgainstTheDefaultRange",
     "[RECALLIX]\nMaximumQuestion=1\n1=a\n2=b\n",
     {"q.rcq:1: error: Error In Range Value(s) - High Range Must Be <=  MaximumQuestion - Please "
      "Re-enter Priority List Options (HighRange=3, the default the drill writes at the first "
      "open)"}},
    {"FrequencyOutOfRange",
     kHead + kCards + Settings("0", "0", "1", "3", "0", "1", kPlain),
     {"q.rcq:14: error: Error In Frequency Value - Must Be An Integer Between 1 And 99 - Please "
      "Re-enter Priority List Options (Frequency=0)"}},
    {"LastQuestionAddedEven",
     kHead + kCards + Settings("0", "0", "1", "3", "50", "4", kPlain),
     {"q.rcq:15: error: Error In LastQuestionAdded Value - Must A Valid Question Number - Please "
      "Edit Question File (LastQuestionAdded=4)"}},
    {"SettingAbsent",
     kHead + kCards +
         "NoPriority=1\nUseList=0\nUseRange=0\nLowRange=1\n"
         "HighRange=3\nLastQuestionAdded=1\nPriorityList=000000\n",
     {"q.rcq:1: error: Error In Frequency Value - Must Be An Integer Between 1 And 99 - Please "
      "Re-enter Priority List Options (Frequency is absent)"}},
    {"RangeTheWrongWayRound",
     kHead + kCards + Settings("0", "0", "5", "3", "50", "1", kPlain),
     {"q.rcq:12: error: Error In Range Value(s) - Low Range Must Be Less Than High Range - Please "
      "Re-enter Priority List Options (LowRange=5)"}},
    {"ListModeWithAnEmptyList",
     kHead + kCards + Settings("1", "0", "1", "3", "50", "1", kPlain),
     {"q.rcq:10: error: There Are No Questions On The Priority List - Please Use \"Ask All "
      "Questions Equally Often\" Mode (UseList=1)"}},
    {"RangeModeOverTheWholeList",
     kHead + kCards + Settings("0", "1", "1", "5", "50", "1", kPlain),
     {"q.rcq:11: error: There Are No Questions OUTSIDE The Range - Please Re-enter Values "
      "(UseRange=1)",
      "q.rcq:11: error: There Are No Questions Outside The Range - Please Use \"Ask All Questions "
      "Equally Often\" Mode (UseRange=1)"}},
    {"EveryQuestionDisabled",
     kHead + kCards + Settings("0", "0", "1", "3", "50", "1", "0202020"),
     {"q.rcq:16: warning: There Are No Enabled Questions - Default Enable Settings Will Be "
      "Restored To .RCQ File (PriorityList=0202020)"}},
    {"EveryEnabledQuestionOnTheList",
     kHead + kCards + Settings("1", "0", "1", "3", "50", "1", "0101020"),
     {"q.rcq:16: warning: There Are No Questions NOT On The Priority List - List Will Be Reset "
      "Except For The Last Question Added (PriorityList=0101020)"}},
    {"QuestionWithoutAnswerAndAnswerWithoutQuestion",
     kHead + "1=a\n3=c\n4=d\n6=f\n",
     {"q.rcq:2: warning: question 5 is absent (MaximumQuestion is 5)",
      "q.rcq:3: warning: question 1 has no answer (entry 2 is missing)",
      "q.rcq:6: warning: answer 6 has no question (entry 5 is missing)"}},
    {"EntriesAboveTheMaximumAndAbsentQuestions",
     "[RECALLIX]\nMaximumQuestion=11\n3=c\n4=d\n13=m\n14=n\n",
     {"q.rcq:2: warning: question 1 is absent (MaximumQuestion is 11)",
      "q.rcq:2: warning: questions 5 to 11 are absent (MaximumQuestion is 11)",
      "q.rcq:5: warning: entry 13 lies above MaximumQuestion 11: it is never asked",
      "q.rcq:6: warning: entry 14 lies above MaximumQuestion 11: it is never asked"}},
    {"KeyWrittenTwice",
     kHead + kCards + "3=again\n maximumquestion = 7\n",
     {"q.rcq:9: warning: key \"3\" is written twice (first at line 5): this line is never read",
      "q.rcq:10: warning: key \"maximumquestion\" is written twice (first at line 2): this line "
      "is never read"}},
    {"EntryBeginningWithExclamationMark",
     kHead + "1=a\n2=!b\n3=c\n4=d\n5=e\n6=f\n",
     {"q.rcq:3: warning: question 1 has no answer (entry 2 is missing)",
      "q.rcq:4: warning: entry 2 begins with \"!\": the drill treats it as missing"}},
    {"EntryOver1023Bytes",
     kHead + "1=a\n2=" + kTooLong + "\n3=c\n4=d\n5=e\n6=f\n",
     {"q.rcq:4: warning: entry 2 has 1500 bytes: the drill reads only the first 1023"}},
    {"BytesThatAreNotUtf8",
     kHead + "1=caf\xE9\n2=caf\xC3\xA9\n3=\xE2\x82\n4=d\n5=e\n6=\xED\xA0\x80\n",
     {"q.rcq:3: warning: entry 1 holds bytes that are not UTF-8 (from byte 4): they are shown as "
      "Windows-1252",
      "q.rcq:5: warning: entry 3 holds bytes that are not UTF-8 (from byte 1): they are shown as "
      "Windows-1252",
      "q.rcq:8: warning: entry 6 holds bytes that are not UTF-8 (from byte 1): they are shown as "
      "Windows-1252"}},
    // The drill drops a character cut off by the 1023-byte limit rather than show its bytes.
    {"CharacterCutAtTheLimitIsNoEncodingFault",
     kHead + "1=" + std::string(1022, 'x') + "\xC3\xA9\n2=b\n3=c\n4=d\n5=e\n6=f\n",
     {"q.rcq:3: warning: entry 1 has 1024 bytes: the drill reads only the first 1023"}},
    {"PriorityListWithOtherCharactersAndTooShort",
     kHead + kCards + Settings("0", "0", "1", "3", "50", "1", "01x0"),
     {"q.rcq:16: warning: PriorityList holds a character other than 0 to 3 (at position 2)",
      "q.rcq:16: warning: PriorityList has 4 characters, fewer than the questions need (6): the "
      "questions after its end count as enabled"}},
    // Six positions for MaximumQuestion 5 (0 to 5): five is one short.
    {"PriorityListOneCharacterShort",
     kHead + kCards + Settings("0", "0", "1", "3", "50", "1", "00000"),
     {"q.rcq:16: warning: PriorityList has 5 characters, fewer than the questions need (6): the "
      "questions after its end count as enabled"}},
    {"LinesOutsideTheSection",
     "junk\n" + kHead + kCards + "no equals sign\n[Other]\n1=x\n[recallix]\n7=y\n",
     {"q.rcq:1: warning: line outside the [RECALLIX] section is never read",
      "q.rcq:10: warning: line without \"=\" is never read",
      "q.rcq:11: warning: section [Other] is never read: the drill reads [RECALLIX] only",
      "q.rcq:13: warning: a second [RECALLIX] section (the first is at line 2) is never read"}},
    {"KeysThatLookLikeEntries",
     kHead + kCards + "01=x\n1a=y\n1000=z\n+1=w\nMaxQuestion=5\n",
     {"q.rcq:9: warning: key \"01\" is no entry the drill looks up: entries are numbered 1 to "
      "998, without leading zeros",
      "q.rcq:10: warning: key \"1a\" is no entry the drill looks up: entries are numbered 1 to "
      "998, without leading zeros",
      "q.rcq:11: warning: key \"1000\" is no entry the drill looks up: entries are numbered 1 to "
      "998, without leading zeros",
      "q.rcq:12: warning: key \"+1\" is no entry the drill looks up: entries are numbered 1 to "
      "998, without leading zeros",
      "q.rcq:13: warning: key \"MaxQuestion\" is never read: it is neither an entry nor a "
      "setting"}},
    {"SettingThatIsNoWholeNumber",
     kHead + kCards + Settings("0", "0", "1", "3", "50x", "1", kPlain),
     {"q.rcq:14: warning: Frequency=50x is not a whole number: the drill reads 50"}},
    {"NoPriorityTwoBesideOtherSettings",
     kHead + kCards + "NoPriority=2\nUseList=1\nPriorityList=0101\n",
     {"q.rcq:9: warning: NoPriority is 2: the drill's next open replaces the other settings and "
      "PriorityList with its defaults"}},
    {"SettingsWithoutNoPriority",
     kHead + kCards + "UseList=1\nPriorityList=0101\n",
     {"q.rcq:9: warning: NoPriority is absent: the drill's next open replaces the other settings "
      "and PriorityList with its defaults"}},
};

// A review state of question `q` earned on `question` and `answer`, last reviewed at `last`.
// An FSRS-7 state of question `q`, its stabilities below FSRS-6's lowest.
std::string Seven(int q, const char* question, const char* answer) {
  // The values go by position: state, stability, difficulty, reviews, lapses, step, due, last
  // review, then the model and its fast stability. Swapping the two times would still compile. The
  // due time is one minute after the last review, and both stabilities are tiny, so the case fails
  // if such a line is held to the other model's bounds.
  recallix::review::MemoryState m{recallix::review::CardState::kLearning,
                                  0.0005,
                                  9.5,
                                  3,
                                  0,
                                  0,
                                  *recallix::review::ParseTime("2026-03-02T09:31:00Z"),
                                  *recallix::review::ParseTime("2026-03-02T09:30:00Z"),
                                  recallix::review::Model::kFsrs7,
                                  0.0002};
  // The digest is taken from the texts passed in. For the line to count as belonging to the
  // question, they must equal the entries in the file, here "a" and "b" for question 1.
  return std::to_string(q) + "=" +
         recallix::review::FormatStateLine({m, recallix::review::QuestionDigest(question, answer)});
}

// The time of the last review can be replaced so that a case can put it in the future or at the
// start of the clock; the due time stays fixed. A wrong digest is made by passing other texts:
// State(5, "e", "was f") against a file whose entry 6 is "f" gives a question that has changed
// since its review.
std::string State(int q, const char* question, const char* answer,
                  const char* last = "2026-03-02T09:30:00Z") {
  // The model and the fast stability are left out and take their defaults, unlike in Seven.
  // ParseTime's result is dereferenced unchecked, so `last` has to be a time in exactly this
  // written form.
  recallix::review::MemoryState m{recallix::review::CardState::kReview,
                                  4.5,
                                  5,
                                  3,
                                  1,
                                  0,
                                  *recallix::review::ParseTime("2026-03-06T09:30:00Z"),
                                  *recallix::review::ParseTime(last)};
  // Gives the line without a line break, so that the cases place the breaks themselves and can
  // count lines.
  return std::to_string(q) + "=" +
         recallix::review::FormatStateLine({m, recallix::review::QuestionDigest(question, answer)});
}

// The review's section after the cards, from line 9 on.
const Case kReviewCases[] = {
    {"ReviewSectionIsClean",
     kHead + kCards + "[RECALLIX REVIEW]\nDesiredRetention=85\nNewPerDay=10\n" +
         "NewSeen=2026-03-02 4\n" + State(1, "a", "b") + "\n" + State(5, "e", "f") + "\n" +
         "Parameters=" + recallix::review::FormatParameters(recallix::review::Parameters{}.w) +
         "\n",
     {}},
    {"ReviewParametersNotTwentyOneNumbers",
     kHead + kCards + "[RECALLIX REVIEW]\nParameters=0,212, 1,2931, 2,3065\n",
     {"q.rcq:10: warning: Parameters \"0,212, 1,2931, 2,3065\" are not 21 numbers separated by "
      "commas: the review uses the default parameters"}},
    {"ReviewParametersOutOfRange",
     kHead + kCards + "[RECALLIX REVIEW]\nParameters=0.212, 1.2931, 2.3065, 8.2956, 6.4133, "
         "0.8334, 3.0194, 0.001, 1.8722, 0.1666, 0.796, 1.4835, 0.0614, 0.2629, 1.6483, "
         "0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.95\n",
     {"q.rcq:10: warning: Parameters: weight w20 is 0.95, outside its range from 0.1 to 0.8: "
      "the review uses the default parameters"}},
    {"ReviewSectionProblems",
     kHead + kCards + "[RECALLIX REVIEW]\nDesiredRetention=100\nNewPerDay=-1\n" +
         "NewSeen=yesterday\n" + State(1, "a", "b", "2999-01-01T00:00:00Z") + "\n" +
         "3=review, due tomorrow\n" + State(5, "e", "was f") + "\n" + State(7, "g", "h") + "\n" +
         State(4, "d", "e") + "\n1=again\nMood=happy\njust words\n007=x\n" +
         "[recallix review]\n1=x\n",
     {"q.rcq:10: warning: DesiredRetention \"100\" is not a whole percentage from 70 to 99: the "
      "review aims at 90",
      "q.rcq:11: warning: NewPerDay \"-1\" is not a number of questions: the review allows 20 "
      "new a day",
      "q.rcq:12: warning: NewSeen \"yesterday\" is not a day and a count (\"2026-03-02 5\"): "
      "the review counts the day's new questions from 0",
      "q.rcq:13: warning: the review state of question 1 has its last review in the future "
      "(2999-01-01T00:00:00Z)",
      "q.rcq:14: error: the review state of question 3 has a bad due \"tomorrow\": the review "
      "takes the question for new and replaces the line",
      "q.rcq:15: warning: question 5 has changed since its last review (its digest differs): "
      "the review takes it for new",
      "q.rcq:16: warning: a review state for 7, which is no question of the file "
      "(MaximumQuestion is 5): the review never reads it",
      "q.rcq:17: warning: a review state for 4, which is no question of the file (an even "
      "number is an answer): the review never reads it",
      "q.rcq:18: warning: key \"1\" is written twice (first at line 13): this line is never "
      "read",
      "q.rcq:19: warning: key \"Mood\" is never read: the review reads DesiredRetention, "
      "NewPerDay, NewSeen, Parameters, Model and question numbers",
      "q.rcq:20: warning: line without \"=\" is never read",
      "q.rcq:21: warning: key \"007\" is never read: the review reads DesiredRetention, "
      "NewPerDay, NewSeen, Parameters, Model and question numbers",
      "q.rcq:22: warning: a second [RECALLIX REVIEW] section (the first is at line 9) is never "
      "read"}},
    // FSRS-7's lines beside FSRS-6's: each model's own fields, and a Model the review
    // does not know.
    {"Models",
     kHead + kCards + "[RECALLIX REVIEW]\nModel=FSRS-8\n" + Seven(1, "a", "b") + "\n" +
         "3=review, model FSRS-7, due 2026-03-06T09:30:00Z, stability 4.5, difficulty 5, "
         "reviews 3, lapses 1, step 0, last 2026-03-02T09:30:00Z, digest 00000000\n" +
         "5=review, due 2026-03-06T09:30:00Z, stability 4.5, fast 2, difficulty 5, reviews 3, "
         "lapses 1, step 0, last 2026-03-02T09:30:00Z, digest 00000000\n",
     {"q.rcq:10: warning: Model \"FSRS-8\" is neither FSRS-6 nor FSRS-7: new questions are "
      "scheduled by FSRS-7",
      "q.rcq:12: error: the review state of question 3 has no fast: the review takes the "
      "question for new and replaces the line",
      "q.rcq:13: error: the review state of question 5 has an unknown field \"fast\": the "
      "review takes the question for new and replaces the line"}},
    // What an import that lost a card's times wrote.
    {"AnEpochLastReview",
     kHead + kCards + "[RECALLIX REVIEW]\n" + State(1, "a", "b", "1970-01-01T00:00:00Z") + "\n",
     {"q.rcq:10: warning: the review state of question 1 has its last review at the start of the "
      "clock (1970-01-01T00:00:00Z), a time that was lost: the review counts the days since it "
      "from there"}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. Without it a failing case would be printed as a dump of the struct's raw bytes instead of
// its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The leading colons are needed: inside recallix::check a plain `testing` finds recallix::testing,
// the project's own helpers, before GoogleTest's namespace.
class CheckTest : public ::testing::TestWithParam<Case> {};

// Runs for each row of both tables. Besides the report it guards the promise that checking does
// not touch the deck, which is not self-evident, as the drill itself writes default settings into
// a file at its first open.
TEST_P(CheckTest, ReportsItsLinesAndLeavesTheFileAlone) {
  // A fresh directory per case, so that no review log or conflict copy from another case lies
  // beside the file and adds findings.
  TempDirectory dir;
  const std::filesystem::path file = dir.Path() / "q.rcq";
  WriteBytes(file, GetParam().file);
  // The word `struct` is required, because the function stat hides the type of the same name.
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  std::vector<std::string> printed;
  // The name printed is the plain "q.rcq", not the path in the temporary directory, which keeps
  // the expected lines the same on every run.
  for (const Finding& finding : CheckQuestionFile(file.c_str())) {
    printed.push_back(FormatFinding("q.rcq", finding));
  }
  // An EXPECT rather than an ASSERT, so that a wrong report does not hide whether the file was
  // changed as well.
  EXPECT_EQ(printed, GetParam().expected);

  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  // Equal bytes alone would not prove the file was left alone. Replacing it by a renamed copy
  // keeps the bytes but gives another inode; writing the same bytes in place keeps the inode but
  // moves the modification time. Hence the inode and both parts of the time are compared too.
  EXPECT_EQ(ReadBytes(file), GetParam().file);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  // Counts the directory's entries. The one allowed is q.rcq itself, so a leftover backup, lock,
  // log or temporary file makes the count 2 and fails the case.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1)
      << "nothing else is made beside the file";
}

INSTANTIATE_TEST_SUITE_P(Findings, CheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });
// A prefix of its own keeps the two instantiations of CheckTest apart, so a name used in one table
// may appear in the other.
INSTANTIATE_TEST_SUITE_P(Review, CheckTest, ::testing::ValuesIn(kReviewCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

// Here the file is not examined line by line: one finding, without a line number, says why it
// could not be opened.
TEST(CheckFileTest, FilesTheDrillCannotOpen) {
  TempDirectory dir;
  const std::filesystem::path large = dir.Path() / "large.rcq";
  WriteBytes(large, kGood);
  // Extends the clean file with zero bytes to 17 MB, one above the limit of 16. Since the text at
  // its start is the clean baseline, the size is what the finding has to be about.
  std::filesystem::resize_file(large, 17u * 1024 * 1024);
  // The directory passed as a file exists, so it must get the message about regular files and not
  // the system's "No such file or directory".
  const struct {
    std::filesystem::path path;
    std::string expected;
  } cases[] = {
      {dir.Path() / "absent.rcq", "f: error: cannot open the file: No such file or directory"},
      {dir.Path(), "f: error: cannot open the file: it is not a regular file"},
      {large, "f: error: Cannot Use This .RCQ File - It Is Larger Than 16 MB"},
  };
  for (const auto& c : cases) {
    const std::vector<Finding> findings = CheckQuestionFile(c.path.c_str());
    // Has to stop the test on failure: the next line reads findings[0], which does not exist in an
    // empty list.
    ASSERT_EQ(findings.size(), 1u) << c.path;
    EXPECT_EQ(FormatFinding("f", findings[0]), c.expected);
  }
}

// The review log beside the file: each line the history would lose or mistake is named with
// its line in the log; the file's own findings come first.
TEST(CheckFileTest, TheReviewLogBesideTheFile) {
  TempDirectory dir;
  const std::filesystem::path file = dir.Path() / "q.rcq";
  WriteBytes(file, kHead + kCards);
  history::LoggedReview r;
  // Log moments are in milliseconds, while the times inside a memory state, as in `after` below,
  // are in seconds. The two differ by a factor of 1000 for the same instant.
  r.moment = 1772443800000;  // 2026-03-02T09:30:00Z
  r.question = 1;
  // Matches entries 1 and 2 of the file, so this first review is in order and yields no finding;
  // the lines after it are variations of it.
  r.digest = review::QuestionDigest("a", "b");
  r.grade = 3;
  // By position: state, stability, difficulty, reviews, lapses, step, due and last review. The due
  // time 1772444400 is 600 seconds after the review at 1772443800.
  r.after = {review::CardState::kLearning, 2.3, 2.1, 1, 0, 1, 1772444400, 1772443800};
  history::LoggedReview early = r;  // earlier than the review its state was earned at
  // One hour back, to 08:30, while the state it starts from below was earned at 09:30. A review
  // cannot start from a state that is earned later, and that contradiction is what the finding
  // reports.
  early.moment -= 3600000;
  early.before = r.after;
  history::LoggedReview unknown = r;
  // Above the file's MaximumQuestion of 5, so no question of the file can own this review.
  unknown.question = 9;
  history::LoggedReview undo;
  undo.kind = history::LogKind::kUndone;
  undo.moment = r.moment + 1000;
  undo.question = 1;
  undo.digest = r.digest;
  // Five milliseconds off the grade it should cancel. The message prints whole seconds and
  // therefore shows 09:30:00, the very time of a grade that does exist; the match is made on the
  // exact millisecond.
  undo.undoes = r.moment + 5;  // no grade at that moment
  const std::string line = history::FormatLogLine(r);
  std::string outOfRange = line;
  // The grade is changed in the finished text, leaving all else in the line valid. The search has
  // to succeed: if the log's format no longer contained "grade=3", replace would throw
  // std::out_of_range.
  outOfRange.replace(outOfRange.find("grade=3"), 7, "grade=7");
  // The log's eight lines in order: the good review, the early one, junk, grade 7, question 9
  // twice, the undo, and the first 30 characters of a good line. The formatted lines bring their
  // own line breaks; the last piece has none, which is how a write that was cut short looks.
  WriteBytes(history::LogPathOf(file.string()),
             line + history::FormatLogLine(early) + "not a review\n" + outOfRange +
                 history::FormatLogLine(unknown) + history::FormatLogLine(unknown) +
                 history::FormatLogLine(undo) + line.substr(0, 30));
  std::vector<std::string> printed;
  for (const Finding& finding : CheckQuestionFile(file.c_str())) {
    std::string text = FormatFinding("q.rcq", finding);
    // A finding about the log is printed under the log's own path rather than the name given to
    // FormatFinding. Removing the temporary directory and the slash after it leaves "q.rcq.log",
    // which can be compared with fixed text.
    if (text.starts_with(dir.Path().string() + "/")) text.erase(0, dir.Path().string().size() + 1);
    printed.push_back(text);
  }
  const std::vector<std::string> expected = {
      "q.rcq.log:2: warning: the review of question 1 at 2026-03-02T08:30:00Z comes before the "
      "review its state was earned at (2026-03-02T09:30:00Z): the clock went back, or lines were "
      "mixed up",
      "q.rcq.log:3: error: the line is no review of the log: it is skipped",
      "q.rcq.log:4: error: grade 7 is out of range (1 Again to 4 Easy): the line is skipped",
      "q.rcq.log:5: warning: question 9 is no question of the file: its reviews are left out of "
      "the statistics",
      "q.rcq.log:7: warning: the undo of question 1 names no grade of the log "
      "(2026-03-02T09:30:00Z)",
      "q.rcq.log:8: warning: the last line was cut short (a write stopped by a kill or a full "
      "disk): it is skipped"};
  EXPECT_EQ(printed, expected);

  // A log of another file's questions.
  WriteBytes(history::LogPathOf(file.string()), line);
  // Question 1 still exists by number, but its texts are now "other" and "text", so the digest in
  // the log no longer fits. Matching by number alone would take the log for this file's.
  WriteBytes(file, "[RECALLIX]\nMaximumQuestion=1\n1=other\n2=text\n");
  // The earlier lines must go, or they would be mixed with those of the second check.
  printed.clear();
  for (const Finding& finding : CheckQuestionFile(file.c_str()))
    printed.push_back(finding.text);
  // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
  // reported. The last finding is the one compared because the file has one of its own first:
  // MaximumQuestion 1 conflicts with the default HighRange of 3.
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(printed.back(),
            "no review of the log is of a question the file holds now: the log may belong to "
            "another file");
}

// What a file-sync tool left beside the file and its log: the other machine's work, not yet in.
TEST(CheckFileTest, ConflictCopiesBesideTheFileAndItsLog) {
  // Three copies are laid down and two reported: one of the deck and one of its log. The third
  // belongs to a deck called "other" and must not be pinned on q.rcq. The log's copy is empty, and
  // q.rcq.log itself does not exist, so the name is enough for a copy to be noticed.
  TempDirectory dir;
  const std::filesystem::path file = dir.Path() / "q.rcq";
  WriteBytes(file, kHead + kCards);
  WriteBytes(dir.Path() / "q (laptop's conflicted copy 2026-03-02).rcq", kHead + kCards);
  WriteBytes(dir.Path() / "q.rcq.sync-conflict-20260302-101500-ABCDEFG.log", "");
  WriteBytes(dir.Path() / "other (conflicted copy 2026-03-02 101500).rcq", kHead + kCards);
  std::vector<std::string> printed;
  for (const Finding& finding : CheckQuestionFile(file.c_str()))
    printed.push_back(FormatFinding("q.rcq", finding));
  // The parentheses around the vector are needed: the preprocessor does not treat braces as
  // grouping, so the commas in the list would split it into additional macro arguments.
  EXPECT_EQ(printed,
            (std::vector<std::string>{
                "q.rcq: warning: a conflict copy of Dropbox stands beside the file (q (laptop's "
                "conflicted copy 2026-03-02).rcq): what was done on the other machine is not in "
                "this file until Recallix merges it (open or review the file)",
                "q.rcq: warning: a conflict copy of Syncthing stands beside the review log "
                "(q.rcq.sync-conflict-20260302-101500-ABCDEFG.log): its reviews are not in the "
                "log until Recallix merges it (open or review the file)"}));
}

// Takes away write access in two ways, one at a time, and expects the same single warning, since
// in both cases the drill could read the deck but not save to it.
TEST(CheckFileTest, FileThatCannotBeWritten) {
  TempDirectory dir;
  const std::filesystem::path file = dir.Path() / "q.rcq";
  WriteBytes(file, kGood);
  const std::vector<Finding> expected = {
      {Severity::kWarning, 0,
       "the file cannot be written: the drill keeps neither the priority list nor the disabled "
       "questions",
       {}}};
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(CheckQuestionFile(file.c_str()), expected) << "a read-only file";
  // The file becomes writable again before the folder is locked, so that the next warning can come
  // from the folder alone.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // A folder without write permission forbids creating files in it and renaming over them, even
  // when the file itself may be written.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  EXPECT_EQ(CheckQuestionFile(file.c_str()), expected) << "a file in a read-only folder";
  // Write permission has to come back before the end, as the files in a read-only folder cannot be
  // deleted.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  // The counter-check: with both permissions restored the same file has no findings, so the
  // warnings above came from the permissions and not from the contents.
  EXPECT_EQ(CheckQuestionFile(file.c_str()), std::vector<Finding>{});
  EXPECT_EQ(ReadBytes(file), kGood);
}

// Runs on the examples in the source tree itself, not on copies. A conflict copy left beside one
// of them would therefore be reported and fail this test.
TEST(CheckFileTest, ShippedExamplesCheckClean) {
  for (const char* name : {"capitals.rcq", "french-vocabulary.rcq", "science.rcq"}) {
    const std::filesystem::path example =
        std::filesystem::path(RECALLIX_SOURCE_DIR) / "examples" / name;
    // Separates a missing example from a faulty one; without it a renamed file would show up as a
    // "cannot open" finding.
    ASSERT_TRUE(std::filesystem::exists(example)) << example;
    EXPECT_EQ(CheckQuestionFile(example.c_str()), std::vector<Finding>{}) << name;
  }
}

// The real program: what it prints on each stream and its exit status.
ProgramRun RunCheck(const TempDirectory& dir, std::vector<std::string> args) {
  // The tests above call the checker as a function. Those that go through here cover what the
  // program adds: options, exit status, the choice of stream, the closing count and the
  // translations.
  return RunProgram(RECALLIX_CHECK_PROGRAM, std::move(args), {}, dir.Path());
}

// The status is 0 without errors, even if there are warnings, 1 as soon as one file has an error,
// and 2 when the command line itself is wrong and nothing is checked.
TEST(CheckProgramTest, ExitStatusFindingsAndTheCount) {
  TempDirectory dir;
  const std::string good = (dir.Path() / "good.rcq").string();
  const std::string warned = (dir.Path() / "warned.rcq").string();
  const std::string bad = (dir.Path() / "bad.rcq").string();
  WriteBytes(good, kGood);
  WriteBytes(warned, kHead + kCards + "7=x\n");
  // Entry 7 lies above 4, yet the expected output has no warning for it: once MaximumQuestion is
  // refused, the entries are not measured against it.
  WriteBytes(bad, "[RECALLIX]\nMaximumQuestion=4\n1=a\n2=b\n7=x\n");
  const std::string warning =
      warned + ":9: warning: entry 7 lies above MaximumQuestion 5: it is never asked\n";
  const std::string error = bad +
                            ":2: error: Error In Maximum Question Value - Must Be A Positive, Odd "
                            "Integer - Please Edit Question File (MaximumQuestion=4)\n";

  // The --quiet row drops the warning's line but still counts it, so the totals do not depend on
  // the option. In the row with "--" that argument ends the options and is not taken for a file.
  // The two rows with status 2 print the reason and the usage line, and no count.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{good}, 0, "0 errors and 0 warnings in 1 file\n"},
      {{good, warned}, 0, warning + "0 errors and 1 warning in 2 files\n"},
      {{warned, bad}, 1, warning + error + "1 error and 1 warning in 2 files\n"},
      {{"--quiet", warned, bad}, 1, error + "1 error and 1 warning in 2 files\n"},
      {{"-q", "--", good}, 0, "0 errors and 0 warnings in 1 file\n"},
      {{},
       2,
       "recallix-check: no question file given\nUsage: recallix-check [--quiet] FILE.rcq...\n"},
      {{"--frobnicate", good},
       2,
       "recallix-check: unknown option --frobnicate\nUsage: recallix-check [--quiet] "
       "FILE.rcq...\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = RunCheck(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.err;
    // The whole stream is compared, so the order of the findings, file after file as given, is
    // tested along with their wording.
    EXPECT_EQ(run.err, c.err);
    // Findings, the count and usage errors all go to the error stream; standard output stays empty
    // for these runs.
    EXPECT_EQ(run.out, "");
  }
}

TEST(CheckProgramTest, HelpAndVersion) {
  TempDirectory dir;
  const ProgramRun help = RunCheck(dir, {"--help"});
  EXPECT_EQ(help.status, 0);
  // With a start position of 0, rfind can match at the very beginning or not at all, so the result
  // 0 means the text starts with the usage line.
  EXPECT_EQ(help.out.rfind("Usage: recallix-check [--quiet] FILE.rcq...\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--quiet"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const ProgramRun version = RunCheck(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  // RECALLIX_VERSION is a string literal from the build, joined to its neighbours by the compiler.
  EXPECT_EQ(version.out, "recallix-check " RECALLIX_VERSION "\n");
}

// A folder stands for the question files of the collection below it, in list order; --counts
// prints each deck's counts as the main window shows them.
TEST(CheckProgramTest, AFolderIsEveryQuestionFileBelowItAndCountsAreOneLinePerDeck) {
  // The tree holds three decks that count and three things to pass over: a deck in a hidden
  // folder, a text file and a conflict copy.
  TempDirectory dir;
  const std::filesystem::path root = dir.Path() / "decks";
  std::filesystem::create_directories(root / "sub");
  std::filesystem::create_directories(root / ".hidden");
  // Question 1 in review, due long ago; question 3 in learning, due long after today.
  review::StoredState due;
  // Last reviewed on 2020-02-27 and due three days later, on 2020-03-01: far enough back to be due
  // whatever the day the test runs.
  due.memory = {review::CardState::kReview, 3, 5, 2, 0, 0, 1583020800, 1582761600};
  due.digest = review::QuestionDigest("a", "b");
  review::StoredState later = due;
  later.memory.state = review::CardState::kLearning;
  // On the last day of the year 9999, so this card does not fall due while the test is in use.
  later.memory.due = 253402300000;
  later.digest = review::QuestionDigest("c", "d");
  // Question 5 gets no state and so counts as new. The digests have to match entries 1 to 4, or
  // questions 1 and 3 would be taken for new as well and the counts below would change.
  WriteBytes(root / "good.rcq", kGood + "[RECALLIX REVIEW]\n1=" + review::FormatStateLine(due) +
                                    "\n3=" + review::FormatStateLine(later) + "\n");
  WriteBytes(root / "sub" / "warned.rcq", kHead + kCards + "7=x\n");
  WriteBytes(root / "sub" / "bad.rcq", "[RECALLIX]\nMaximumQuestion=4\n1=a\n2=b\n");
  // Would add an error and a fourth file to the count if hidden folders were searched.
  WriteBytes(root / ".hidden" / "bad.rcq", "[RECALLIX]\nMaximumQuestion=4\n");
  WriteBytes(root / "notes.txt", "not a deck\n");
  WriteBytes(root / "good.sync-conflict-20260302-101500-ABCDEFG.rcq", "x\n");
  const std::string good = (root / "good.rcq").string();
  const std::string bad = (root / "sub" / "bad.rcq").string();
  const std::string warned = (root / "sub" / "warned.rcq").string();

  // With --quiet the two warnings are counted but not printed, so bad.rcq's error is the only
  // finding shown.
  const ProgramRun check = RunCheck(dir, {"--quiet", root.string()});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, bad +
                           ":2: error: Error In Maximum Question Value - Must Be A Positive, Odd "
                           "Integer - Please Edit Question File (MaximumQuestion=4)\n"
                           // warned.rcq's, and the conflict copy beside good.rcq, which is
                           // reported with it and never checked as a deck of its own.
                           "1 error and 2 warnings in 3 files\n");

  const ProgramRun counts = RunCheck(dir, {"--counts", root.string()});
  EXPECT_EQ(counts.status, 1);
  // The columns are new, learning and due. In good.rcq question 5 is new, question 3 is in
  // learning but not due today and so counts as 0, and question 1 is due: 1, 0, 1. In warned.rcq
  // nothing has been reviewed, so all three questions are new: 3, 0, 0. A deck that cannot be
  // opened keeps its place in the list, with dashes for the counts and the reason as a further
  // field; it also makes the status 1.
  EXPECT_EQ(counts.out, good + "\t1\t0\t1\n" + bad +
                            "\t-\t-\t-\tError In Maximum Question Value - Must Be A Positive, "
                            "Odd Integer - Please Edit Question File\n" +
                            warned + "\t3\t0\t0\n");
  // In this mode the error is part of the table on standard output, where a program reading the
  // table finds it beside its deck.
  EXPECT_EQ(counts.err, "");
  const ProgramRun one = RunCheck(dir, {"--counts", good});
  EXPECT_EQ(one.status, 0);
  // A deck named directly gives the same line as one found through its folder.
  EXPECT_EQ(one.out, good + "\t1\t0\t1\n");
}

// The checker's private copy is its own business: a temporary directory too small for the copy,
// or too full for the drill's first write to it, stops the check (exit 2, said as such), and
// is never reported as a finding against a file the drill opens fine.
TEST(CheckProgramTest, ATemporaryDirectoryItCannotUseIsNotTheFilesFault) {
  TempDirectory dir;
  std::string bytes = "[RECALLIX]\nMaximumQuestion=3\n";
  // Four entries of 1203 bytes and 29 bytes of head make 4841 bytes: more than one memory page of
  // 4 KB, less than two. The sizes of the file systems below depend on this. The file has no
  // settings, so the drill writes its defaults when it opens the copy.
  for (int n = 1; n <= 4; ++n) bytes += std::to_string(n) + "=" + std::string(1200, 'a') + "\n";
  const fs::path file = dir.Path() / "deck.rcq";
  WriteBytes(file, bytes);
  const recallix::testing::Limits limits{};
  recallix::testing::LimitedRun run = recallix::testing::RunProgramLimited(
      RECALLIX_CHECK_PROGRAM, {file.string()}, dir.Path(), limits);
  // The control run with ordinary temporary space. Status 0 shows that the deck has no errors, so
  // the failures below come from the lack of room.
  ASSERT_EQ(run.status, 0) << run.err;

  const fs::path temporary = dir.Path() / "tmp";
  fs::create_directory(temporary);
  // 4k is one page, too little for the copy of 4841 bytes. 12k is three pages: the copy fits in
  // two, and the one left over is too little for the drill's first write. The two messages begin
  // differently, which shows that each stage of the failure was really reached.
  const struct {
    const char* size;  // of the temporary file system
    const char* why;
  } cases[] = {
      {"size=4k", ": the check could not run: the private copy cannot be written in "},
      {"size=12k", ": the check could not run: the private copy in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Mounting needs privileges that an ordinary user or a container often lacks; the test is then
    // skipped, not failed.
    if (mount("tmpfs", temporary.c_str(), "tmpfs", 0, c.size) != 0)
      GTEST_SKIP() << "cannot mount a file system here: " << std::strerror(errno);
    // TMPDIR is handed to the program alone, so the test's own temporary directory is not
    // affected.
    run = recallix::testing::RunProgramLimited(RECALLIX_CHECK_PROGRAM, {file.string()}, dir.Path(),
                                               limits, nullptr, {"TMPDIR=" + temporary.string()});
    // Unmounted before the results are judged, so that the next size gets a fresh mount and the
    // directory can be removed at the end.
    umount(temporary.c_str());
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(run.err.starts_with("recallix-check: " + file.string() + c.why)) << run.err;
    // A finding against a file is printed with ": error: ", so this text must not appear anywhere
    // in the output.
    EXPECT_EQ(run.err.find(": error: "), std::string::npos) << run.err;
    // The deck counts as not checked rather than as a file with 0 errors, which would read like a
    // clean result.
    EXPECT_NE(run.err.find("0 errors and 0 warnings in 0 files; 1 file not checked"),
              std::string::npos)
        << run.err;
  }
}

// The findings, the count and the help in the locale's language; in the C locale, and in a
// language not shipped, exactly the English above. "error" and "warning" stay as editors and
// build tools parse them.
TEST(CheckProgramTest, SpeaksTheLanguageOfTheLocale) {
  TempDirectory dir;
  const std::string warned = (dir.Path() / "warned.rcq").string();
  const std::string bad = (dir.Path() / "bad.rcq").string();
  WriteBytes(warned, kHead + kCards + "7=x\n");
  WriteBytes(bad, "[RECALLIX]\nMaximumQuestion=4\n1=a\n2=b\n");
  // The review section's findings are the checker's own composed texts, translated too.
  const std::string reviewed = (dir.Path() / "reviewed.rcq").string();
  WriteBytes(reviewed, kHead + kCards + "[RECALLIX REVIEW]\nNewPerDay=-1\n");
  // The texts leave out path, line number and final line break, which the checks below add. The
  // rows test the order of precedence: LANG alone, LC_ALL over LANG, and the LANGUAGE list over
  // LANG with its first entry, Spanish, chosen. In the C locale LANGUAGE has no effect, so "de"
  // still gives English, and Italian falls back to English because it is not shipped.
  const struct {
    const char* language;
    const char* lcAll;
    const char* lang;
    std::string warning;
    std::string error;
    std::string count;
    std::string usage;
    std::string review;
  } cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8",
       "warning: der Eintrag 7 liegt \u00fcber MaximumQuestion 5: Er wird nie abgefragt",
       "error: Fehler im Wert MaximumQuestion - Er muss eine positive, ungerade ganze Zahl sein - "
       "Bitte bearbeiten Sie die Fragendatei (MaximumQuestion=4)",
       "1 Fehler und 1 Warnung in 2 Dateien", "Aufruf: recallix-check [--quiet] DATEI.rcq...",
       "warning: NewPerDay \"-1\" ist keine Anzahl von Fragen: Die Wiederholung erlaubt 20 neue "
       "am Tag"},
      {nullptr, "fr_FR.UTF-8", "de_DE.UTF-8",
       "warning: l'entr\u00e9e 7 se trouve au-del\u00e0 de MaximumQuestion 5 : elle n'est jamais "
       "pos\u00e9e",
       "error: Erreur dans la valeur MaximumQuestion - Elle doit \u00eatre un entier positif "
       "impair "
       "- Veuillez modifier le fichier de questions (MaximumQuestion=4)",
       "1 erreur et 1 avertissement dans 2 fichiers",
       "Usage : recallix-check [--quiet] FICHIER.rcq...",
       "warning: NewPerDay \"-1\" n'est pas un nombre de questions : la r\u00e9vision en permet "
       "20 nouvelles par jour"},
      {"es:de", nullptr, "de_DE.UTF-8",
       "warning: la entrada 7 est\u00e1 por encima de MaximumQuestion 5: nunca se pregunta",
       "error: Error en el valor MaximumQuestion - Debe ser un entero positivo e impar - Edite el "
       "archivo de preguntas (MaximumQuestion=4)",
       "1 error y 1 aviso en 2 archivos", "Uso: recallix-check [--quiet] ARCHIVO.rcq...",
       "warning: NewPerDay \"-1\" no es un n\u00famero de preguntas: el repaso permite 20 nuevas "
       "al d\u00eda"},
      {"de", nullptr, "C", "warning: entry 7 lies above MaximumQuestion 5: it is never asked",
       "error: Error In Maximum Question Value - Must Be A Positive, Odd Integer - Please Edit "
       "Question File (MaximumQuestion=4)",
       "1 error and 1 warning in 2 files", "Usage: recallix-check [--quiet] FILE.rcq...",
       "warning: NewPerDay \"-1\" is not a number of questions: the review allows 20 new a day"},
      {nullptr, nullptr, "it_IT.UTF-8",
       "warning: entry 7 lies above MaximumQuestion 5: it is never asked",
       "error: Error In Maximum Question Value - Must Be A Positive, Odd Integer - Please Edit "
       "Question File (MaximumQuestion=4)",
       "1 error and 1 warning in 2 files", "Usage: recallix-check [--quiet] FILE.rcq...",
       "warning: NewPerDay \"-1\" is not a number of questions: the review allows 20 new a day"},
  };
  for (const auto& c : cases) {
    // A named object, so that the environment it sets lasts through all three runs of this pass;
    // the programs started below inherit it.
    const testing::LocaleEnvironment locale(c.language, c.lcAll, nullptr, c.lang);
    const std::string where = std::string("LANGUAGE=") + (c.language ? c.language : "-") +
                              " LC_ALL=" + (c.lcAll ? c.lcAll : "-") + " LANG=" + c.lang;
    const ProgramRun run = RunCheck(dir, {warned, bad});
    EXPECT_EQ(run.status, 1) << where;
    // Compared in full, so a sentence left in English or a changed "error" or "warning" label
    // fails the row.
    EXPECT_EQ(run.err,
              warned + ":9: " + c.warning + "\n" + bad + ":2: " + c.error + "\n" + c.count + "\n")
        << where;
    const ProgramRun help = RunCheck(dir, {"--help"});
    EXPECT_EQ(help.out.rfind(c.usage + "\n", 0), 0u) << where << "\n" << help.out;
    const ProgramRun review = RunCheck(dir, {reviewed});
    EXPECT_NE(review.err.find(reviewed + ":10: " + c.review + "\n"), std::string::npos)
        << where << "\n"
        << review.err;
  }
}

}  // namespace
}  // namespace recallix::check
