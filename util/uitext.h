// Texts the user reads are marked N_("...") where they are written: the translators' tools
// (xgettext, and Qt Linguist on the catalogues it makes) collect them from the source. The
// code keeps the English text, which is the key its translation is found by when it is shown.
#pragma once

#define N_(text) text
