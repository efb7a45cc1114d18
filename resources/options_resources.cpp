// Resources of the priority options: the options dialog, with its styles as tabled.
#include "resources/resources.h"
#include "util/uitext.h"

namespace recallix {

namespace {

using win::ControlClass;
using win::ControlTemplate;

// Labels and fields are tied together by position alone: 123 stands beside "From Question", 124
// beside "To Question" and 125 before "% Of The Time". The two labels of the range end at 60 and
// their fields start at 64. The frames "Range" and "Frequency" share the number 113, so that
// number cannot tell them apart.
constexpr ControlTemplate kSetupPriorityControls[] = {
    {ControlClass::Button, 120, N_("Ask All Questions Equally Often"), 24, 24, 132, 12, 0x50010009},
    {ControlClass::Button, 121, N_("Priority Questions From List"), 24, 40, 136, 12, 0x50010009},
    {ControlClass::Button, 122, N_("Priority Questions From Range Below"), 24, 56, 136, 12,
     0x50010009},
    {ControlClass::Edit, 123, "", 64, 92, 20, 12, 0x50810000},
    {ControlClass::Edit, 124, "", 64, 112, 20, 12, 0x50810000},
    {ControlClass::Edit, 125, "", 104, 112, 16, 12, 0x50810000},
    {ControlClass::Button, 126, N_("Clear All Questions From Priority List"), 8, 136, 176, 14,
     0x50030000},
    {ControlClass::Button, 127, N_("Re-enable All Questions In This File"), 8, 156, 176, 14,
     0x50030000},
    {ControlClass::Button, 1, N_("OK"), 8, 176, 72, 14, 0x50030001},
    {ControlClass::Button, 2, N_("Cancel"), 112, 176, 72, 14, 0x50030000},
    {ControlClass::Static, -1, "RECALLIX", 88, 176, 16, 16, 0x50000003},
    {ControlClass::Button, 114, N_("Priority List Mode"), 16, 8, 160, 64, 0x50000007},
    {ControlClass::Static, -1, N_("From Question"), 12, 96, 48, 8, 0x50020002},
    {ControlClass::Static, -1, N_("To Question"), 20, 116, 40, 8, 0x50000002},
    {ControlClass::Button, 113, N_("Range"), 8, 80, 80, 48, 0x50000007},
    {ControlClass::Static, -1, N_("Ask A Priority Question"), 104, 96, 76, 8, 0x50020001},
    {ControlClass::Static, -1, N_("% Of The Time"), 124, 116, 52, 8, 0x50000000},
    {ControlClass::Button, 113, N_("Frequency"), 100, 80, 84, 48, 0x50000007},
};

}  // namespace

// The 192 by 197 area fits the bottom row: OK starts at 8, Cancel ends at 112 + 72 = 184, and both
// end at 190, 7 above the lower edge. The icon fills the middle of the gap between them, 88 to
// 104.
const win::DialogTemplate DIALOG_SETUPPRIORITY{
    "DIALOG_SETUPPRIORITY", 40, 40, 192, 197, 0x80C00080, N_("Priority List Options"),
    kSetupPriorityControls};

}  // namespace recallix
