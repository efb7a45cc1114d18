#!/usr/bin/env bash
# The README's commands, every one in the order the README gives them, as a newcomer types
# them into one shell: in a fresh copy of the source tree (no build folder) with a home of its
# own. The commands are read from the README's `sh` blocks, so a command added there is run
# here. Three stand in for what a test cannot do:
#   ./build.sh run   runs on the offscreen platform until the program it starts is up, then
#                    that program is ended: the build and the start are what count;
#   ./build.sh test  is not run: it is this test suite;
#   sudo apt install ./build/recallix_*.deb
#                    becomes dpkg into a scratch root with a database of its own (as the
#                    package test does), whose programs must then run.
# The files the "Bring your cards" commands read are the user's own; they are made first.
#
# Usage: readme_test.sh SOURCE_DIR MAKE_ANKI_DECK
set -euo pipefail
source_dir=$1
make_anki_deck=$2

source "$(dirname "$0")/scratch_display.sh"
require_tools "./build.sh test installs it" dpkg dpkg-deb cpack cmake iconv || exit 1
scratch_begin recallix-readme
export PATH=$PATH:/usr/sbin:/sbin
tree=$scratch/recallix
mkdir "$tree"
# The tree as a clone has it: no build folders, no version control.
tar -C "$source_dir" --exclude=./build --exclude='./build-*' --exclude=./.git -cf - . |
  tar -C "$tree" -xf -
[ -x "$tree/build.sh" ] || fail "the copy of the tree has no build.sh"

# The user's own cards, where the commands expect them.
printf 'la casa\tthe house\nel perro\tthe dog\nel libro\tthe book\n' >"$tree/vocabulary.tsv"
# A German spreadsheet's export: semicolons, and a comma inside a field.
printf 'das Haus;the house\n"der Hund, bellend";the barking dog\ndas Buch;the book\n' >"$tree/vokabeln.csv"
# A deck another program hands on through a pipe.
printf 'uno,one\ndos,two\ntres,three\n' >"$tree/deck.csv"
# A question file an editor saved as UTF-16 ("Unicode").
printf '[RECALLIX]\r\nMaximumQuestion=3\r\n1=uno\r\n2=one\r\n3=dos\r\n4=two\r\n' |
  iconv -f UTF-8 -t UTF-16 >"$tree/unit-12.rcq"
# A vocabulary trainer's deck of two languages (the packaged KVTML decks are word lists of one).
entry() {
  printf '<entry id="%s"><translation id="0"><text>%s</text></translation>' "$1" "$2"
  printf '<translation id="1"><text>%s</text></translation></entry>\n' "$3"
}
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<kvtml version="2.0">\n'
  printf '<information><title>Spanish</title></information>\n<identifiers>\n'
  printf '<identifier id="0"><name>English</name><locale>en</locale></identifier>\n'
  printf '<identifier id="1"><name>Spanish</name><locale>es</locale></identifier>\n'
  printf '</identifiers>\n<entries>\n'
  entry 0 "the house" "la casa"
  entry 1 "the dog" "el perro"
  entry 2 "the book" "el libro"
  printf '</entries>\n</kvtml>\n'
} >"$tree/spanish.kvtml"
"$make_anki_deck" "$tree/Biology.apkg" || fail "the Anki deck could not be made"

# The commands, one a line, from the sh blocks.
commands=$scratch/commands
awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside && NF' "$source_dir/README.md" \
  >"$commands"
[ -s "$commands" ] || fail "no commands found in README.md"

root=$scratch/root
admin=$scratch/dpkg
mkdir -p "$root" "$admin/info" "$admin/updates"
: >"$admin/status"
: >"$admin/available"

# ./build.sh run: until the program it starts is up (the build comes first, so it takes time).
build_and_run() {
  (cd "$tree" && exec env QT_QPA_PLATFORM=offscreen ./build.sh run) >"$scratch/run.log" 2>&1 &
  local run=$!
  started+=("$run")
  # Up, or ended without starting it (a failed build).
  up() { [ "$(readlink "/proc/$run/exe" 2>/dev/null)" = "$tree/build/app/recallix" ] || ended "$run"; }
  wait_until 1200 up && ! ended "$run" || {
    kill "$run" 2>/dev/null
    tail -n 30 "$scratch/run.log"
    fail "./build.sh run did not start build/app/recallix"
  }
  kill "$run"
  wait_until 20 ended "$run" || fail "the program ./build.sh run started did not end"
}

script=$scratch/script.sh
{
  echo 'set -euo pipefail'
  echo "cd '$tree'"
  while IFS= read -r line; do
    # Each command names itself in the log first, so a failure says which one it was.
    printf ': README: %q\n' "$line"
    case "$line" in
      "./build.sh run"*) echo "build_and_run" ;;
      "./build.sh test"*) echo ": skipped, the suite itself: $line" ;;
      "sudo apt install "*)
        deb=${line#sudo apt install }
        deb=${deb%%#*}
        echo "dpkg --force-not-root --force-depends --log=/dev/null --instdir='$root' \\"
        echo "  --admindir='$admin' --install $deb >'$scratch/dpkg.log' 2>&1"
        ;;
      *) printf '%s\n' "$line" ;;
    esac
  done <"$commands"
} >"$script"
export -f build_and_run wait_until ended fail
export tree scratch
status=0
bash -x "$script" >"$scratch/script.log" 2>&1 || status=$?
[ "$status" -eq 0 ] || {
  tail -n 40 "$scratch/script.log"
  fail "a command of the README failed (the last ': README:' line above names it)"
}

# What the commands were to leave: the copied example, the installed tree with the caches
# that make .rcq files question files, the imported decks, and the package's programs.
[ -f "$HOME/decks/capitals.rcq" ] || fail "~/decks/capitals.rcq was not copied"
for program in recallix recallix-help recallix-import recallix-export recallix-check recallix-stats; do
  [ -x "$HOME/.local/bin/$program" ] || fail "~/.local/bin/$program is not installed"
  [ -x "$root/usr/bin/$program" ] || fail "the package did not install $program"
done
[ -f "$HOME/.local/share/man/man1/recallix.1.gz" ] || fail "no manual page of recallix"
printf '[RECALLIX]\nMaximumQuestion=3\n' >"$scratch/typed.rcq"
[ "$(XDG_DATA_DIRS=$HOME/.local/share xdg-mime query filetype "$scratch/typed.rcq")" = \
  application/x-recallix-questions ] || fail "the install left .rcq files without their type"
for deck in vocabulary vokabeln unit-12-utf8 spanish biology deck; do
  [ -s "$tree/$deck.rcq" ] || fail "$deck.rcq was not imported"
done
grep -q '"reviews_per_day"' "$tree/stats.json" || fail "recallix-stats wrote no statistics"
for export in spanish.apkg decks.csv; do
  [ -s "$tree/$export" ] || fail "$export was not exported"
done
"$root/usr/bin/recallix-check" --version >/dev/null || fail "the package's recallix-check does not run"
echo "every README command worked in order: $(grep -c '^: README: ' "$script") commands"
