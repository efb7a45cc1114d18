/*
 * Runs ValidatePrioritySettings on prepared open-file states and checks its verdict, the messages
 * shown, the status string and the bytes of the question file. A large table covers the checks in
 * their order: the number tests, the scan for enabled questions with its reset, then the list and
 * range modes. Two more tests cover where the tested texts come from: during a load they are
 * filled from LoadedSettings, and otherwise OptionsTransfer is taken as it stands. The state is
 * shared through OpenFile(), so the table loops clear it before each row.
 */
#include "questionfile/validation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "message_records.h"
#include "platform/windows/testseam.h"
#include "question_file_fixture.h"
#include "questionfile/messages.h"
#include "questionfile/openfile.h"

namespace recallix {
namespace {

using win::testing::MessageRecord;
using win::testing::Seam;

// Must differ from every position used in a row. Even 2000, which lies outside the string, still
// means that a reset is expected.
constexpr int kNoReset = -1;
// The whole file before a check. It has no PriorityList line, so such a line afterwards can only
// come from a reset.
const std::string kFileBefore = "[RECALLIX]\nMaximumQuestion=5\n";

// The field holds `text` and NUL bytes after it; a test text never fills its field.
template <std::size_t N>
void SetField(char (&field)[N], const char* text) {
  // Clearing the whole field first makes the bytes behind the text predictable, which the memcmp
  // of complete records relies on.
  std::memset(field, 0, N);
  std::memcpy(field, text, std::min(std::strlen(text), N - 1));
}

OptionsTransferRecord Transfer(std::uint16_t list, std::uint16_t range, const char* low,
                               const char* high, const char* frequency) {
  OptionsTransferRecord t{};
  // Derived from the other two choices, so that a row cannot contradict itself by accident: it is
  // 1 only when both are 0.
  t.NoPriorityChoice = list == 0 && range == 0 ? 1 : 0;
  t.UseListChoice = list;
  t.UseRangeChoice = range;
  SetField(t.LowRangeText, low);
  SetField(t.HighRangeText, high);
  SetField(t.FrequencyText, frequency);
  return t;
}

// Must stand above Case and kCases: the default for transfer copies it while the table is being
// initialised.
const OptionsTransferRecord kEqual = Transfer(0, 0, "1", "3", "50");

// A status string from the statuses of questions 1, 3, 5, ...; position 0 and the even
// positions hold "0".
std::string Q(const std::string& questions) {
  // Q("132") gives 010302, so question 1 has status 1, question 3 has status 3 and question 5 has
  // status 2.
  std::string s;
  for (char q : questions) s += std::string("0") + q;
  return s;
}

// The defaults describe a valid file with questions 1, 3 and 5 enabled, so a row names only what
// it changes. Designated initialisers must follow the order of the fields, which matters when a
// field is added or moved.
struct Case {
  const char* name;
  std::int16_t maximum = 5;
  std::int16_t lastAdded = 1;  // of LoadedSettings
  // Goes into CommittedSettings, apart from lastAdded above. The number tests read the loaded
  // value, while a reset keeps the committed one.
  std::int16_t committedLastAdded = 1;
  OptionsTransferRecord transfer = kEqual;
  std::string status = Q("000");
  std::int16_t quiet = 0;
  std::vector<win::Message> messages = {};
  std::int16_t verdict = 1;
  // A value outside the string, such as 2000, expects a reset that leaves no question on the list.
  int resetKeeps = kNoReset;  // the position left on the list by a reset
};

// Fills up with NUL bytes to the full field length, matching a field that was cleared before the
// status was copied in.
std::string Padded(const std::string& status) {
  std::string s = status;
  s.resize(kStatusPositions, '\0');
  return s;
}

// The status string without its trailing NULs, so that a difference reads plainly.
std::string Visible(const std::string& status) {
  // When the string holds nothing but NULs the search returns npos, and adding 1 wraps to 0, which
  // gives an empty result.
  return status.substr(0, status.find_last_not_of('\0') + 1);
}

// Builds the string a reset should leave: '0' everywhere, and '1' at the kept position.
std::string ResetStatus(int kept) {
  std::string s(kStatusPositions, '0');
  // The bounds test is what lets the row with 2000 work; without it the write would fall outside
  // the string.
  if (kept >= 0 && kept <= kLastStatusPosition) s[kept] = '1';
  return s;
}

// 998 characters cover positions 0 to 997, the largest accepted question number.
const std::string k997Status(998, '0');

// In these rows 0 means enabled and off the list, 1 enabled and on the list, and 2 and 3 not
// enabled. Other characters do not count as enabled in the first scan but do in the range mode.
// The number tests stop at the first failure, except that both range messages can appear together.
// QuietCheck silences the empty list, the empty range and the nothing-outside message, but not the
// verdict; the full list and whole-list messages are still shown.
const Case kCases[] = {
    {.name = "valid equal mode: no message"},
    // A refused MaximumQuestion leaves nothing to scan: no reset, the statuses stay as they are
    // for the user who corrects the value.
    {.name = "no MaximumQuestion: test 1, and no reset",
     .maximum = 0,
     .status = Q("222"),
     .messages = {kMaximumQuestionError},
     .verdict = 0},
    {.name = "even MaximumQuestion",
     .maximum = 4,
     .lastAdded = 3,
     .messages = {kMaximumQuestionError},
     .verdict = 0},
    {.name = "negative MaximumQuestion",
     .maximum = -3,
     .messages = {kMaximumQuestionError},
     .verdict = 0},
    {.name = "MaximumQuestion 997 is the largest accepted",
     .maximum = 997,
     .lastAdded = 997,
     .status = k997Status},
    {.name = "MaximumQuestion 999: keys not distinct",
     .maximum = 999,
     .status = k997Status,
     .messages = {kMaximumQuestionTooLarge},
     .verdict = 0},
    {.name = "MaximumQuestion 1000 is even first",
     .maximum = 1000,
     .messages = {kMaximumQuestionError},
     .verdict = 0},
    {.name = "MaximumQuestion 1 with the default range: 6b",
     .maximum = 1,
     .status = Q("0"),
     .messages = {kRangeAboveMaximumError},
     .verdict = 0},
    {.name = "MaximumQuestion 1 with the default range in the list mode: 6b all the same",
     .maximum = 1,
     .transfer = Transfer(1, 0, "1", "3", "50"),
     .status = Q("1"),
     .messages = {kRangeAboveMaximumError},
     .verdict = 0},
    {.name = "MaximumQuestion 1 with the default range in the range mode: 6b all the same",
     .maximum = 1,
     .transfer = Transfer(0, 1, "1", "3", "50"),
     .status = Q("0"),
     .messages = {kRangeAboveMaximumError},
     .verdict = 0},
    {.name = "first failing test stops tests 2 to 5",
     .maximum = 4,
     .lastAdded = -1,
     .transfer = Transfer(0, 0, "x", "y", "0"),
     .messages = {kMaximumQuestionError},
     .verdict = 0},
    {.name = "LastQuestionAdded -1",
     .lastAdded = -1,
     .messages = {kLastQuestionAddedError},
     .verdict = 0},
    {.name = "LastQuestionAdded even",
     .lastAdded = 2,
     .messages = {kLastQuestionAddedError},
     .verdict = 0},
    {.name = "LastQuestionAdded above MaximumQuestion",
     .lastAdded = 7,
     .messages = {kLastQuestionAddedError},
     .verdict = 0},
    {.name = "LastQuestionAdded equal to MaximumQuestion", .lastAdded = 5},
    {.name = "low range with blanks in front", .transfer = Transfer(0, 0, "  1", "3", "50")},
    {.name = "low range with a blank after",
     .transfer = Transfer(0, 0, "1 ", "3", "50"),
     .messages = {kLowRangeError},
     .verdict = 0},
    {.name = "low range empty",
     .transfer = Transfer(0, 0, "", "3", "50"),
     .messages = {kLowRangeError},
     .verdict = 0},
    {.name = "low range even",
     .transfer = Transfer(0, 0, "2", "3", "50"),
     .messages = {kLowRangeError},
     .verdict = 0},
    {.name = "low range negative odd",
     .transfer = Transfer(0, 0, "-1", "3", "50"),
     .messages = {kLowRangeError},
     .verdict = 0},
    {.name = "low range in hexadecimal", .transfer = Transfer(0, 0, "$1", "$3", "$A")},
    {.name = "high range not a number",
     .transfer = Transfer(0, 0, "1", "3a", "50"),
     .messages = {kHighRangeError},
     .verdict = 0},
    {.name = "high range even",
     .transfer = Transfer(0, 0, "1", "4", "50"),
     .messages = {kHighRangeError},
     .verdict = 0},
    {.name = "frequency 1", .transfer = Transfer(0, 0, "1", "3", "1")},
    {.name = "frequency 99", .transfer = Transfer(0, 0, "1", "3", "99")},
    {.name = "frequency 0",
     .transfer = Transfer(0, 0, "1", "3", "0"),
     .messages = {kFrequencyError},
     .verdict = 0},
    {.name = "frequency a sign alone",
     .transfer = Transfer(0, 0, "1", "3", "-"),
     .messages = {kFrequencyError},
     .verdict = 0},
    {.name = "low 9, high 7, MaximumQuestion 5: both range messages",
     .transfer = Transfer(0, 0, "9", "7", "50"),
     .messages = {kRangeOrderError, kRangeAboveMaximumError},
     .verdict = 0},
    {.name = "low equal to high",
     .transfer = Transfer(0, 0, "3", "3", "50"),
     .messages = {kRangeOrderError},
     .verdict = 0},
    {.name = "every question disabled in the equal mode: reset, then valid",
     .committedLastAdded = 3,
     .status = Q("232"),
     .messages = {kNoEnabledQuestions, kStatusStringReset},
     .resetKeeps = 3},
    {.name = "hand-edited characters are no status for the scan",
     .status = Q("AAA"),
     .messages = {kNoEnabledQuestions, kStatusStringReset},
     .resetKeeps = 1},
    {.name = "a reset keeps the committed, not the loaded, last question added",
     .lastAdded = 5,
     .committedLastAdded = 3,
     .status = "",
     .messages = {kNoEnabledQuestions, kStatusStringReset},
     .resetKeeps = 3},
    {.name = "a committed last question outside the string keeps nothing",
     .committedLastAdded = 2000,
     .status = "",
     .messages = {kNoEnabledQuestions, kStatusStringReset},
     .resetKeeps = 2000},
    {.name = "MaximumQuestion far above 1023: refused, no reset",
     .maximum = 5001,
     .status = Q(std::string(512, '2')),
     .messages = {kMaximumQuestionTooLarge},
     .verdict = 0},
    {.name = "the scan runs after a failed test",
     .lastAdded = 2,
     .status = Q("222"),
     .messages = {kLastQuestionAddedError, kNoEnabledQuestions, kStatusStringReset},
     .verdict = 0,
     .resetKeeps = 1},
    {.name = "list mode with questions on and off the list",
     .transfer = Transfer(1, 0, "1", "3", "50"),
     .status = Q("101")},
    {.name = "list mode, every enabled question on the list: reset, valid",
     .committedLastAdded = 3,
     .transfer = Transfer(1, 0, "1", "3", "50"),
     .status = Q("132"),
     .messages = {kFullPriorityList, kStatusStringReset},
     .resetKeeps = 3},
    {.name = "list mode, full list while quiet: still shown",
     .transfer = Transfer(1, 0, "1", "3", "50"),
     .status = Q("111"),
     .quiet = 1,
     .messages = {kFullPriorityList, kStatusStringReset},
     .resetKeeps = 1},
    {.name = "list mode, empty list",
     .transfer = Transfer(1, 0, "1", "3", "50"),
     .status = Q("030"),
     .messages = {kEmptyPriorityList},
     .verdict = 0},
    {.name = "list mode, empty list while quiet: silent, still invalid",
     .transfer = Transfer(1, 0, "1", "3", "50"),
     .status = Q("000"),
     .quiet = 1,
     .verdict = 0},
    {.name = "list mode sees the string as the first scan reset it",
     .transfer = Transfer(1, 0, "1", "3", "50"),
     .status = Q("323"),
     .messages = {kNoEnabledQuestions, kStatusStringReset},
     .resetKeeps = 1},
    {.name = "MaximumQuestion 1 fails with any range: low must stay below high",
     .maximum = 1,
     .transfer = Transfer(1, 0, "1", "1", "50"),
     .status = Q("1"),
     .messages = {kRangeOrderError},
     .verdict = 0},
    {.name = "list mode skipped after a failed test",
     .lastAdded = 7,
     .transfer = Transfer(1, 0, "1", "3", "50"),
     .status = Q("000"),
     .messages = {kLastQuestionAddedError},
     .verdict = 0},
    {.name = "range mode with questions inside and outside",
     .maximum = 9,
     .transfer = Transfer(0, 1, "3", "7", "50"),
     .status = Q("03020")},
    {.name = "range mode, whole list",
     .transfer = Transfer(0, 1, "1", "5", "50"),
     .messages = {kRangeIsWholeList, kNothingOutsideRange},
     .verdict = 0},
    {.name = "range mode, whole list while quiet",
     .transfer = Transfer(0, 1, "1", "5", "50"),
     .quiet = 1,
     .messages = {kRangeIsWholeList},
     .verdict = 0},
    {.name = "range mode, nothing enabled inside",
     .maximum = 9,
     .transfer = Transfer(0, 1, "3", "7", "50"),
     .status = Q("02320"),
     .messages = {kEmptyRange},
     .verdict = 0},
    {.name = "range mode, nothing enabled inside while quiet",
     .maximum = 9,
     .transfer = Transfer(0, 1, "3", "7", "50"),
     .status = Q("02320"),
     .quiet = 1,
     .verdict = 0},
    {.name = "range mode, nothing enabled outside; 1 and 9 bound it",
     .maximum = 9,
     .transfer = Transfer(0, 1, "3", "7", "50"),
     .status = Q("31013"),
     .messages = {kNothingOutsideRange},
     .verdict = 0},
    {.name = "range mode, the only question enabled inside is HighRange itself",
     .maximum = 9,
     .transfer = Transfer(0, 1, "3", "7", "50"),
     .status = Q("02210")},
    {
        .name = "range mode counts hand-edited characters as enabled",
        .maximum = 9,
        .transfer = Transfer(0, 1, "3", "7", "50"),
        .status = Q("0AAA?"),
    },
    {.name = "list and range choices both set: both steps run",
     .transfer = Transfer(1, 1, "1", "5", "50"),
     .status = Q("100"),
     .messages = {kRangeIsWholeList, kNothingOutsideRange},
     .verdict = 0},
    {.name = "the choice words are not tested",
     .transfer = Transfer(0, 0, "1", "3", "50"),
     .status = Q("100")},
};

// Adds nothing to its base and serves to give these tests their own suite name.
class ValidationTest : public testing::QuestionFileTest {};

TEST_F(ValidationTest, VerdictsMessagesAndRepairs) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Wipes what the previous row left, the status string and messages' settings included. It also
    // leaves CheckingLoadedValues at zero, so the row's own transfer is what gets tested.
    OpenFile() = {};
    UseFile(file_);
    // Written again for each row, because a reset in an earlier row has added a PriorityList line.
    testing::WriteBytes(file_, kFileBefore);
    OpenFileState& file = OpenFile();
    file.MaximumQuestion = c.maximum;
    // The fields are the three choices, the low and high range, the frequency and the last
    // question added. Only the last one varies here, as the texts under test come from
    // OptionsTransfer.
    file.LoadedSettings = {1, 0, 0, 1, 3, 50, c.lastAdded};
    file.CommittedSettings.LastQuestionAdded = c.committedLastAdded;
    file.OptionsTransfer = c.transfer;
    // Copies no closing NUL. The bytes behind the status are zero from the clearing above, which
    // is what Padded expects.
    std::memcpy(file.StatusString, c.status.data(), c.status.size());
    file.QuietCheck = c.quiet;
    // What a scan past the end of the status string would find.
    std::memset(file.QuestionText, '0', sizeof file.QuestionText);
    // '0' is the status of an enabled question. In the row with 5001 the string holds only
    // disabled questions, so a scan running on into these texts would find enabled ones.
    std::memset(file.AnswerText, '0', sizeof file.AnswerText);

