#!/usr/bin/env bash
# Runs inside a private D-Bus session (`dbus-run-session -- atspi_run.sh ...`): starts
# atspi_client.py, which registers its listeners on the accessibility bus (the session starts
# it on first use, with its registry), then the program with accessibility on, in the folder of
# the question file, lets the client drive it, and waits, at most 20 s, for the program to
# end. Exits with the client's status, or with the program's exit code when the client
# succeeded.
#
# Usage: atspi_run.sh PROGRAM SCENARIO QUESTION_FILE LOG [STATUS]
# STATUS is the exit status the program must end with (0 unless given).
set -euo pipefail

program=$1
scenario=$2
file=$3
log=$4
want=${5:-0}

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
handshake=$(mktemp -d "${TMPDIR:-/tmp}/recallix-atspi-run.XXXXXX")
pid=
client=
cleanup() {
  [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
  [ -z "$client" ] || kill "$client" 2>/dev/null || true
  rm -rf "$handshake"
}
trap cleanup EXIT

# The client registers its listeners before the program starts. Qt's bridge reads the
# registered listeners once, at its start, and only then subscribes to the registry's news of
# new ones: a listener registered in between is never heard of, and the program never
# announces a window to it. The client says it is ready by a file, and learns the program's
# pid from another.
timeout 60 /usr/bin/python3 "$(dirname "$0")/atspi_client.py" "$scenario" "$handshake" "$file" &
client=$!
deadline=$((SECONDS + 20))
until [ -e "$handshake/ready" ]; do
  if ! kill -0 "$client" 2>/dev/null || ((SECONDS >= deadline)); then
    kill "$client" 2>/dev/null || true
    status=0
    wait "$client" || status=$?
    client=
    echo "FAIL: the client did not register its listeners within 20 s (status $status)" >&2
    exit 1
  fi
  sleep 0.05
done

# With job control a background program does not start with SIGINT ignored, as one started
# from a terminal does not.
set -m
(cd "$(dirname "$file")" && exec "$program") >"$log" 2>&1 &
set +m
pid=$!
echo "$pid" >"$handshake/pid.new" && mv "$handshake/pid.new" "$handshake/pid"

status=0
wait "$client" || status=$?
client=
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  exit "$status"
fi
# File | Exit was chosen (or the signal sent): the program ends by itself, or is ended after
# 20 s and fails. (bash keeps the status of a program it has reaped while the client ran.)
(sleep 20 && kill "$pid" 2>/dev/null && echo "FAIL: the program did not end within 20 s" >&2) \
  >/dev/null 2>&1 &
timer=$!
code=0
wait "$pid" 2>/dev/null || code=$?
kill "$timer" 2>/dev/null || true
pid=
if [ "$code" -ne "$want" ]; then
  echo "FAIL: the program ended with status $code, not $want" >&2
  cat "$log" >&2
  exit 1
fi
exit 0
