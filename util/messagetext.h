// The translation of the command-line programs' own messages, written as gettext programs
// write them: _("text") where it is used, P_("one", "many", n) for a count, N_ where a text
// is defined and translated later, NP_("one", "many") for such a pair of forms (it stands for
// the two arguments). The English stays in the code, and is the C locale's text.
#pragma once

#include "util/language.h"
#include "util/uitext.h"

#define _(text) ::recallix::Translated(text)
#define P_(singular, plural, count) ::recallix::TranslatedPlural(singular, plural, count)
#define NP_(singular, plural) singular, plural
