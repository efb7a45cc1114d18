#include "questionfile/validation.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "questionfile/messages.h"
#include "questionfile/openfile.h"

namespace recallix {

namespace {

void Show(const win::Message& message) { win::ShowMessage(message); }

// Odd and even by the lowest bit of the 16-bit value, so -1 counts as odd.
bool IsOdd(std::int16_t value) { return (value & 1) != 0; }

// The last status position a scan up to `position` may visit.
int LastPosition(int position) { return std::min(position, kLastStatusPosition); }

struct EnabledScan {
  bool onList = false;
  bool plain = false;
};

// Visits the questions 1, 3, 5, ... up to `maximum` until it has seen both a "1" and a "0".
EnabledScan ScanEnabledQuestions(const char* status, std::int16_t maximum) {
  EnabledScan scan;
  const int last = LastPosition(maximum);
  for (int p = 1; p <= last && !(scan.onList && scan.plain); p += 2) {
    if (status[p] == kStatusOnList) scan.onList = true;
    if (status[p] == kStatusPlain) scan.plain = true;
  }
  return scan;
}

// An odd number of at least 1 from the text, or nothing.
bool ReadOddPositive(const ParsedNumber& number, std::int16_t& out) {
  if (!number.valid || number.value < 1 || !IsOdd(number.value)) return false;
  out = number.value;
  return true;
}

// What a judgement of settings may do: show a message, and repair the status string.
struct Judged {
  const OptionsTransferRecord& transfer;
  std::int16_t maximum;
  std::int16_t lastQuestionAdded;
  const char* status;  ///< kStatusPositions characters; `reset` may change them.
  bool quiet;          ///< Silences "Empty Priority List", "Empty Range", "Nothing Outside Range".
  std::function<void(const win::Message&)> show;
  std::function<void()> reset;
};

// The drill's rules for settings, one judgement for the load, the options dialog and a merge.
std::int16_t Judge(const Judged& j) {
  const OptionsTransferRecord& t = j.transfer;
  std::int16_t valid = 1;
  const std::int16_t maximum = j.maximum;
  std::int16_t low = 0;
  std::int16_t high = 0;
  auto fail = [&](const win::Message& message) {
    valid = 0;
    j.show(message);
  };

  // With a refused MaximumQuestion the scans below see no question (or not the file's), so
  // their finding says nothing about the statuses.
  const bool maximumRefused = !IsOdd(maximum) || maximum < 1 || maximum > kLargestMaximumQuestion;
  if (!IsOdd(maximum) || maximum < 1) {
    fail(kMaximumQuestionError);
  } else if (maximum > kLargestMaximumQuestion) {
    fail(kMaximumQuestionTooLarge);
  }
  if (valid == 1) {
    const std::int16_t last = j.lastQuestionAdded;
    if (!IsOdd(last) || last < 1 || last > maximum) fail(kLastQuestionAddedError);
  }
  if (valid == 1 && !ReadOddPositive(TextToNumber(t.LowRangeText), low)) fail(kLowRangeError);
  if (valid == 1 && !ReadOddPositive(TextToNumber(t.HighRangeText), high)) fail(kHighRangeError);
  if (valid == 1) {
    const ParsedNumber frequency = TextToNumber(t.FrequencyText);
    if (!frequency.valid || frequency.value < 1 || frequency.value > 99) fail(kFrequencyError);
  }
  if (valid == 1) {
    if (low >= high) fail(kRangeOrderError);
    if (high > maximum) fail(kRangeAboveMaximumError);
  }

  const EnabledScan enabled = ScanEnabledQuestions(j.status, maximum);
  if (!maximumRefused && !enabled.onList && !enabled.plain) {
    j.show(kNoEnabledQuestions);
    j.reset();
  }

  if (t.UseListChoice == 1 && valid == 1) {
    const EnabledScan again = ScanEnabledQuestions(j.status, maximum);
    if (!again.onList) {
      if (!j.quiet) j.show(kEmptyPriorityList);
      valid = 0;
    }
    if (!again.plain) {
      j.show(kFullPriorityList);
      j.reset();
    }
  }

  if (t.UseRangeChoice == 1 && valid == 1) {
    const char* status = j.status;
    if (low == 1 && high == maximum) {
      j.show(kRangeIsWholeList);
      valid = 0;
    }
    bool inside = false;
    for (int p = low; p <= LastPosition(high) && !inside; p += 2) {
      inside = !IsDisabledStatus(status[p]);
    }
    if (!inside) {
      if (!j.quiet) j.show(kEmptyRange);
      valid = 0;
    }
    bool outside = false;
    for (int p = 1; p <= LastPosition(maximum); p += 2) {
      if ((p < low || p > high) && !IsDisabledStatus(status[p])) outside = true;
    }
    if (!outside) {
      if (!j.quiet) j.show(kNothingOutsideRange);
      valid = 0;
    }
  }
  return valid;
}

}  // namespace

std::int16_t ValidatePrioritySettings() {
  OpenFileState& file = OpenFile();
  if (file.CheckingLoadedValues == 1)
    FillOptionsTransfer(file.OptionsTransfer, file.LoadedSettings);
  return Judge({file.OptionsTransfer, file.MaximumQuestion, file.LoadedSettings.LastQuestionAdded,
                file.StatusString, file.QuietCheck == 1, Show, ResetStatusString});
}

bool SettingsWouldLoad(const PrioritySettings& settings, std::int16_t maximum,
                       std::string_view priorityList) {
  // The list as the load reads it: at most kStatusPositions - 1 characters.
  char status[kStatusPositions] = {};
  std::memcpy(status, priorityList.data(), std::min(priorityList.size(), kStatusPositions - 1));
  OptionsTransferRecord transfer;
  FillOptionsTransfer(transfer, settings);
  return Judge({transfer, maximum, settings.LastQuestionAdded, status, true,
                [](const win::Message&) {},
                [&] {
                  std::memset(status, kStatusPlain, kStatusPositions);
                  if (settings.LastQuestionAdded >= 0 &&
                      settings.LastQuestionAdded <= kLastStatusPosition)
                    status[settings.LastQuestionAdded] = kStatusOnList;
                }}) == 1;
}

void ResetStatusString() {
  OpenFileState& file = OpenFile();
  std::memset(file.StatusString, kStatusPlain, kStatusPositions);
  if (char* kept = StatusAt(file.CommittedSettings.LastQuestionAdded)) *kept = kStatusOnList;
  Show(MessageAfterWrite(WriteStatusString(), kStatusStringReset, kStatusStringResetNotKept,
                         kStatusStringResetNotWritten));
}

}  // namespace recallix
