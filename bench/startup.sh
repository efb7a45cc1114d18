#!/usr/bin/env bash
# Start-up of the real program under Xvfb: the time from starting the process to the X server
# mapping its main window "Recallix [tm] 2.0", and the peak resident memory of the whole run
# (/usr/bin/time -v), which ends by File | Exit. Beside it, the same for startup_baseline, a
# bare Qt main window with a menu, so the ratio shows what Recallix adds to Qt's own start-up.
# The runs alternate between the two programs; one run of each before them is not counted.
#
# Usage: bench/startup.sh [BUILD_DIR [RUNS]]     (defaults: build-release, 20)
#
# xdotool's `search --sync` looks for the window only every half second, far too coarse
# here, so the map is taken from the X server's own MapNotify event as xev reports it, and
# xdotool names the window that was mapped.
set -euo pipefail

build=${1:-build-release}
runs=${2:-20}
recallix=$(realpath -m "$build/app/recallix")
baseline=$(realpath -m "$build/bench/startup_baseline")
for file in "$recallix" "$baseline"; do
  [ -x "$file" ] || {
    echo "$file is missing: build it first (cmake --build $build)" >&2
    exit 1
  }
done
source "$(dirname "$0")/../tests/scratch_display.sh"
require_tools "./build.sh bench installs it" Xvfb xdotool xev stdbuf /usr/bin/time || exit 1
scratch_begin recallix-startup
scratch_display || exit 1

# Every window mapped on the screen, one event (several lines) at a time.
coproc XEV { exec stdbuf -oL xev -root -event substructure; }
started+=("$XEV_PID")
sleep 0.5

# Runs the program once; prints "<milliseconds to the main window> <peak RSS in KiB>".
run_once() {
  local program=$1 title=$2 out=$scratch/time.out
  local start
  start=$EPOCHREALTIME
  (cd "$scratch" && exec /usr/bin/time -v -o "$out" "$program") >"$scratch/program.log" 2>&1 &
  local pid=$!
  local line mapped="" shown="" window=""
  while [ -z "$window" ]; do
    IFS= read -r -t 30 -u "${XEV[0]}" line || {
      echo "$title: no window was mapped within 30 s" >&2
      exit 1
    }
    case $line in
    "MapNotify event"*) mapped=$EPOCHREALTIME ;;
    *" override NO"*)
      if [ -n "$mapped" ]; then
        line=${line#*window }
        line=${line%%,*}
        if [ "$(xdotool getwindowname "$line" 2>/dev/null)" = "$title" ]; then
          window=$line
          shown=$mapped
        fi
      fi
      mapped=""
      ;;
    *) mapped="" ;;
    esac
  done
  xdotool windowfocus --sync "$window" key alt+f x
  wait "$pid" || {
    cat "$scratch/program.log" "$out" >&2
    echo "$title did not end cleanly" >&2
    exit 1
  }
  local rss
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out")
  awk -v a="$start" -v b="$shown" -v rss="$rss" 'BEGIN { printf "%.2f %d\n", (b - a) * 1000, rss }'
}

run_once "$recallix" "Recallix [tm] 2.0" >/dev/null
run_once "$baseline" "Startup Baseline" >/dev/null
for i in $(seq "$runs"); do
  run_once "$recallix" "Recallix [tm] 2.0" >>"$scratch/recallix.txt"
  run_once "$baseline" "Startup Baseline" >>"$scratch/baseline.txt"
done

# Median, quartiles and extremes of one column.
summary() {
  sort -n | awk '{ v[NR] = $1 }
    function q(p,  h, l, u) {
      h = (NR - 1) * p + 1; l = int(h); u = l < NR ? l + 1 : NR
      return v[l] + (h - l) * (v[u] - v[l])
    }
    END { printf "%s %s %s %s %s\n", q(0.5), q(0.25), q(0.75), v[1], v[NR] }'
}
read -r r_med r_q1 r_q3 r_min r_max < <(cut -d' ' -f1 "$scratch/recallix.txt" | summary)
read -r b_med b_q1 b_q3 b_min b_max < <(cut -d' ' -f1 "$scratch/baseline.txt" | summary)
read -r r_rss _ < <(cut -d' ' -f2 "$scratch/recallix.txt" | summary)
read -r b_rss _ < <(cut -d' ' -f2 "$scratch/baseline.txt" | summary)

echo "Start-up to the main window mapped, $runs runs each, Xvfb $DISPLAY"
printf '%-18s %9s %17s %17s %15s\n' program median "quartiles" "min - max" "peak RSS"
printf '%-18s %6.1f ms %7.1f - %5.1f ms %7.1f - %5.1f ms %9.0f KiB\n' \
  recallix "$r_med" "$r_q1" "$r_q3" "$r_min" "$r_max" "$r_rss" \
  startup_baseline "$b_med" "$b_q1" "$b_q3" "$b_min" "$b_max" "$b_rss"
awk -v r="$r_med" -v b="$b_med" -v rr="$r_rss" -v br="$b_rss" \
  'BEGIN { printf "ratio recallix / baseline: start-up %.2f, peak RSS %.2f\n", r / b, rr / br }'
