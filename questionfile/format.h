// The contents of a question file as the program reads and writes them: the section and key
// names, how numbers and keys are spelled, the settings record, the status characters, and
// the transfer record of the priority options dialog with its number conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace recallix {

/// The one section of a question file; every key lies in it.
inline constexpr char kSection[] = "RECALLIX";

inline constexpr char kNoPriorityKey[] = "NoPriority";
inline constexpr char kUseListKey[] = "UseList";
inline constexpr char kUseRangeKey[] = "UseRange";
inline constexpr char kLowRangeKey[] = "LowRange";
inline constexpr char kHighRangeKey[] = "HighRange";
inline constexpr char kFrequencyKey[] = "Frequency";
inline constexpr char kLastQuestionAddedKey[] = "LastQuestionAdded";
inline constexpr char kMaximumQuestionKey[] = "MaximumQuestion";
inline constexpr char kPriorityListKey[] = "PriorityList";

/// The seven settings in the order in which they are written.
struct PrioritySettings {
  std::int16_t NoPriority = 0;
  std::int16_t UseList = 0;
  std::int16_t UseRange = 0;
  std::int16_t LowRange = 0;
  std::int16_t HighRange = 0;
  std::int16_t Frequency = 0;
  std::int16_t LastQuestionAdded = 0;
  friend bool operator==(const PrioritySettings&, const PrioritySettings&) = default;
};

/// The equal mode, the range 1 to 3, the frequency 50 and question 1 as the last one added.
inline constexpr PrioritySettings DefaultPrioritySettings{1, 0, 0, 1, 3, 50, 1};

/// A setting's key and its member of PrioritySettings.
struct SettingField {
  const char* key;
  std::int16_t PrioritySettings::*field;
};

/// The seven settings, in the order in which they are written.
inline constexpr SettingField kSettingFields[] = {
    {kNoPriorityKey, &PrioritySettings::NoPriority},
    {kUseListKey, &PrioritySettings::UseList},
    {kUseRangeKey, &PrioritySettings::UseRange},
    {kLowRangeKey, &PrioritySettings::LowRange},
    {kHighRangeKey, &PrioritySettings::HighRange},
    {kFrequencyKey, &PrioritySettings::Frequency},
    {kLastQuestionAddedKey, &PrioritySettings::LastQuestionAdded},
};

/// A key or setting value as the file spells it: at most three characters and a NUL.
struct ThreeCharacterText {
  char text[4] = {};
  const char* c_str() const { return text; }
};

/// `value` right-aligned in three characters with blanks in front, cut to its first three
/// characters: 7 gives "  7", -1 gives " -1", 1001 gives "100", -100 gives "-10".
ThreeCharacterText RightAlignedText(std::int16_t value);

/// The key of entry n, spelled as RightAlignedText spells n. Distinct for 1 to 999 only:
/// entry 1000 has the key of entry 100.
ThreeCharacterText EntryKey(std::int16_t n);

/// The status string: one character per entry, position n for entry n.
inline constexpr std::size_t kStatusPositions = 1024;
inline constexpr int kLastStatusPosition = 1023;
/// What an absent PriorityList reads as.
inline constexpr char kPriorityListDefault[] = "A";

inline constexpr char kStatusPlain = '0';
inline constexpr char kStatusOnList = '1';
inline constexpr char kStatusDisabled = '2';
inline constexpr char kStatusDisabledOnList = '3';

/// Whether an entry's text counts as missing: it begins with "!".
constexpr bool IsMissingEntry(std::string_view text) {
  return !text.empty() && text.front() == '!';
}

/// Whether a status character stands for a disabled question. Every other character, a
/// hand-edited one included, counts as enabled where the readers count so.
constexpr bool IsDisabledStatus(char status) {
  return status == kStatusDisabled || status == kStatusDisabledOnList;
}

/// The value PriorityList is written with: the characters of `status` from position 0 up to
/// the first NUL, or all 1024 when there is none.
std::string StatusStringValue(const char (&status)[kStatusPositions]);

#pragma pack(push, 1)
/// The transfer record of the priority options dialog, byte for byte as its controls take it:
/// three radio-button words, then edit fields of 4, 4 and 3 bytes.
struct OptionsTransferRecord {
  std::uint16_t NoPriorityChoice = 0;
  std::uint16_t UseListChoice = 0;
  std::uint16_t UseRangeChoice = 1;
  char LowRangeText[4] = "1";
  char HighRangeText[4] = "3";
  char FrequencyText[3] = "50";
};
#pragma pack(pop)

static_assert(sizeof(OptionsTransferRecord) == 17);
static_assert(offsetof(OptionsTransferRecord, NoPriorityChoice) == 0);
static_assert(offsetof(OptionsTransferRecord, UseListChoice) == 2);
static_assert(offsetof(OptionsTransferRecord, UseRangeChoice) == 4);
static_assert(offsetof(OptionsTransferRecord, LowRangeText) == 6);
static_assert(offsetof(OptionsTransferRecord, HighRangeText) == 10);
static_assert(offsetof(OptionsTransferRecord, FrequencyText) == 14);

/// Sets all `size` bytes of `field` to NUL, then copies in the decimal digits of `value`
/// (with "-" in front when negative, no blanks or leading zeros) and their NUL. A value whose
/// text does not fit leaves the field empty, which no reader takes for a number, and gives
/// false.
bool NumberToText(std::int16_t value, char* field, std::size_t size);

template <std::size_t N>
bool NumberToText(std::int16_t value, char (&field)[N]) {
  return NumberToText(value, field, N);
}

/// Fills the options record from `settings`: the three choice words from the mode words, the
/// three texts from LowRange, HighRange and Frequency by NumberToText. A value too long for its
/// field leaves that field empty.
void FillOptionsTransfer(OptionsTransferRecord& record, const PrioritySettings& settings);

struct ParsedNumber {
  bool valid = false;
  std::int16_t value = 0;
  friend bool operator==(const ParsedNumber&, const ParsedNumber&) = default;
};

/// Reads the text in `text` (up to its NUL or `size` characters): blanks (spaces, tabs) in
/// front are skipped; then an optional "+" or "-"; then decimal digits, or "$" and
/// hexadecimal digits in either case; nothing may follow. An empty text, a sign or "$"
/// alone, a trailing blank, any other character, or a value outside the signed 16-bit range
/// is not a number.
ParsedNumber TextToNumber(const char* text, std::size_t size);

template <std::size_t N>
ParsedNumber TextToNumber(const char (&field)[N]) {
  return TextToNumber(field, N);
}

}  // namespace recallix
