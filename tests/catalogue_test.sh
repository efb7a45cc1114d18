#!/bin/sh
# Every text the program marks for translation (N_, _ and P_ in the source of the drill and of the
# programs beside it) has a finished translation in each catalogue of po/, every string in the
# message headers is marked, and so is every worded literal of the command-line programs. Runs gettext's own tools on the source tree.
# Usage: catalogue_test.sh SOURCE_DIR SCRATCH_DIR LANGUAGE...
set -eu
source_dir=$1
scratch=$2
shift 2
mkdir -p "$scratch"
cd "$source_dir"
sources=$(find app check collection collectionview conflicts drill export filedialog history import options platform questionfile resources review stats sync util \
  -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
xgettext --language=C++ --from-code=UTF-8 --keyword=N_ --keyword=_ --keyword=P_:1,2 --keyword=NP_:1,2 --no-wrap \
  -o "$scratch/recallix.pot" $sources

status=0
# A message header holds nothing but texts the user reads: each must be marked.
# shellcheck disable=SC2046
xgettext --language=C++ --from-code=UTF-8 --extract-all --no-location --no-wrap --omit-header \
  -o "$scratch/headers.pot" $(find . -name '*messages.h' -not -path './tests/*' -not -path './build*')
grep '^msgid ' "$scratch/headers.pot" | LC_ALL=C sort -u > "$scratch/headers.ids"
grep '^msgid ' "$scratch/recallix.pot" | LC_ALL=C sort -u > "$scratch/marked.ids"
unmarked=$(LC_ALL=C comm -23 "$scratch/headers.ids" "$scratch/marked.ids")
if [ -n "$unmarked" ]; then
  echo "Texts of a message header not marked N_(...):"
  echo "$unmarked"
  status=1
fi

# The command-line programs print their messages from literals spread through their code, and
# a literal never marked escapes the catalogues: every literal of theirs (and of the code whose
# texts reach their messages) that holds two words (letters, a blank, letters; one of the two
# words at least two letters long) must be marked, unless it is a file format's own text. SQL
# (from SELECT, PRAGMA, CREATE or INSERT), markup (from "<") and JSON (from {" or ,") are such
# texts; the others are listed
# here: SQLite's magic string, the header keys of Anki's text export, and the names sync tools
# give their conflict copies (and the name a merged copy is kept under).
message_sources=$(find check export import stats sync -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
message_sources="$message_sources util/terminaltext.cpp util/terminaltext.h
  platform/files/wholefile.cpp review/schedule.cpp"
# shellcheck disable=SC2086
xgettext --language=C++ --from-code=UTF-8 --extract-all --no-wrap --omit-header \
  -o "$scratch/literals.pot" $message_sources 2>/dev/null
grep -E '^msgid(_plural)? ' "$scratch/recallix.pot" | sed 's/^msgid_plural /msgid /' |
  LC_ALL=C sort -u > "$scratch/marked-forms.ids"
format_texts='^msgid "(SQLite format 3|notetype column|deck column|tags column|guid column'
format_texts="$format_texts|if matches| \\(conflicted copy | \\(merged copy |'s conflicted copy )\"\$"
words=$(grep '^msgid ' "$scratch/literals.pot" | LC_ALL=C sort -u |
  LC_ALL=C comm -23 - "$scratch/marked-forms.ids" |
  grep -E '[A-Za-z]{2,} [a-z]|[A-Za-z] [a-z]{2,}' |
  grep -Ev '^msgid "(SELECT|PRAGMA|CREATE|INSERT) |^msgid "<|^msgid "[{,]\\"' |
  grep -Ev "$format_texts" || true)
if [ -n "$words" ]; then
  echo "Texts of recallix-check, recallix-import or recallix-stats not marked _(...), P_(...) or NP_(...):"
  echo "$words"
  status=1
fi

for language in "$@"; do
  catalogue=po/$language.po
  msgfmt --check --output-file=/dev/null "$catalogue" || status=1
  msgmerge --quiet --no-fuzzy-matching --no-wrap -o "$scratch/$language.po" "$catalogue" \
    "$scratch/recallix.pot"
  missing=$(msgattrib --untranslated --no-obsolete --no-wrap "$scratch/$language.po")
  fuzzy=$(msgattrib --only-fuzzy --no-obsolete --no-wrap "$scratch/$language.po")
  if [ -n "$missing$fuzzy" ]; then
    echo "$catalogue: texts of the program without a finished translation:"
    printf '%s\n%s\n' "$missing" "$fuzzy" | grep '^msgid' | grep -v '^msgid ""$'
    status=1
  fi
  stale=$(msgattrib --only-obsolete --no-wrap "$scratch/$language.po" | grep '^#~ msgid' || true)
  if [ -n "$stale" ]; then
    echo "$catalogue: translations of texts the program no longer has (remove them):"
    echo "$stale"
    status=1
  fi
done
exit $status
