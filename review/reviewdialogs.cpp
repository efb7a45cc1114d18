/*
 * Shows a question and then its answer in two modal dialogs, and turns button presses and waiting
 * times into grades and labels. Both dialogs take their text from the one buffer in OpenFile(),
 * which Run fills just before it executes the dialog, so only one can be in use at a time. The
 * answer dialog ends with the pressed button's command, which GradeOfCommand maps back to a grade.
 */
#include "review/reviewdialogs.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "drill/drilldialogs.h"
#include "platform/windows/user.h"
#include "questionfile/openfile.h"

namespace recallix::review {

namespace {

constexpr int kQuestionText = 20;
constexpr int kAnswerText = 104;
// Matched by position with kGradeNames, kGrades and the intervals, Again first, so a change of
// order must be made in all of them.
constexpr int kGradeCommands[] = {kAgainCommand, kHardCommand, kGoodCommand, kEasyCommand};
constexpr const char* kGradeNames[] = {"Again", "Hard", "Good", "Easy"};

constexpr Placement kQuestionPlacements[] = {
    {win::IDCANCEL, 290, 56},
    {22, 240, 56},
    {win::IDOK, 12, 56},
};
constexpr Placement kAnswerPlacements[] = {
    {kAgainCommand, 12, 56},   {107, 240, 72},          {kHardCommand, 290, 56},
    {kGoodCommand, 12, 90},    {kEasyCommand, 290, 90}, {kDisableCommand, 12, 124},
    {win::IDCANCEL, 290, 124},
};

// One decimal, without a trailing ".0".
std::string Amount(double value, const char* one, const char* many) {
  // Rounded before the test for a whole number, so 1.96 hours reads " 2 hours" and not " 2.0
  // hours".
  const double tenths = std::round(value * 10) / 10;
  char text[48];
  if (tenths == std::floor(tenths)) {
    std::snprintf(text, sizeof text, " %.0f %s", tenths, tenths == 1 ? one : many);
  } else {
    std::snprintf(text, sizeof text, " %.1f %s", tenths, many);
  }
  return text;
}

class ReviewQuestionDialog : public win::TDialog {
 public:
  explicit ReviewQuestionDialog(win::TWindowsObject* owner)
      : TDialog(owner, "DIALOG_REVIEWQUESTION") {
    new win::TStatic(this, kQuestionText, kEntryTextSize);
    SetTransferBuffer(OpenFile().DialogTextBuffer);
  }
  void SetupWindow() override {
    TDialog::SetupWindow();
    LayOut(HWindow, kQuestionText, OpenFile().DialogTextBuffer, 130, kQuestionPlacements);
  }
};

class ReviewAnswerDialog : public win::TDialog {
 public:
  ReviewAnswerDialog(win::TWindowsObject* owner, const std::array<UnixTime, 4>& intervals)
      : TDialog(owner, "DIALOG_REVIEWANSWER"), intervals_(intervals) {
    new win::TStatic(this, kAnswerText, kEntryTextSize);
    SetTransferBuffer(OpenFile().DialogTextBuffer);
    // Good is left out because its command is 1, the value of IDOK, which the dialog handles
    // itself.
    for (int command : {kAgainCommand, kHardCommand, kEasyCommand, kDisableCommand}) {
      BindCommand(command, [this, command] { EndDlg(command); });
    }
  }
  void SetupWindow() override {
    TDialog::SetupWindow();
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string label = kGradeNames[i] + IntervalText(intervals_[i]);
      win::SetWindowText(win::GetDlgItem(HWindow, kGradeCommands[i]), label.c_str());
    }
    LayOut(HWindow, kAnswerText, OpenFile().DialogTextBuffer, 196, kAnswerPlacements);
  }

 private:
  std::array<UnixTime, 4> intervals_;
};

int Run(win::TDialog* dialog, const char* text) {
  char* buffer = OpenFile().DialogTextBuffer;
  std::strncpy(buffer, text, kEntryTextSize - 1);
  // strncpy writes no terminator when the text fills the space.
  buffer[kEntryTextSize - 1] = '\0';
  return win::GetApplication()->ExecDialog(dialog);
}

}  // namespace

std::optional<Grade> GradeOfCommand(int result) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (kGradeCommands[i] == result) return kGrades[i];
  }
  return std::nullopt;
}

std::string IntervalText(UnixTime seconds) {
  constexpr double kDay = 86400;
  if (seconds < 3600) {
    // Zero and negative waits also read " 1 min". The unit is chosen before rounding, so 3599
    // seconds give " 60 min".
    const long minutes = std::max(1L, std::lround(static_cast<double>(seconds) / 60));
    return " " + std::to_string(minutes) + " min";
  }
  if (seconds < 86400) return Amount(seconds / 3600.0, "hour", "hours");
  const double days = seconds / kDay;
  if (days < 30) {
    const long whole = std::lround(days);
    return " " + std::to_string(whole) + (whole == 1 ? " day" : " days");
  }
  // A month counts as 30 days and a year as 365: 45 days give " 1.5 months".
  if (days < 365) return Amount(days / 30, "month", "months");
  return Amount(days / 365, "year", "years");
}

int ShowReviewQuestion(const char* text, win::TWindowsObject* owner) {
  return Run(new ReviewQuestionDialog(owner), text);
}

int ShowReviewAnswer(const char* text, const std::array<UnixTime, 4>& intervals,
                     win::TWindowsObject* owner) {
  return Run(new ReviewAnswerDialog(owner, intervals), text);
}

}  // namespace recallix::review
