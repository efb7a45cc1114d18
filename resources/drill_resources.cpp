// Resources of the drill: the question and answer dialogs, and Ctrl+E in the question dialog.
#include "resources/resources.h"
#include "resources/styles.h"
#include "util/uitext.h"

namespace recallix {

namespace {

using win::ControlClass;
using win::ControlTemplate;

using namespace styles;

constexpr ControlTemplate kQuestionControls[] = {
    {ControlClass::Static, 20, N_("Text"), 8, 8, 240, 12, kText},
    {ControlClass::Button, 1, N_("Display The Answer"), 8, 28, 104, 14, kDefault},
    {ControlClass::Button, 21, N_("Priority List Options..."), 144, 28, 104, 14, kPush},
    {ControlClass::Static, 22, "RECALLIX", 120, 28, 16, 16, kIcon},
};

constexpr ControlTemplate kAnswerControls[] = {
    {ControlClass::Static, 104, N_("The Answer"), 8, 8, 240, 12, kText},
    {ControlClass::Button, 1, N_("Next Question"), 8, 28, 104, 14, kDefault},
    {ControlClass::Button, 105, N_("Show The Question Again"), 8, 48, 104, 14, kPush},
    {ControlClass::Button, 106, N_("Add Question To Priority List"), 144, 28, 104, 14, kPush},
    {ControlClass::Button, 109, N_("Disable This Question"), 144, 48, 104, 14, kPush},
    {ControlClass::Static, 107, "RECALLIX", 120, 36, 16, 16, kIcon},
    {ControlClass::Button, 2, N_("Exit This Question File"), 6, 68, 244, 14, kPush},
};

// Ctrl+E sends the main window's File | Edit Question File (115), which the main window
// cannot take while this modal dialog runs.
constexpr win::AcceleratorTemplate kQuestionKeys[] = {
    {'E', 115, win::FCONTROL},
};

}  // namespace

const win::DialogTemplate DIALOG_QUESTION{
    "DIALOG_QUESTION", 18,           18, 256, 49, kDialogStyle, N_("Recallix [tm] 2.0"),
    kQuestionControls, kQuestionKeys};

const win::DialogTemplate DIALOG_ANSWER{
    "DIALOG_ANSWER", 6, 31, 256, 90, kDialogStyle, N_("Recallix [tm] 2.0"), kAnswerControls};

}  // namespace recallix
