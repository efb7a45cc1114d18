#!/usr/bin/env bash
# Size and start-up of the command-line programs: for each build folder given, the size of
# recallix-check and recallix-import and what they need (NEEDED), then the wall-clock time and
# peak resident memory (/usr/bin/time) of `recallix-check --version`, a check of the shipped
# example capitals.rcq, `recallix-import --version` and an import of a two-card deck. The runs
# of all folders alternate, one run of each before them is not counted; the median is printed.
#
# Usage: bench/cli_startup.sh [RUNS] BUILD_DIR...     (RUNS defaults to 30)
set -euo pipefail

runs=30
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
  runs=$1
  shift
fi
[ $# -gt 0 ] || set -- build-release
source_dir=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/recallix-cli-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
printf 'hola\thello\nadios\tgoodbye\n' >"$scratch/deck.tsv"

commands() {  # BUILD_DIR: one command per line, fields separated by tabs
  local b=$1
  printf '%s\t%s\n' "check --version" "$b/check/recallix-check --version"
  printf '%s\t%s\n' "check capitals.rcq" "$b/check/recallix-check $source_dir/examples/capitals.rcq"
  printf '%s\t%s\n' "import --version" "$b/import/recallix-import --version"
  printf '%s\t%s\n' "import two cards" "$b/import/recallix-import --force -o $scratch/out.rcq $scratch/deck.tsv"
}

for b in "$@"; do
  for p in check/recallix-check import/recallix-import app/recallix; do
    [ -x "$b/$p" ] || { echo "$b/$p is missing: build it first" >&2; exit 1; }
  done
  echo "== $b"
  for p in check/recallix-check import/recallix-import app/recallix; do
    needed=$(readelf -d "$b/$p" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' | tr '\n' ' ')
    printf '%-24s %9d bytes  needs: %s\n' "$(basename "$p")" "$(stat -c %s "$b/$p")" "$needed"
  done
done

# One run: "<milliseconds> <peak RSS in KiB>".
run_once() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$scratch/rss" sh -c "exec $1" >/dev/null 2>&1 || true
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" -v r="$(cat "$scratch/rss")" 'BEGIN { printf "%.2f %d\n", (e - s) * 1000, r }'
}

for round in $(seq 0 "$runs"); do
  for b in "$@"; do
    while IFS=$'\t' read -r name command; do
      result=$(run_once "$command")
      [ "$round" -eq 0 ] || echo "$b	$name	$result" >>"$scratch/results"
    done < <(commands "$b")
  done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
printf '\n%-28s %-20s %10s %14s\n' "build" "run" "median ms" "peak RSS KiB"
for b in "$@"; do
  while IFS=$'\t' read -r name _; do
    ms=$(awk -F'\t' -v b="$b" -v n="$name" '$1 == b && $2 == n { split($3, f, " "); print f[1] }' "$scratch/results" | median)
    rss=$(awk -F'\t' -v b="$b" -v n="$name" '$1 == b && $2 == n { split($3, f, " "); print f[2] }' "$scratch/results" | median)
    printf '%-28s %-20s %10s %14s\n' "$(basename "$b")" "$name" "$ms" "$rss"
  done < <(commands "$b")
done
