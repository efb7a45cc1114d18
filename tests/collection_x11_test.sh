#!/usr/bin/env bash
# A collection of decks through the real program on Xvfb, read and driven through a private
# D-Bus session and the accessibility bus by tests/atspi_collection.py: the list and its
# counts, one review across five decks checked against a reference order with the files
# checked after every grade, a deck held by another copy and a broken one in the middle, the
# files changed from outside while the window is open, a SIGKILL in the middle of a review,
# 200 decks, and the collection's new limit across the 04:00 day start (in a time zone where
# 04:00 is seconds away).
#
# Usage: collection_x11_test.sh PROGRAM LOCK_HOLDER CHECKER [SCENARIO...]
set -euo pipefail

program=$(realpath "$1")
holder=$(realpath "$2")
export RECALLIX_CHECK
RECALLIX_CHECK=$(realpath "$3")
shift 3
scenarios=("$@")
[ ${#scenarios[@]} -gt 0 ] || scenarios=(review watch kill many daystart)
here=$(dirname "$0")
source "$here/scratch_display.sh"
require_atspi || exit 1
scratch_begin recallix-collection
scratch_display || fail "Xvfb did not start"
dbus-run-session -- timeout 170 /usr/bin/python3 "$here/atspi_collection.py" "$program" "$holder" \
  "$scratch" "${scenarios[@]}" || fail "the collection through the accessibility bus failed"
