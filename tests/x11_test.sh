#!/bin/bash
# The real program on a real X server. It takes no command-line options, Qt's own included:
# started with options that Qt would take (another platform, another title, a mirrored
# layout), it comes up exactly as without them, set up through Qt's environment variables
# alone. Its dialogs tell the window manager what it may do with them: the About box, which
# has neither a sizing border nor a system menu, can be moved but not resized, maximised or
# closed from its frame, and stands over the main window that owns it.
#   x11_test.sh RECALLIX
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scratch_display.sh"
require_tools "./build.sh test installs it" Xvfb xdotool xprop
program=$1

scratch_begin recallix-x11
scratch_display || fail "Xvfb did not start"

# With "-platform offscreen" taken, no window would come to the X server; with "-qwindowtitle"
# it would carry another title.
"$program" -platform offscreen -qwindowtitle Taken -reverse >"$scratch/recallix.log" 2>&1 &
pid=$!
started+=("$pid")
main=$(find_window 30 --pid "$pid" \
  --name '^Recallix \[tm\] 2\.0$') || {
  cat "$scratch/recallix.log" >&2
  fail "the main window \"Recallix [tm] 2.0\" did not show on the X server"
}
xdotool windowfocus --sync "$main" key alt+h a
about=$(find_window 30 --pid "$pid" \
  --name '^About\.\.\.Recallix$') || fail "Help | About showed no About box"
# Flags "functions given", functions "move" only.
xprop -id "$about" _MOTIF_WM_HINTS | grep -qx '_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x1, 0x4, 0x0, 0x0, 0x0' ||
  fail "the About box lets the window manager do more than move it: $(xprop -id "$about" _MOTIF_WM_HINTS)"
hints=$(xprop -id "$about" WM_NORMAL_HINTS)
minimum=$(sed -n 's/.*minimum size: //p' <<<"$hints")
maximum=$(sed -n 's/.*maximum size: //p' <<<"$hints")
[ -n "$minimum" ] && [ "$minimum" = "$maximum" ] || fail "the About box can be resized: $hints"
owner=$(xprop -id "$about" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
[ "$((owner))" = "$main" ] || fail "the About box stands over window $owner, not over the main window"
xdotool windowfocus --sync "$about" key Escape
wait_until 20 sh -c "! xdotool search --onlyvisible --name '^About\.\.\.Recallix\$' >/dev/null" ||
  fail "Escape did not close the About box"

# Not mirrored by "-reverse": "File" is the menu bar's first item, at its left end, and its
# "Exit" ends the program. (Without a window manager the client area starts at the window's
# top, with the menu bar.)
xdotool mousemove --window "$main" 12 8 click 1
sleep 0.5
xdotool key x
wait_until 20 ended "$pid" || fail "File | Exit was not at the left end of the menu bar"
wait "$pid" || {
  status=$?
  cat "$scratch/recallix.log" >&2
  fail "the program ended with status $status"
}

deck=$scratch/deck.rcq
{
  printf '[RECALLIX]\nMaximumQuestion=5\n1=Question one\n2=Answer one\n3=Question two\n'
  printf '4=Answer two\n5=Question three\n6=Answer three\nNoPriority=  1\nUseList=  0\n'
  printf 'UseRange=  0\nLowRange=  1\nHighRange=  3\nFrequency= 50\nLastQuestionAdded=  1\n'
  printf 'PriorityList=000000\n'
} >"$deck"

# Started as `nohup` starts it, with SIGHUP ignored: the hangup stays ignored, so the program
# outlives its terminal, and the SIGTERM after it is what ends it (one caught would have ended
# it first: pending signals come lowest number first).
(trap '' HUP && exec "$program") >"$scratch/nohup.log" 2>&1 &
pid=$!
started+=("$pid")
find_window 30 --pid "$pid" --name '^Recallix \[tm\] 2\.0$' >/dev/null ||
  fail "no main window with SIGHUP ignored: $(cat "$scratch/nohup.log")"
grep -q "^SigIgn:.*[13579bdf]$" "/proc/$pid/status" || fail "SIGHUP is no longer ignored"
kill -HUP "$pid"
kill -TERM "$pid"
wait_until 20 ended "$pid" || fail "SIGTERM did not end the program started with SIGHUP ignored"
status=0
wait "$pid" || status=$?
[ "$status" = $((128 + $(kill -l TERM))) ] ||
  fail "started with SIGHUP ignored, the program ended with status $status, not by SIGTERM"

# The X server goes away under a running drill whose options were just changed (saved only
# before the next question): the change is saved, and the program ends with status 1, as Qt
# ends it then, not by a crash.
scratch_display || fail "the second Xvfb did not start"
server=${started[${#started[@]} - 1]}
(cd "$scratch" && exec "$program" "$deck") >"$scratch/gone.log" 2>&1 &
pid=$!
started+=("$pid")
question=$(find_window 30 --pid "$pid" --name '^Recallix \[tm\] 2\.0 - \[') ||
  fail "no question dialog: $(cat "$scratch/gone.log")"
xdotool windowfocus --sync "$question" key alt+p
options=$(find_window 30 --pid "$pid" --name '^Priority List Options$') || fail "no options dialog"
# Priority questions from the range 1 to 3, OK.
xdotool windowfocus --sync "$options" key alt+q Return
wait_until 20 sh -c "! xdotool search --onlyvisible --name '^Priority List Options\$' >/dev/null" ||
  fail "the options dialog did not close"
kill "$server"
wait_until 20 ended "$pid" || fail "the program outlived its X server"
status=0
wait "$pid" || status=$?
[ "$status" = 1 ] && ! grep -q "Sanitizer" "$scratch/gone.log" ||
  fail "the program ended with status $status when its X server went away: $(cat "$scratch/gone.log")"
grep -qx 'NoPriority=  0' "$deck" && grep -qx 'UseRange=  1' "$deck" ||
  fail "the options changed before the X server went away were not saved: $(cat "$deck")"
echo "PASS"
