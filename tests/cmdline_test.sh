#!/bin/bash
# The program takes no command-line options, Qt's own included. Started on a real X server
# with options that Qt would take (another platform, another title, a mirrored layout), it
# comes up exactly as without them, set up through Qt's environment variables alone.
#   cmdline_test.sh RECALLIX
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scratch_display.sh"
require_tools "./build.sh test installs it" Xvfb xdotool
program=$1

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
ended() {
  [ ! -e "/proc/$1" ] || [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -c1)" = Z ]
}

scratch_begin recallix-cmdline
scratch_display || fail "Xvfb did not start"

# With "-platform offscreen" taken, no window would come to the X server; with "-qwindowtitle"
# it would carry another title.
"$program" -platform offscreen -qwindowtitle Taken -reverse >"$scratch/recallix.log" 2>&1 &
pid=$!
started+=("$pid")
main=$(timeout 30 xdotool search --sync --all --onlyvisible --pid "$pid" \
  --name '^Recallix \[tm\] 2\.0$') || {
  cat "$scratch/recallix.log" >&2
  fail "the main window \"Recallix [tm] 2.0\" did not show on the X server"
}
# Not mirrored by "-reverse": "File" is the menu bar's first item, at its left end, and its
# "Exit" ends the program. (Without a window manager the client area starts at the window's
# top, with the menu bar.)
xdotool mousemove --window "$main" 12 8 click 1
sleep 0.5
xdotool key x
wait_until 20 ended "$pid" || fail "File | Exit was not at the left end of the menu bar"
wait "$pid" || fail "the program ended with status $?"
echo "PASS"
