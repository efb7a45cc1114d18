/*
 * Pins how numbers and status characters turn into the text of a question file and back, and what
 * the shared open-file state holds at start-up. The conversion tests run tables of cases, each
 * under a trace naming its input, so a failure points to its row. The state tests work on the one
 * object that OpenFile() returns by reference, so their fixture puts it back to its initial value
 * around each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "questionfile/format.h"
#include "questionfile/openfile.h"

namespace recallix {
namespace {

// The text is padded on the left to three characters, then cut after the third: 7 gives "  7",
// 1234 gives "123" and -100 gives "-10". Different numbers can therefore share a key, as 1000 and
// 1001 do with "100".
TEST(QuestionFileFormatTest, KeysAndWrittenNumbersAreRightAlignedInThree) {
  struct Case {
    std::int16_t n;
    const char* text;
  };
  const Case cases[] = {
      {7, "  7"},    {1, "  1"},    {12, " 12"},    {50, " 50"},     {123, "123"}, {999, "999"},
      {1000, "100"}, {1234, "123"}, {1001, "100"},  {0, "  0"},      {-1, " -1"},  {-5, " -5"},
      {-99, "-99"},  {-100, "-10"}, {32767, "327"}, {-32768, "-32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_STREQ(EntryKey(c.n).c_str(), c.text);
    EXPECT_STREQ(RightAlignedText(c.n).c_str(), c.text);
  }
}

// Sign, digits and a closing NUL must all fit, so four bytes take -99 to 999 and three take -9 to
// 99. A number that doesn't fit is refused and leaves the field all zero, where EntryKey would cut
// it short.
TEST(QuestionFileFormatTest, NumberToTextZeroesTheWholeFieldFirst) {
  struct Case {
    std::int16_t value;
    std::size_t size;
    bool fits;
    std::vector<char> bytes;
  };
  const Case cases[] = {
      {1, 4, true, {'1', 0, 0, 0}},       {50, 3, true, {'5', '0', 0}},
      {-1, 4, true, {'-', '1', 0, 0}},    {999, 4, true, {'9', '9', '9', 0}},
      {-99, 4, true, {'-', '9', '9', 0}}, {0, 3, true, {'0', 0, 0}},
      {1000, 4, false, {0, 0, 0, 0}},     {-100, 4, false, {0, 0, 0, 0}},
      {99, 3, true, {'9', '9', 0}},       {-9, 3, true, {'-', '9', 0}},
      {100, 3, false, {0, 0, 0}},         {-10, 3, false, {0, 0, 0}},
      {-32768, 3, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // One byte more than the field, to see that nothing is written past it.
    std::vector<char> field(c.size + 1, 'x');
    EXPECT_EQ(NumberToText(c.value, field.data(), c.size), c.fits);
    // Compares the whole field, not just the string, so an 'x' left behind the text or after a
    // refusal shows up.
    EXPECT_EQ(std::vector<char>(field.begin(), field.begin() + c.size), c.bytes);
    EXPECT_EQ(field[c.size], 'x');
  }
}

// Blanks or a tab may lead, then one sign, then "$" for hexadecimal digits in either case;
// anything after the digits, even a space, refuses the text. The range is judged with the sign
// applied: "-$8000" is -32768, while "$8000" would be 32768 and is refused rather than wrapped.
TEST(QuestionFileFormatTest, TextToNumber) {
  struct Case {
    const char* text;
    ParsedNumber expected;
  };
  const Case cases[] = {
      {"5", {true, 5}},
      {"005", {true, 5}},
      {"  7", {true, 7}},
      {"\t3", {true, 3}},
      {"+5", {true, 5}},
      {"-5", {true, -5}},
      {" -1", {true, -1}},
      {"$1F", {true, 31}},
      {"$1f", {true, 31}},
      {"$aB", {true, 171}},
      {"-$A", {true, -10}},
      {"+$10", {true, 16}},
      {"0", {true, 0}},
      {"32767", {true, 32767}},
      {"-32768", {true, -32768}},
      {"-$8000", {true, -32768}},
      {"5 ", {}},
      {"5a", {}},
      {"", {}},
      {" ", {}},
      {"+", {}},
      {"-", {}},
      {"$", {}},
      {"-$", {}},
      {"$G", {}},
      {"1 2", {}},
      {"--5", {}},
      {"$-5", {}},
      {"+ 5", {}},
      {"0x1F", {}},
      {"32768", {}},
      {"-32769", {}},
      {"$8000", {}},
      {"99999999999", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    // The size counts the closing NUL, so even the empty text is a field of one byte.
    EXPECT_EQ(TextToNumber(c.text, std::strlen(c.text) + 1), c.expected);
  }
}

// The first field has no NUL and must end at its fourth byte; in the second the NUL ends the
// number, so the 'x' behind it doesn't spoil the 7.
TEST(QuestionFileFormatTest, TextToNumberReadsNoFurtherThanItsField) {
  const char field[4] = {'1', '2', '3', '4'};
  EXPECT_EQ(TextToNumber(field), (ParsedNumber{true, 1234}));
  const char shortField[3] = {'7', 0, 'x'};
  EXPECT_EQ(TextToNumber(shortField), (ParsedNumber{true, 7}));
}

TEST(QuestionFileFormatTest, StatusStringIsWrittenUpToItsFirstNul) {
  char status[kStatusPositions];
  std::memset(status, '0', sizeof status);
  EXPECT_EQ(StatusStringValue(status), std::string(1024, '0'));
  // The NULs are set from back to front, so each new one becomes the first and shortens the result
  // further.
  status[1023] = '\0';
  EXPECT_EQ(StatusStringValue(status), std::string(1023, '0'));
  status[5] = '\0';
  EXPECT_EQ(StatusStringValue(status), std::string(5, '0'));
  status[0] = '\0';
  EXPECT_EQ(StatusStringValue(status), "");
}

class OpenFileTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenFile() = {}; }
  void TearDown() override { OpenFile() = {}; }
};

// Looks at every byte, since a string comparison would stop at the first NUL and miss leftovers
// behind it.
bool AllNul(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != '\0') return false;
  }
  return true;
}

void ExpectStartUpState(const OpenFileState& s) {
  EXPECT_TRUE(AllNul(s.QuestionFileName, sizeof s.QuestionFileName));
  EXPECT_EQ(s.FileUsable, 0);
  EXPECT_EQ(s.MaximumQuestion, 0);
  EXPECT_EQ(s.LoadedSettings, (PrioritySettings{0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(s.CommittedSettings, (PrioritySettings{1, 0, 0, 1, 3, 50, 1}));
  EXPECT_TRUE(AllNul(s.StatusString, sizeof s.StatusString));
  EXPECT_EQ(s.CurrentEntry, 0);
  EXPECT_EQ(s.LastDialogResult, 0);
  EXPECT_TRUE(AllNul(s.QuestionText, sizeof s.QuestionText));
  EXPECT_TRUE(AllNul(s.AnswerText, sizeof s.AnswerText));
  EXPECT_TRUE(AllNul(s.DialogTextBuffer, sizeof s.DialogTextBuffer));
  // Compared as raw bytes, which also fixes the layout: the texts "1", "3" and "50" must begin at
  // bytes 6, 10 and 14.
  const unsigned char transfer[17] = {0, 0, 0, 0, 1, 0, '1', 0, 0, 0, '3', 0, 0, 0, '5', '0', 0};
  EXPECT_EQ(std::memcmp(&s.OptionsTransfer, transfer, sizeof transfer), 0);
  EXPECT_EQ(s.CheckingLoadedValues, 0);
  EXPECT_EQ(s.QuietCheck, 0);
}

TEST_F(OpenFileTest, StartsWithItsStartUpValuesAndCanBeReturnedToThem) {
  ExpectStartUpState(OpenFile());
  OpenFileState& s = OpenFile();
  std::strcpy(s.QuestionFileName, "x.rcq");
  s.FileUsable = 1;
  s.MaximumQuestion = 5;
  s.LoadedSettings.Frequency = 7;
  s.CommittedSettings = {};
  std::memset(s.StatusString, '2', sizeof s.StatusString);
  s.CurrentEntry = 3;
  s.LastDialogResult = 2;
  s.QuestionText[0] = s.AnswerText[0] = s.DialogTextBuffer[0] = 'q';
  s.OptionsTransfer.UseRangeChoice = 0;
  s.OptionsTransfer.FrequencyText[0] = '9';
  s.CheckingLoadedValues = s.QuietCheck = 1;
  // Must bring back the non-zero starting values too, such as the 3 and 50 in CommittedSettings,
  // so clearing the memory to zero would not pass.
  OpenFile() = {};
  ExpectStartUpState(OpenFile());
}

// Positions outside the array give null, which a caller has to check for; the others point into
// the shared state itself, not into a copy.
TEST_F(OpenFileTest, StatusPositionsExistFromZeroTo1023Only) {
  EXPECT_EQ(StatusAt(-1), nullptr);
  EXPECT_EQ(StatusAt(1024), nullptr);
  EXPECT_EQ(StatusAt(32767), nullptr);
  EXPECT_EQ(StatusAt(0), &OpenFile().StatusString[0]);
  EXPECT_EQ(StatusAt(1023), &OpenFile().StatusString[1023]);
}

TEST(QuestionFileFormatTest, DefaultSettings) {
  EXPECT_EQ(DefaultPrioritySettings, (PrioritySettings{1, 0, 0, 1, 3, 50, 1}));
  EXPECT_STREQ(kSection, "RECALLIX");
}

}  // namespace
}  // namespace recallix
