#!/usr/bin/env bash
# Runs inside a private D-Bus session (`dbus-run-session -- atspi_run.sh ...`): starts the
# program with accessibility on, in the folder of the question file, lets atspi_client.py
# drive it through the accessibility bus (which the session starts on first use, with its
# registry), and waits, at most 20 s, for the program to end. Exits with the client's status,
# or with the program's exit code when the client succeeded.
#
# Usage: atspi_run.sh PROGRAM SCENARIO QUESTION_FILE LOG
set -euo pipefail

program=$1
scenario=$2
file=$3
log=$4

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
(cd "$(dirname "$file")" && exec "$program") >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

status=0
timeout 60 /usr/bin/python3 "$(dirname "$0")/atspi_client.py" "$scenario" "$pid" "$file" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  exit "$status"
fi
# File | Exit was chosen: the program ends by itself, or fails after 20 s.
sleep 20 >/dev/null 2>&1 &
timer=$!
code=0
# (bash may have reaped the program already, while the client ran, and says so on stderr.)
wait -n "$pid" "$timer" 2>/dev/null || code=$?
kill "$timer" 2>/dev/null || true
if kill -0 "$pid" 2>/dev/null; then
  echo "FAIL: the program did not end within 20 s of File | Exit" >&2
  kill "$pid"
  code=1
fi
trap - EXIT
[ "$code" -eq 0 ] || cat "$log" >&2
exit "$code"