    Seam seam;
    // Announces as many message boxes as the row lists. Their content and order are compared after
    // the call.
    for (std::size_t i = 0; i < c.messages.size(); ++i) seam.ExpectMessage();
    EXPECT_EQ(ValidatePrioritySettings(), c.verdict);
    EXPECT_EQ(seam.Messages(), testing::Records(c.messages));
    EXPECT_TRUE(seam.Failures().empty());

    const bool reset = c.resetKeeps != kNoReset;
    // Without a reset the status must come back unchanged, hand-edited characters included.
    const std::string status = reset ? ResetStatus(c.resetKeeps) : Padded(c.status);
    EXPECT_EQ(Visible(std::string(file.StatusString, kStatusPositions)), Visible(status));
    // A reset is also written to the file at once, as one new line at the end of the section.
    // Without a reset the file must stay the same byte for byte.
    const std::string after = reset ? kFileBefore + "PriorityList=" + status + "\n" : kFileBefore;
    EXPECT_EQ(testing::ReadBytes(file_), after);
    // The check may read the user's entries but must not alter them, even when it refuses them.
    EXPECT_EQ(std::memcmp(&file.OptionsTransfer, &c.transfer, sizeof c.transfer), 0);
    EXPECT_EQ(file.QuietCheck, c.quiet);
  }
}

