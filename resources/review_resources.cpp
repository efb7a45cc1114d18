// Resources of the review: its question and answer dialogs, laid out as the drill's, with
// the four grades in the answer dialog and the keys 1 to 4 for them.
#include "resources/resources.h"
#include "resources/styles.h"
#include "util/uitext.h"

namespace recallix {

namespace {

using win::ControlClass;
using win::ControlTemplate;

using namespace styles;

constexpr ControlTemplate kReviewQuestionControls[] = {
    {ControlClass::Static, 20, N_("Text"), 8, 8, 240, 12, kText},
    {ControlClass::Button, 1, N_("Display The Answer"), 8, 28, 104, 14, kDefault},
    {ControlClass::Button, 2, N_("Leave The Review"), 144, 28, 104, 14, kPush},
    {ControlClass::Static, 22, "RECALLIX", 120, 28, 16, 16, kIcon},
};

// Good is the default button and the first tab stop, which takes the focus, so that Enter
// grades Good; each grade's label gets its interval at set-up.
constexpr ControlTemplate kReviewAnswerControls[] = {
    {ControlClass::Static, 104, N_("The Answer"), 8, 8, 240, 12, kText},
    {ControlClass::Button, 1, N_("Good"), 8, 48, 104, 14, kDefault},
    {ControlClass::Button, 201, N_("Again"), 8, 28, 104, 14, kPush},
    {ControlClass::Button, 202, N_("Hard"), 144, 28, 104, 14, kPush},
    {ControlClass::Button, 204, N_("Easy"), 144, 48, 104, 14, kPush},
    {ControlClass::Static, 107, "RECALLIX", 120, 36, 16, 16, kIcon},
    {ControlClass::Button, 109, N_("Disable This Question"), 8, 68, 104, 14, kPush},
    {ControlClass::Button, 2, N_("Leave The Review"), 144, 68, 104, 14, kPush},
};

constexpr win::AcceleratorTemplate kGradeKeys[] = {
    {'1', 201},
    {'2', 202},
    {'3', 1},
    {'4', 204},
};

}  // namespace

const win::DialogTemplate DIALOG_REVIEWQUESTION{
    "DIALOG_REVIEWQUESTION", 18, 18, 256, 49, kDialogStyle, N_("Recallix [tm] 2.0"),
    kReviewQuestionControls};

const win::DialogTemplate DIALOG_REVIEWANSWER{
    "DIALOG_REVIEWANSWER", 6,         31, 256, 90, kDialogStyle, N_("Recallix [tm] 2.0"),
    kReviewAnswerControls, kGradeKeys};

}  // namespace recallix
