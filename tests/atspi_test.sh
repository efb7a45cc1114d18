#!/usr/bin/env bash
# A screen reader's view of the program, through the real accessibility stack: a private D-Bus
# session, the accessibility bus and registry it starts, the program on Xvfb with
# accessibility on, and a client on pyatspi that reads every window of one whole pass as
# Orca would and drives it by accessibility actions alone (tests/atspi_client.py). Afterwards
# the question file must hold exactly the settings chosen on the way.
#
# Usage: atspi_test.sh PROGRAM SESSION_MANAGER
set -euo pipefail

program=$(realpath "$1")
session_manager=$(realpath "$2")
here=$(dirname "$0")
source "$here/scratch_display.sh"
require_atspi || exit 1
scratch_begin recallix-atspi

scratch_display || fail "Xvfb did not start"
mkdir -p "$scratch/cards"
file=$scratch/cards/capitals.rcq
# No settings yet (the range 1 to 3 then leaves question 5 outside it): the program writes its defaults and says so in a message box. The second
# question is longer than a line of its dialog: a label must still carry the whole of it.
cat >"$file" <<'CARDS'
[RECALLIX]
MaximumQuestion=5
1=Wie heißt die Hauptstadt von Österreich?
2=Wien
3=Which river flows through the capital of Hungary, dividing it into two historic towns that were united in 1873?
4=The Danube, between Buda and Pest
5=Capital of Japan?
6=Tokyo
CARDS
cp "$file" "$scratch/cards/original.rcq"

dbus-run-session -- "$here/atspi_run.sh" "$program" full "$file" "$scratch/recallix.log" ||
  fail "the pass through the accessibility bus failed"
# The questions are untouched; the defaults were written, then the mode, range and frequency
# chosen in the options dialog were saved when the file was left.
expected() {
  cat "$scratch/cards/original.rcq"
  printf 'NoPriority=  0\nUseList=  0\nUseRange=  1\nLowRange=  1\nHighRange=  3\n'
  printf 'Frequency= 40\nLastQuestionAdded=  1\nPriorityList=%s\n' "$(printf '0%.0s' {1..1023})"
}
cmp <(expected) "$file" || {
  cat "$file"
  fail "the question file does not hold the settings chosen (cmp: expected, file)"
}
echo "one whole pass read and driven through the accessibility bus"

# A review through the bus: a grade, its undo (the file checked after each by the client),
# the question asked again and graded Easy; the file then holds that grade alone, the drill's
# lines untouched.
cp "$scratch/cards/original.rcq" "$file"
dbus-run-session -- "$here/atspi_run.sh" "$program" review "$file" "$scratch/recallix-review.log" ||
  fail "the review through the accessibility bus failed"
{ cmp <(head -c "$(stat -c %s "$scratch/cards/original.rcq")" "$file") "$scratch/cards/original.rcq" &&
  grep -Eq '^1=review, model FSRS-7, due [^,]*, stability 11.7841, fast 9.42728, difficulty 1, reviews 1, lapses 0, step 0, ' "$file" &&
  grep -Eq '^NewSeen=[0-9]{4}-[0-9]{2}-[0-9]{2} 1$' "$file" &&
  [ "$(grep -c '^[0-9]*=\(learning\|review\|relearning\),' "$file")" -eq 1 ]; } || {
  cat "$file"
  fail "after the review the question file does not hold the one grade kept"
}
echo "a review graded, taken back and graded again through the accessibility bus"
# The review log beside it: the grade, its undo and the grade again, each line whole.
{ [ "$(wc -l <"$file.log")" -eq 3 ] &&
  [ "$(grep -c ' graded q=1 .* end$' "$file.log")" -eq 2 ] &&
  [ "$(grep -c ' undone q=1 .* end$' "$file.log")" -eq 1 ]; } || {
  cat "$file.log"
  fail "after the review the review log does not hold the grade, its undo and the grade again"
}

# SIGKILL in the middle of a review: the grade given before it is in the file and, whole, in
# the review log beside it.
cp "$scratch/cards/original.rcq" "$file"
rm -f "$file.log"
dbus-run-session -- "$here/atspi_run.sh" "$program" review-kill "$file" \
  "$scratch/recallix-review-kill.log" 137 ||
  fail "a review killed by SIGKILL did not keep its grade in the review log"
echo "a review killed after a grade: the grade in the file and in its log"
# The statistics of that file: their table of reviews per day read through the bus.
dbus-run-session -- "$here/atspi_run.sh" "$program" statistics "$file" \
  "$scratch/recallix-statistics.log" ||
  fail "the statistics window's table could not be read through the accessibility bus"
echo "the statistics' table of reviews per day read through the accessibility bus"

# SIGTERM, SIGHUP and SIGINT while a question is shown, after the options were changed in it:
# the program ends within a second, by that signal, and the options are in the file, as if
# the user had left the file and the program.
for signal in TERM HUP INT; do
  cp "$scratch/cards/original.rcq" "$file"
  number=$(kill -l "$signal")
  dbus-run-session -- "$here/atspi_run.sh" "$program" "signal-$signal" "$file" \
    "$scratch/recallix-$signal.log" $((128 + number)) ||
    fail "SIG$signal did not end the drill and the program in order"
  cmp <(expected) "$file" || {
    cat "$file"
    fail "after SIG$signal the question file does not hold the settings chosen (cmp: expected, file)"
  }
done
echo "SIGTERM, SIGHUP and SIGINT each ended the drill with its save, and the program"

# The session, through a session manager of the X11 session protocol: a checkpoint saves the
# options changed in the question and ends nothing; then the end of the session asks the
# program to save itself for a shutdown and to die, as a logout does. The program ends the
# drill with its save and then itself, within a second, with status 0.
cp "$scratch/cards/original.rcq" "$file"
"$session_manager" >"$scratch/session" 2>"$scratch/session.log" &
manager=$!
started+=("$manager")
wait_until 10 test -s "$scratch/session" || fail "the session manager did not start: $(cat "$scratch/session.log")"
SESSION_MANAGER=$(head -n1 "$scratch/session") dbus-run-session -- "$here/atspi_run.sh" \
  "$program" "session-$manager" "$file" "$scratch/recallix-session.log" 0 ||
  fail "the end of the session did not end the drill and the program in order"
wait "$manager" || fail "the program did not go through the end of the session: $(cat "$scratch/session.log")"
cmp <(expected) "$file" || {
  cat "$file"
  fail "after the end of the session the question file does not hold the settings chosen (cmp: expected, file)"
}
echo "the end of the session ended the drill with its save, and the program"
