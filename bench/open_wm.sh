#!/usr/bin/env bash
# A question file opened by name under a window manager (openbox on Xvfb): the time from
# starting `recallix FILE` to its first question dialog on the screen, the main window's
# framing included. Polled every 5 ms with xdotool, which bounds the resolution.
#
# Usage: bench/open_wm.sh [BUILD_DIR [RUNS]]     (defaults: build-release, 20)
set -euo pipefail

build=${1:-build-release}
runs=${2:-20}
recallix=$(realpath -m "$build/app/recallix")
[ -x "$recallix" ] || {
  echo "$recallix is missing: build it first (cmake --build $build)" >&2
  exit 1
}
source "$(dirname "$0")/../tests/scratch_display.sh"
require_tools "./build.sh test installs it" Xvfb xdotool xprop openbox || exit 1
scratch_begin recallix-open-wm
scratch_display || exit 1
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
started+=($!)
wait_until 20 sh -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" || {
  echo "openbox did not start" >&2
  exit 1
}
deck=$scratch/deck.rcq
{
  printf '[RECALLIX]\nMaximumQuestion=3\n1=Question one\n2=Answer one\n3=Question two\n'
  printf '4=Answer two\nNoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\n'
  printf 'HighRange=  3\nFrequency= 50\nLastQuestionAdded=  1\nPriorityList=0000\n'
} >"$deck"

# Prints the milliseconds from the start to the question dialog.
run_once() {
  local start pid
  start=$EPOCHREALTIME
  (cd "$scratch" && exec "$recallix" "$deck") >"$scratch/program.log" 2>&1 &
  pid=$!
  for _ in $(seq 6000); do
    [ -n "$(xdotool search --all --onlyvisible --pid "$pid" --name '^Recallix \[tm\] 2\.0 - \[' 2>/dev/null)" ] &&
      break
    sleep 0.005
  done
  local shown=$EPOCHREALTIME
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v a="$start" -v b="$shown" 'BEGIN { printf "%.1f\n", (b - a) * 1000 }'
}

run_once >/dev/null
for _ in $(seq "$runs"); do run_once >>"$scratch/times.txt"; done
sort -n "$scratch/times.txt" | awk '{ t[NR] = $1 } END {
  printf "runs %d  median %.1f ms  min %.1f ms  max %.1f ms\n", NR, t[int((NR + 1) / 2)], t[1], t[NR] }'