TEST_F(ValidationTest, DuringALoadTheTransferIsFilledFromTheLoadedSettings) {
  struct Fill {
    const char* name;
    PrioritySettings loaded;
    // The record as raw bytes: three 16-bit choices with the low byte first, two range fields of 4
    // bytes and a frequency field of 3, which makes 6 + 8 + 3 = 17.
    std::array<unsigned char, 17> transfer;
    std::vector<win::Message> messages;
  };
  // A range field takes three characters and its NUL, the frequency field two. A number that does
  // not fit leaves its field empty instead of being cut: 100 cut to 10 would pass as a valid
  // frequency. The empty field then fails the number test. A number such as -9 does fit and fails
  // only by its value.
  const Fill fills[] = {
      {"defaults",
       {1, 0, 0, 1, 3, 50, 1},
       {1, 0, 0, 0, 0, 0, '1', 0, 0, 0, '3', 0, 0, 0, '5', '0', 0},
       {}},
      {"range mode, three-digit range, one-digit frequency",
       {0, 0, 1, 101, 999, 7, 1},
       {0, 0, 0, 0, 1, 0, '1', '0', '1', 0, '9', '9', '9', 0, '7', 0, 0},
       {kRangeAboveMaximumError}},
      {"absent keys",
       {2, 2, 2, -1, -1, -1, 1},
       {2, 0, 2, 0, 2, 0, '-', '1', 0, 0, '-', '1', 0, 0, '-', '1', 0},
       {kLowRangeError}},
      {"low range 1001 does not fit its field",
       {1, 0, 0, 1001, 3, 50, 1},
       {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, '3', 0, 0, 0, '5', '0', 0},
       {kLowRangeError}},
      {"high range -100 does not fit its field",
       {1, 0, 0, 1, -100, 50, 1},
       {1, 0, 0, 0, 0, 0, '1', 0, 0, 0, 0, 0, 0, 0, '5', '0', 0},
       {kHighRangeError}},
      {"frequency 100 does not fit its field",
       {1, 0, 0, 1, 3, 100, 1},
       {1, 0, 0, 0, 0, 0, '1', 0, 0, 0, '3', 0, 0, 0, 0, 0, 0},
       {kFrequencyError}},
      {"frequency -9 fits and fails as a value",
       {1, 0, 0, 1, 3, -9, 1},
       {1, 0, 0, 0, 0, 0, '1', 0, 0, 0, '3', 0, 0, 0, '-', '9', 0},
       {kFrequencyError}},
  };
  for (const Fill& f : fills) {
    SCOPED_TRACE(f.name);
    OpenFile() = {};
    UseFile(file_);
    OpenFileState& file = OpenFile();
    // Small on purpose: the range 101 to 999 is odd and in order, so it passes the earlier tests
    // and fails only for lying above 5.
    file.MaximumQuestion = 5;
    file.LoadedSettings = f.loaded;
    // Positions 0 to 5, so questions 1, 3 and 5 are enabled and the scan adds no message of its
    // own.
    std::memset(file.StatusString, '0', 6);
    // Left over from an earlier use, so the fill must clear every byte.
    std::memset(static_cast<void*>(&file.OptionsTransfer), 'z', sizeof file.OptionsTransfer);
    // Makes the check build the transfer from LoadedSettings before testing it.
    file.CheckingLoadedValues = 1;
    Seam seam;
    for (std::size_t i = 0; i < f.messages.size(); ++i) seam.ExpectMessage();
    // The choices here never lead to a repair, so any message means a refusal.
    EXPECT_EQ(ValidatePrioritySettings(), f.messages.empty() ? 1 : 0);
    EXPECT_EQ(seam.Messages(), testing::Records(f.messages));
    // Compares the unused bytes behind each text too, so a leftover z anywhere in the record fails
    // the test.
    EXPECT_EQ(std::memcmp(&file.OptionsTransfer, f.transfer.data(), f.transfer.size()), 0);
  }
}

TEST_F(ValidationTest, OutsideALoadTheTransferIsTestedAsItStands) {
  OpenFileState& file = OpenFile();
  file.MaximumQuestion = 5;
  // These values would be refused: 9 is not below 9, it lies above 5, and the frequency is 0. A
  // verdict of 1 therefore shows that they were not copied over the transfer.
  file.LoadedSettings = {1, 0, 0, 9, 9, 0, 1};
  file.OptionsTransfer = Transfer(0, 0, "1", "3", "50");
  std::memset(file.StatusString, '0', 6);
  Seam seam;
  EXPECT_EQ(ValidatePrioritySettings(), 1);
  EXPECT_TRUE(seam.Messages().empty());
}

}  // namespace
}  // namespace recallix
