#!/usr/bin/env bash
# The drill dialogs under a real window manager (openbox) at scale 1 and 2: the question
# dialog stands wholly below the main window's menu bar, its title bar included, whether its
# file comes from the command line (the dialog is due while the window manager is still
# framing the main window), from File | Open (typed into the open dialog), or from the command
# line while the window manager is stopped, so that it frames the main window only after the
# question is due. Qt makes every
# widget a window of its own here (QT_USE_NATIVE_WINDOWS), so that the menu bar's height can
# be read from the X server.
#   wm_test.sh RECALLIX
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/scratch_display.sh"
require_tools "./build.sh test installs it" Xvfb xdotool xprop xwininfo openbox
program=$1

scratch_begin recallix-wm
scratch_display || fail "Xvfb did not start"
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
wm=$!
started+=("$wm")
# Up once it names itself and says it tells windows their frames.
wm_runs() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_FRAME_EXTENTS
}
wait_until 20 wm_runs || fail "openbox did not start: $(cat "$scratch/openbox.log")"

deck=$scratch/deck.rcq
{
  printf '[RECALLIX]\nMaximumQuestion=3\n1=Question one\n2=Answer one\n3=Question two\n'
  printf '4=Answer two\nNoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\n'
  printf 'HighRange=  3\nFrequency= 50\nLastQuestionAdded=  1\nPriorityList=0000\n'
} >"$deck"

# The top of the window's frame: its client area's top less the frame above it; empty while
# the window manager has not framed it.
frame_top() {
  local extents y
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')
  [ -n "$extents" ] || return 1
  y=$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^Y=//p')
  echo $((y - $(cut -d, -f3 <<<"$extents")))
}
# Whether the program `$1` has made a window named `$2`, mapped or not.
made() {
  [ -n "$(xdotool search --all --pid "$1" --name "$2" 2>/dev/null)" ]
}
# Whether the window stands framed and still (the same frame top twice in a row).
settled() {
  local first second
  first=$(frame_top "$1") && sleep 0.1 && second=$(frame_top "$1") && [ "$first" = "$second" ]
}

for scale in 1 2; do
  for way in "command line" "File | Open" "window manager slow"; do
    label="scale $scale, $way"
    arguments=()
    [ "$way" = "File | Open" ] || arguments=("$deck")
    [ "$way" = "window manager slow" ] && kill -STOP "$wm"
    (cd "$scratch" && QT_SCALE_FACTOR=$scale QT_USE_NATIVE_WINDOWS=1 exec "$program" \
      "${arguments[@]}") >"$scratch/recallix.log" 2>&1 &
    pid=$!
    started+=("$pid")
    if [ "$way" = "window manager slow" ]; then
      # Made, not yet mapped: the window manager has to do that.
      wait_until 30 made "$pid" '^Recallix \[tm\] 2\.0$' ||
        fail "$label: no main window made: $(cat "$scratch/recallix.log")"
      kill -CONT "$wm"
    fi
    main=$(find_window 30 --pid "$pid" --name '^Recallix \[tm\] 2\.0$') ||
      fail "$label: no main window: $(cat "$scratch/recallix.log")"
    if [ "$way" = "File | Open" ]; then
      wait_until 20 settled "$main" || fail "$label: the main window was never framed"
      xdotool windowfocus --sync "$main" key alt+f o
      open=$(find_window 30 --pid "$pid" --name '^Open File$') || fail "$label: no Open File"
      xdotool windowfocus --sync "$open" type --delay 0 "$deck"
      xdotool key Return
    fi
    dialog=$(find_window 30 --pid "$pid" --name '^Recallix \[tm\] 2\.0 - \[') ||
      fail "$label: no question dialog: $(cat "$scratch/recallix.log")"
    wait_until 20 settled "$dialog" || fail "$label: the question dialog was never framed"
    main_y=$(xdotool getwindowgeometry --shell "$main" | sed -n 's/^Y=//p')
    # The menu bar: the main window's first child, across its top.
    menu_height=$(xwininfo -id "$main" -children | grep -m1 -E '^ +0x[0-9a-f]+ .* [0-9]+x[0-9]+\+0\+0 ' |
      sed -E 's/.* [0-9]+x([0-9]+)\+0\+0 .*/\1/')
    [ -n "$menu_height" ] && [ "$menu_height" -gt 0 ] || fail "$label: no menu bar found"
    top=$(frame_top "$dialog")
    [ "$top" -ge $((main_y + menu_height)) ] ||
      fail "$label: the dialog's frame starts at $top, over the menu bar ($main_y to $((main_y + menu_height)))"
    echo "$label: dialog frame at $top, menu bar $main_y to $((main_y + menu_height))"
    kill "$pid"
    wait_until 20 ended "$pid" || fail "$label: the program did not end"
  done
done
echo PASS
