#!/bin/sh
# For translators: collects the texts the source marks (N_, _ and P_) into po/recallix.pot and
# merges it into each catalogue po/LANGUAGE.po, where new texts then wait, untranslated, for
# their translation. Run from anywhere; needs gettext. A new language: msginit in po/, then add
# it to RECALLIX_LANGUAGES in CMakeLists.txt and kShippedLanguages in util/language.h.
set -eu
cd "$(dirname "$0")/.."
sources=$(find app check collection collectionview conflicts drill export filedialog history import migrate options platform questionfile resources review stats sync util \
  -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
# shellcheck disable=SC2086
xgettext --language=C++ --from-code=UTF-8 --keyword=N_ --keyword=_ --keyword=P_:1,2 --keyword=NP_:1,2 \
  --package-name=Recallix --package-version=2.0 -o po/recallix.pot $sources
for catalogue in po/*.po; do
  msgmerge --quiet --update --backup=none --no-fuzzy-matching "$catalogue" po/recallix.pot
  msgattrib --no-obsolete -o "$catalogue" "$catalogue"
  # The header is an entry of its own, without a translation.
  waiting=$(msgattrib --only-fuzzy "$catalogue" | grep -c '^msgid ' || true)
  untranslated=$(msgattrib --untranslated "$catalogue" | grep -c '^msgid ' || true)
  echo "$catalogue: $((untranslated > 0 ? untranslated - 1 : 0)) texts to translate, $waiting fuzzy"
done
