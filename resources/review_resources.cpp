// Resources of the review: its question, answer and summary dialogs, with the four grades in
// the answer dialog and the keys for them.
#include "resources/resources.h"
#include "resources/styles.h"
#include "util/uitext.h"

namespace recallix {

namespace {

using win::ControlClass;
using win::ControlTemplate;

using namespace styles;

constexpr win::DWORD kRule = kVisibleChild | win::SS_ETCHEDHORZ;

// The review's own dialogs are laid out at set-up (review/reviewdialogs.cpp): the positions
// here only order the controls. Tab stops run in template order; the first takes the focus.
constexpr ControlTemplate kReviewQuestionControls[] = {
    {ControlClass::Static, 20, N_("Text"), 8, 8, 240, 12, kText},
    {ControlClass::Button, 1, N_("Display The Answer"), 8, 28, 104, 14, kDefault},
    {ControlClass::Button, 2, N_("Leave The Review"), 144, 28, 104, 14, kPush},
    {ControlClass::Static, 22, "RECALLIX", 120, 28, 16, 16, kIcon},
    {ControlClass::Button, 110, N_("Undo"), 8, 46, 104, 14, kPush},
    {ControlClass::Static, 23, N_("Counts"), 8, 62, 240, 12, kText},
};

constexpr win::AcceleratorTemplate kReviewQuestionKeys[] = {
    {' ', 1},
    {'Z', 110, win::FCONTROL},
};

// Good is the default button and the first tab stop, which takes the focus, so that Enter
// grades Good; the grades stand in one row in their order, each label given its key and its
// interval at set-up.
constexpr ControlTemplate kReviewAnswerControls[] = {
    {ControlClass::Static, 103, N_("The Question"), 8, 8, 240, 12, kText},
    {ControlClass::Static, 105, "", 8, 22, 240, 1, kRule},
    {ControlClass::Static, 104, N_("The Answer"), 8, 26, 240, 12, kText},
    {ControlClass::Button, 1, N_("Good"), 130, 44, 57, 22, kDefault},
    {ControlClass::Button, 201, N_("Again"), 8, 44, 57, 22, kPush},
    {ControlClass::Button, 202, N_("Hard"), 69, 44, 57, 22, kPush},
    {ControlClass::Button, 204, N_("Easy"), 191, 44, 57, 22, kPush},
    {ControlClass::Button, 109, N_("Disable This Question"), 8, 70, 92, 14, kPush},
    {ControlClass::Button, 110, N_("Undo"), 104, 70, 44, 14, kPush},
    {ControlClass::Button, 2, N_("Leave The Review"), 152, 70, 96, 14, kPush},
    {ControlClass::Static, 108, N_("Counts"), 8, 88, 240, 10, kText},
};

// The keys 1 to 4 for the grades, Space for Good as Enter, and Ctrl+Z to take back the last
// grade.
constexpr win::AcceleratorTemplate kReviewAnswerKeys[] = {
    {'1', 201}, {'2', 202}, {'3', 1}, {'4', 204}, {' ', 1}, {'Z', 110, win::FCONTROL},
};

constexpr ControlTemplate kReviewSummaryControls[] = {
    {ControlClass::Static, 30, N_("Summary"), 8, 8, 240, 12, kText},
    {ControlClass::Button, 1, N_("Close"), 8, 28, 76, 14, kDefault},
    {ControlClass::Button, 111, N_("Review Ahead"), 90, 28, 76, 14, kPush},
    {ControlClass::Button, 110, N_("Undo"), 172, 28, 76, 14, kPush},
};

constexpr win::AcceleratorTemplate kReviewSummaryKeys[] = {
    {'Z', 110, win::FCONTROL},
};

}  // namespace

const win::DialogTemplate DIALOG_REVIEWQUESTION{
    "DIALOG_REVIEWQUESTION", 18, 18, 256, 49, kDialogStyle, N_("Recallix [tm] 2.0"),
    kReviewQuestionControls, kReviewQuestionKeys};

const win::DialogTemplate DIALOG_REVIEWANSWER{
    "DIALOG_REVIEWANSWER", 6,         31, 256, 90, kDialogStyle, N_("Recallix [tm] 2.0"),
    kReviewAnswerControls, kReviewAnswerKeys};

const win::DialogTemplate DIALOG_REVIEWSUMMARY{
    "DIALOG_REVIEWSUMMARY", 18, 18, 256, 49, kDialogStyle, N_("Review"),
    kReviewSummaryControls, kReviewSummaryKeys};

}  // namespace recallix
