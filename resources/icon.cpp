// The program icon, kept as editable XPM source.
#include "resources/recallix.xpm"
#include "resources/resources.h"

namespace recallix {

const win::IconResource RECALLIX{"RECALLIX", recallix_xpm};

}  // namespace recallix
