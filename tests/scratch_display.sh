# Sourced by the scripts that start the real program (the package, X11 and accessibility tests,
# bench/startup.sh):
#   require_tools HINT TOOL...  fails, naming each missing tool and HINT, unless all are there
#   require_atspi               the same for Xvfb, the session bus and pyatspi
#   scratch_begin NAME          makes $scratch, removed at exit together with every process
#                               whose pid is added to the array `started`; the programs get a
#                               home, caches and settings of their own, no session bus, and
#                               Qt's X11 platform
#   scratch_display             starts Xvfb on a free display and exports DISPLAY; returns 1
#                               (with Xvfb's log on stderr) when it does not come up
#   fail MESSAGE                says why the test failed and ends it
#   wait_until SECONDS CMD...   runs CMD until it succeeds; 1 once the seconds have passed
#   ended PID                   whether the process has ended (a zombie has: its parent may
#                               not reap it)
#   find_window SECONDS ARG...  prints the visible windows `xdotool search` finds with ARG
#                               once there is one; 1 once the seconds have passed. A search
#                               dies of an X error when a window goes while it walks the tree
#                               (a program starting up makes and drops windows): it searches
#                               again

require_tools() {
  local hint=$1 tool missing=0
  shift
  for tool in "$@"; do
    command -v "$tool" >/dev/null || {
      echo "$tool is missing ($hint)" >&2
      missing=1
    }
  done
  return "$missing"
}

# What the tests through the accessibility bus need: Xvfb, a session bus and pyatspi.
require_atspi() {
  require_tools "./build.sh test installs it" Xvfb dbus-run-session /usr/libexec/at-spi-bus-launcher \
    || return 1
  /usr/bin/python3 -c 'import pyatspi' || {
    echo "pyatspi is missing (./build.sh test installs python3-pyatspi)" >&2
    return 1
  }
}

scratch_cleanup() {
  local i
  # The display goes last, after its clients.
  # A process a test stopped (kill -STOP) takes the signal once it goes on.
  for ((i = ${#started[@]} - 1; i >= 0; i--)); do
    kill "${started[i]}" 2>/dev/null && kill -CONT "${started[i]}" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}

scratch_begin() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  started=()
  trap scratch_cleanup EXIT
  export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime
  export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
  mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset SESSION_MANAGER
  # No session bus, said outright: an address where nothing listens. Left unset, libdbus
  # would launch a bus through the X display with dbus-launch: a daemon that outlives the test
  # where dbus-x11 is installed, and where it is not, a leak inside libdbus of the failed
  # launch's error text. A test that needs a bus starts one (dbus-run-session sets its own).
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/no-session-bus
  export QT_QPA_PLATFORM=xcb
}

scratch_display() {
  local _ turn
  # Servers that start at the same moment can both take a display number (no lock files are
  # made here), and one then loses its socket to the other: each start waits its turn until
  # its server has said which display it holds.
  exec {turn}>"${TMPDIR:-/tmp}/recallix-xvfb-start.lock"
  flock -w 60 "$turn" || true
  # A display started before in the same scratch must not be taken for this one.
  rm -f "$scratch/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$scratch/display" \
    2>"$scratch/xvfb.log" {turn}>&- &
  started+=($!)
  for _ in $(seq 600); do
    [ -s "$scratch/display" ] && break
    sleep 0.05
  done
  flock -u "$turn"
  exec {turn}>&-
  [ -s "$scratch/display" ] || {
    cat "$scratch/xvfb.log" >&2
    return 1
  }
  DISPLAY=:$(head -n1 "$scratch/display")
  export DISPLAY
}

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

find_window() {
  local deadline=$((SECONDS + $1)) found
  shift
  until found=$(xdotool search --all --onlyvisible "$@" 2>/dev/null) && [ -n "$found" ]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
  echo "$found"
}
