#!/usr/bin/env bash
# The program as a user gets it, checked in a scratch directory:
#   1. `cmake --install` lays out the standard tree, with a valid desktop entry and metainfo;
#   2. the tree works after it has been moved elsewhere: started under Xvfb, the program shows
#      its main window, Help | Index starts the viewer beside it, and the viewer reads the
#      help file of the moved tree;
#   3. the Debian package: its name, its computed dependencies (met on this machine) and its
#      contents; installed with dpkg into a scratch root it works the same way, its MIME type
#      makes a .rcq file a question file there, opening such a file the desktop's way (gio open,
#      xdg-open) starts the program on it, it runs natively under a headless Wayland
#      compositor, and removing it leaves nothing behind.
# Nothing outside the scratch directory is written: dpkg gets its own database and no log.
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR VERSION OPEN_WATCH
set -euo pipefail

build=$1
source=$2
version=$3
open_watch=$4

source "$(dirname "$0")/scratch_display.sh"
require_tools "./build.sh test installs it" Xvfb xdotool cpack dpkg dpkg-deb dpkg-checkbuilddeps \
  desktop-file-validate appstreamcli update-mime-database xdg-mime mimetype gio weston weston-debug \
  weston-info dbus-run-session || exit 1
scratch_begin recallix-package

export PATH=$PATH:/usr/sbin:/sbin

# Every file of an installed tree, relative to its prefix.
installed_files() {
  LC_ALL=C sort <<'EOF'
bin/recallix
bin/recallix-check
bin/recallix-export
bin/recallix-help
bin/recallix-import
bin/recallix-stats
share/applications/org.recallix.Recallix.desktop
share/icons/hicolor/16x16/apps/org.recallix.Recallix.png
share/icons/hicolor/32x32/apps/org.recallix.Recallix.png
share/icons/hicolor/64x64/apps/org.recallix.Recallix.png
share/icons/hicolor/128x128/apps/org.recallix.Recallix.png
share/icons/hicolor/256x256/apps/org.recallix.Recallix.png
share/man/man1/recallix.1.gz
share/man/man1/recallix-check.1.gz
share/man/man1/recallix-export.1.gz
share/man/man1/recallix-help.1.gz
share/man/man1/recallix-import.1.gz
share/man/man1/recallix-stats.1.gz
share/icons/hicolor/16x16/mimetypes/application-x-recallix-questions.png
share/icons/hicolor/32x32/mimetypes/application-x-recallix-questions.png
share/icons/hicolor/64x64/mimetypes/application-x-recallix-questions.png
share/icons/hicolor/128x128/mimetypes/application-x-recallix-questions.png
share/icons/hicolor/256x256/mimetypes/application-x-recallix-questions.png
share/mime/packages/recallix.xml
share/metainfo/org.recallix.Recallix.metainfo.xml
share/locale/de/LC_MESSAGES/recallix.mo
share/locale/es/LC_MESSAGES/recallix.mo
share/locale/fr/LC_MESSAGES/recallix.mo
share/recallix/RECALX20.HLP
share/recallix/de/RECALX20.HLP
share/recallix/es/RECALX20.HLP
share/recallix/fr/RECALX20.HLP
share/recallix/examples/capitals.rcq
share/recallix/examples/french-vocabulary.rcq
share/recallix/examples/science.rcq
EOF
}

# WIDTHxHEIGHT from a PNG file's header, or nothing when the file is no PNG.
png_size() {
  local header
  header=$(od -An -tx1 -N24 "$1" | tr -d ' \n')
  [ "${header:0:16}" = 89504e470d0a1a0a ] || return 0
  printf '%dx%d' "0x${header:32:8}" "0x${header:40:8}"
}

# check_tree PREFIX LABEL EXEC: EXEC is the command line the desktop entry must start.
check_tree() {
  local prefix=$1 label=$2 exec=$3 file size page
  diff <(installed_files) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' |
    LC_ALL=C sort) || fail "$label: the installed files differ from the list above (< expected)"
  [ -x "$prefix/bin/recallix" ] && [ -x "$prefix/bin/recallix-help" ] ||
    fail "$label: the programs are not executable"
  # The checker runs from the tree and passes the installed examples; its page is as written.
  "$prefix/bin/recallix-check" "$prefix"/share/recallix/examples/*.rcq 2>"$scratch/check.log" &&
    [ "$(cat "$scratch/check.log")" = "0 errors and 0 warnings in 3 files" ] ||
    fail "$label: recallix-check finds fault with the examples: $(cat "$scratch/check.log")"
  # In German from the same tree, wherever the tree stands.
  LANGUAGE= LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8 "$prefix/bin/recallix-check" \
    "$prefix"/share/recallix/examples/*.rcq 2>"$scratch/check.log" &&
    [ "$(cat "$scratch/check.log")" = "0 Fehler und 0 Warnungen in 3 Dateien" ] ||
    fail "$label: recallix-check does not find its German catalogue: $(cat "$scratch/check.log")"
  "$prefix/bin/recallix-import" --version >/dev/null || fail "$label: recallix-import does not run"
  # The examples out to Anki, from the installed tree, and in German.
  LANGUAGE= LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8 "$prefix/bin/recallix-export" \
    -o "$scratch/examples.apkg" --force "$prefix"/share/recallix/examples 2>"$scratch/export.log" &&
    grep -q '131 Fragen nach .* geschrieben (3 Stapel)' "$scratch/export.log" ||
    fail "$label: recallix-export does not export the examples in German: $(cat "$scratch/export.log")"
  # The statistics of the installed examples, in German: no review yet, every question new.
  LANGUAGE= LC_ALL= LC_MESSAGES= LANG=de_DE.UTF-8 "$prefix/bin/recallix-stats" \
    "$prefix"/share/recallix/examples >"$scratch/stats.log" 2>&1 &&
    grep -q '^Wiederholungen: 0,' "$scratch/stats.log" ||
    fail "$label: recallix-stats does not show the examples' statistics in German: $(cat "$scratch/stats.log")"
  for page in recallix recallix-help recallix-import recallix-export recallix-check recallix-stats; do
    zcmp "$source/man/$page.1" "$prefix/share/man/man1/$page.1.gz" ||
      fail "$label: wrong manual page $page.1"
  done
  cmp "$source/resources/RECALX20.HLP" "$prefix/share/recallix/RECALX20.HLP" ||
    fail "$label: wrong help file"
  for language in de es fr; do
    cmp "$source/resources/$language/RECALX20.HLP" \
      "$prefix/share/recallix/$language/RECALX20.HLP" || fail "$label: wrong $language help file"
  done
  for file in "$source"/examples/*.rcq; do
    cmp "$file" "$prefix/share/recallix/examples/${file##*/}" || fail "$label: wrong example"
  done
  sed "s|^Exec=recallix %f\$|Exec=$exec|" "$source/resources/desktop/org.recallix.Recallix.desktop" |
    cmp - "$prefix/share/applications/org.recallix.Recallix.desktop" ||
    fail "$label: wrong desktop entry (cmp: expected, installed)"
  cmp "$source/resources/desktop/org.recallix.Recallix.metainfo.xml" \
    "$prefix/share/metainfo/org.recallix.Recallix.metainfo.xml" || fail "$label: wrong metainfo"
  cmp "$source/resources/desktop/recallix.xml" "$prefix/share/mime/packages/recallix.xml" ||
    fail "$label: wrong MIME type"
  for file in "$prefix"/share/icons/hicolor/*/apps/org.recallix.Recallix.png \
    "$prefix"/share/icons/hicolor/*/mimetypes/application-x-recallix-questions.png; do
    size=$(basename "$(dirname "$(dirname "$file")")")
    [ "$(png_size "$file")" = "$size" ] || fail "$label: $file is no $size PNG image"
  done
  # The desktop entry opens question files, starts the installed program on the one file
  # handed to it and shows the installed icon.
  grep -qx 'MimeType=application/x-recallix-questions;' \
    "$prefix/share/applications/org.recallix.Recallix.desktop" ||
    fail "$label: the desktop entry does not claim the question files"
  grep -qx 'Icon=org.recallix.Recallix' "$prefix/share/applications/org.recallix.Recallix.desktop" ||
    fail "$label: the desktop entry names another icon"
  desktop-file-validate "$prefix/share/applications/org.recallix.Recallix.desktop" ||
    fail "$label: desktop entry invalid"
  appstreamcli validate --no-net "$prefix/share/metainfo/org.recallix.Recallix.metainfo.xml" \
    >"$scratch/appstream.log" 2>&1 || {
    cat "$scratch/appstream.log"
    fail "$label: metainfo invalid"
  }
}

# Prints the main window of the program with process id $1 once it shows (30 s at most).
main_window() {
  find_window 30 --pid "$1" --name '^Recallix \[tm\] 2\.0$'
}

# Leaves the program with process id $2 by File | Exit in its main window $1; true once it ended.
exit_by_menu() {
  xdotool windowfocus --sync "$1" key alt+f x
  wait_until 20 ended "$2"
}

# Starts the installed program, waits for its main window, opens Help | Index, checks that the
# viewer beside the program read the help file of the same tree, and leaves by File | Exit.
run_installed() {
  local prefix=$1 label=$2
  local work=$scratch/work-$label
  mkdir -p "$work"
  local help_file=$prefix/share/recallix/RECALX20.HLP
  "$open_watch" "$help_file" 30 >"$work/watch.out" &
  local watch=$!
  started+=("$watch")
  wait_until 10 grep -q watching "$work/watch.out" || fail "$label: cannot watch $help_file"

  # An empty working directory: the help file can only be found through the program's place.
  (cd "$work" && exec "$prefix/bin/recallix") >"$work/recallix.log" 2>&1 &
  local program=$!
  started+=("$program")
  local main
  main=$(main_window "$program") || {
    cat "$work/recallix.log"
    fail "$label: the main window \"Recallix [tm] 2.0\" did not show"
  }
  [ "$(xdotool getwindowgeometry --shell "$main" | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\n' ' ')" \
    = "X=40 Y=40 WIDTH=540 HEIGHT=240 " ] || fail "$label: the main window is not at 40, 40, 540 x 240"

  xdotool windowfocus --sync "$main" key alt+h i
  local help
  help=$(find_window 30 --name '^Recallix Help$') ||
    fail "$label: Help | Index showed no help window"
  local viewer
  viewer=$(xdotool getwindowpid "$help")
  [ "$(readlink "/proc/$viewer/exe")" = "$(realpath "$prefix/bin/recallix-help")" ] ||
    fail "$label: the help window is not the viewer of $prefix/bin"
  local watched=0
  wait "$watch" || watched=$?
  [ "$watched" -eq 0 ] || fail "$label: the viewer did not read $help_file"

  xdotool windowfocus --sync "$help" key Escape
  wait_until 20 ended "$viewer" || fail "$label: Escape did not close the help viewer"

  # The viewer started on its own, with no file name, shows the program's manual.
  "$open_watch" "$help_file" 30 >"$work/watch-alone.out" &
  watch=$!
  started+=("$watch")
  wait_until 10 grep -q watching "$work/watch-alone.out" || fail "$label: cannot watch $help_file"
  (cd "$work" && exec "$prefix/bin/recallix-help") >"$work/help-alone.log" 2>&1 &
  viewer=$!
  started+=("$viewer")
  help=$(find_window 30 --pid "$viewer" --name '^Recallix Help$') ||
    fail "$label: recallix-help on its own showed no help window"
  watched=0
  wait "$watch" || watched=$?
  [ "$watched" -eq 0 ] || fail "$label: recallix-help on its own did not read $help_file"
  xdotool windowfocus --sync "$help" key Escape
  wait_until 20 ended "$viewer" || fail "$label: Escape did not close recallix-help"

  exit_by_menu "$main" "$program" || fail "$label: File | Exit did not end the program"
  local status=0
  wait "$program" || status=$?
  [ "$status" -eq 0 ] || {
    cat "$work/recallix.log"
    fail "$label: the program ended with exit code $status"
  }
}

# Two copies at once: neither looks for the other, each shows its own main window and ends
# by its own File | Exit.
run_two_copies() {
  local prefix=$1 copies=() windows=() i
  for i in 1 2; do
    (cd "$scratch" && exec "$prefix/bin/recallix") >"$scratch/copy-$i.log" 2>&1 &
    copies+=($!)
    started+=($!)
  done
  for i in 0 1; do
    windows+=("$(main_window "${copies[i]}")") || fail "copy $((i + 1)) showed no main window"
  done
  [ "${windows[0]}" != "${windows[1]}" ] || fail "the two copies share one main window"
  for i in 0 1; do
    exit_by_menu "${windows[i]}" "${copies[i]}" || fail "copy $((i + 1)) did not end by File | Exit"
  done
}

# The MIME type in an installed tree, as a file manager learns it: the database built from the
# tree's share/mime, then a .rcq file (in either case) asked for its type the generic way and
# GNOME's way. The database is shared-mime-info's, not the package's: it goes again after.
check_mime() {
  local share=$1 label=$2 name way type
  update-mime-database "$share/mime" >"$scratch/mime.log" 2>&1 || {
    cat "$scratch/mime.log"
    fail "$label: update-mime-database failed"
  }
  mkdir -p "$scratch/files"
  for name in deck.rcq OLD.RCQ; do
    printf '[RECALLIX]\nMaximumQuestion=1\n1=Question\n2=Answer\n' >"$scratch/files/$name"
    for way in -uXDG_CURRENT_DESKTOP XDG_CURRENT_DESKTOP=GNOME; do
      type=$(env "$way" XDG_DATA_DIRS="$share" xdg-mime query filetype "$scratch/files/$name")
      [ "$type" = application/x-recallix-questions ] ||
        fail "$label: xdg-mime (env $way) gives $name the type \"$type\""
    done
  done
  grep -qx 'application/x-recallix-questions text/plain' "$share/mime/subclasses" ||
    fail "$label: question files are no kind of text file"
  grep -qx 'application/x-recallix-questions:application-x-recallix-questions' \
    "$share/mime/icons" || fail "$label: question files have no icon of their own"
  find "$share/mime" -mindepth 1 -maxdepth 1 ! -name packages -exec rm -r {} +
}

# A .rcq file opened the desktop's way, by GIO (`gio open`, what GNOME's file manager does) and
# by `xdg-open`, in the tree's own databases: each starts the tree's program on that file,
# which drills it at once. The caches go again after. With a third argument "on-path" the
# tree's bin is put on the PATH (as /usr/bin is); else the PATH stays as it is, as a desktop's
# right after an install to ~/.local. The ways tried are those of open_ways.
open_ways=("gio open" xdg-open)
check_open_with() {
  local share=$1 label=$2 on_path=${3:-} way file window pid path=$PATH
  [ "$on_path" = on-path ] && path=$share/../bin:$PATH
  update-mime-database "$share/mime" >"$scratch/mime.log" 2>&1 &&
    update-desktop-database "$share/applications" >>"$scratch/mime.log" 2>&1 || {
    cat "$scratch/mime.log"
    fail "$label: the MIME or desktop database could not be made"
  }
  mkdir -p "$scratch/opened"
  for way in "${open_ways[@]}"; do
    file="$scratch/opened/${way%% *} deck.rcq"
    {
      printf '[RECALLIX]\nMaximumQuestion=3\n1=Question one\n2=Answer one\n'
      printf '3=Question two\n4=Answer two\nNoPriority=  1\nUseList=  0\nUseRange=  0\n'
      printf 'LowRange=  1\nHighRange=  3\nFrequency= 50\nLastQuestionAdded=  1\nPriorityList=0000\n'
    } >"$file"
    # In the background: xdg-open may wait for the program it starts.
    (cd "$scratch/opened" && exec env -u XDG_CURRENT_DESKTOP XDG_DATA_DIRS="$share" \
      PATH="$path" $way "$file") >"$scratch/open-with.log" 2>&1 &
    started+=($!)
    window=$(find_window 30 --name "^Recallix \[tm\] 2\.0 - \[$file\]\$") || {
      cat "$scratch/open-with.log"
      fail "$label: $way showed no question of $file"
    }
    pid=$(xdotool getwindowpid "$window")
    started+=("$pid")
    [ "$(readlink "/proc/$pid/exe")" = "$(realpath "$share/../bin/recallix")" ] ||
      fail "$label: $way started $(readlink "/proc/$pid/exe"), not the tree's recallix"
    kill "$pid"
    wait_until 20 ended "$pid" || fail "$label: the program $way started did not end"
  done
  find "$share/mime" -mindepth 1 -maxdepth 1 ! -name packages -exec rm -r {} +
  rm "$share/applications/mimeinfo.cache"
}

# The installed program under a headless Wayland compositor, on Qt's Wayland platform with no
# X display: opened, one question answered and the file left, through the accessibility bus
# (the compositor has no keyboard to type with). The compositor's protocol log shows the
# windows it was asked for: their titles, the desktop entry they belong to, and the dialogs'
# parents (placing them is the compositor's business). Afterwards the file holds the default settings the first opening wrote.
run_wayland() {
  local prefix=$1 work=$scratch/work-wayland socket=recallix-wayland
  mkdir -p "$work"
  weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --debug --no-config \
    --log="$work/weston.log" &
  started+=($!)
  wait_until 20 test -S "$XDG_RUNTIME_DIR/$socket" || {
    cat "$work/weston.log"
    fail "wayland: weston did not start"
  }
  export WAYLAND_DISPLAY=$socket
  weston-debug -o "$work/proto.log" proto &
  started+=($!)
  # The log is live once it shows the requests of another client.
  client_logged() {
    weston-info >/dev/null 2>&1
    grep -q 'get_registry' "$work/proto.log"
  }
  wait_until 20 client_logged || fail "wayland: weston-debug logs nothing"

  local file=$work/cards.rcq
  printf '[RECALLIX]\nMaximumQuestion=3\n1=Erste Frage?\n2=Erste Antwort\n3=Zweite Frage?\n4=Zweite Antwort\n' \
    >"$file"
  cp "$file" "$work/original.rcq"
  # Qt 6.4's Wayland input method needs a seat, which the headless compositor does not have:
  # the compose input method stands in.
  (unset DISPLAY && QT_QPA_PLATFORM=wayland QT_IM_MODULE=compose dbus-run-session -- \
    "$(dirname "$0")/atspi_run.sh" "$prefix/bin/recallix" pass "$file" "$work/recallix.log") ||
    fail "wayland: the installed program did not get through one question"
  unset WAYLAND_DISPLAY

  local proto=$work/proto.log toplevel title
  toplevel_of() { # the xdg_toplevel that was given the title $1
    grep -F "set_title(\"$1\")" "$proto" | head -n1 | grep -o 'xdg_toplevel@[0-9]*'
  }
  local main
  main=$(toplevel_of "Recallix [tm] 2.0") || fail "wayland: no window \"Recallix [tm] 2.0\""
  grep -qF "$main.set_app_id(\"org.recallix.Recallix\")" "$proto" ||
    fail "wayland: the main window does not name the desktop entry org.recallix.Recallix"
  # (The message box belongs to the active window, and a compositor without a keyboard
  # activates none: it has no owner here.)
  for title in "Open File" "Recallix [tm] 2.0 - [$file]"; do
    toplevel=$(toplevel_of "$title") || fail "wayland: no window \"$title\""
    grep -qE "$toplevel\.set_parent\(xdg_toplevel@[0-9]+\)" "$proto" ||
      fail "wayland: \"$title\" does not sit over its owner"
  done
  {
    cat "$work/original.rcq"
    printf 'NoPriority=  1\nUseList=  0\nUseRange=  0\nLowRange=  1\nHighRange=  3\n'
    # The first settings as written when the file was opened: the pass changed nothing, so
    # nothing more was written.
    printf 'Frequency= 50\nLastQuestionAdded=  1\nPriorityList=%s\n' "$(printf '0%.0s' {1..1024})"
  } | cmp - "$file" || fail "wayland: the file does not hold the settings saved (cmp: expected, file)"
}

scratch_display || fail "Xvfb did not start"

# 1 and 2: cmake --install, then the whole tree moved elsewhere.
cmake --install "$build" --prefix "$scratch/first" >"$scratch/install.log" ||
  fail "cmake --install failed"
# A plain install brings the desktop's caches of its tree up to date: its MIME database knows
# the question files, and its applications' cache names Recallix for them. They are made on
# the machine, not shipped: they go before the tree is compared with the list.
printf '[RECALLIX]\nMaximumQuestion=3\n' >"$scratch/typed.rcq"
[ "$(XDG_DATA_DIRS=$scratch/first/share xdg-mime query filetype "$scratch/typed.rcq")" = \
  application/x-recallix-questions ] || fail "install: the tree's MIME database was not updated"
grep -qx 'application/x-recallix-questions=org.recallix.Recallix.desktop;' \
  "$scratch/first/share/applications/mimeinfo.cache" ||
  fail "install: the applications' MIME cache does not name Recallix for question files"
find "$scratch/first/share/mime" -mindepth 1 -maxdepth 1 ! -name packages -exec rm -r {} +
rm "$scratch/first/share/applications/mimeinfo.cache"
check_tree "$scratch/first" install "$scratch/first/bin/recallix %f"
check_open_with "$scratch/first/share" install
# A prefix the desktop entry must quote: a blank, double quotes and a dollar sign. GIO only:
# xdg-open without a desktop environment splits the entry's Exec at its blanks, quotes or not.
odd="$scratch/my \"cards\" \$HOME"
cmake --install "$build" --prefix "$odd" >"$scratch/install.log" ||
  fail "cmake --install to $odd failed"
desktop-file-validate "$odd/share/applications/org.recallix.Recallix.desktop" ||
  fail "quoted prefix: desktop entry invalid"
open_ways=("gio open")
check_open_with "$odd/share" "quoted prefix"
open_ways=("gio open" xdg-open)
rm -r "$odd"
mv "$scratch/first" "$scratch/moved"
run_installed "$scratch/moved" moved
run_two_copies "$scratch/moved"

# 3: the Debian package.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/deb" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  fail "cpack failed"
}
arch=$(dpkg --print-architecture)
deb=$scratch/deb/recallix_${version}-1_${arch}.deb
[ -f "$deb" ] || fail "no package $(basename "$deb"): $(ls "$scratch/deb")"
[ "$(dpkg-deb -f "$deb" Package Version Architecture Section)" = "Package: recallix
Version: ${version}-1
Architecture: ${arch}
Section: education" ] || fail "wrong package fields: $(dpkg-deb -f "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
# Computed from the programs' libraries: without dpkg-shlibdeps there would be none.
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  [[ ", $depends," == *", $library ("* ]] || fail "Depends lacks $library: $depends"
done
# Qt's Wayland platform is a plugin, which no library of the programs names; Qt's own
# catalogues are data files it reads when the user's language is not English.
[ "$(dpkg-deb -f "$deb" Recommends)" = "qt6-wayland, qt6-translations-l10n" ] ||
  fail "the package does not recommend qt6-wayland and qt6-translations-l10n: $(dpkg-deb -f "$deb" Recommends)"
dpkg-checkbuilddeps -d "$depends" /dev/null || fail "this machine does not meet Depends: $depends"
diff <(installed_files | sed 's|^bin/|-rwxr-xr-x root/root ./usr/bin/|;
                                  s|^share/|-rw-r--r-- root/root ./usr/share/|') \
  <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k3) ||
  fail "the package's files differ (< expected)"

root=$scratch/root
admin=$scratch/dpkg
mkdir -p "$root" "$admin/info" "$admin/updates"
: >"$admin/status"
: >"$admin/available"
# The dependencies were checked against this machine above; the scratch database knows none.
dpkg_scratch() {
  dpkg --force-not-root --force-depends --log=/dev/null --instdir="$root" --admindir="$admin" "$@" \
    >>"$scratch/dpkg.log" 2>&1 || {
    cat "$scratch/dpkg.log"
    fail "dpkg $*"
  }
}
dpkg_scratch --install "$deb"
[ "$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' recallix)" = "ii " ] ||
  fail "the package is not installed"
check_tree "$root/usr" package "recallix %f"
run_installed "$root/usr" package
check_mime "$root/usr/share" package
check_open_with "$root/usr/share" package on-path
run_wayland "$root/usr"
dpkg_scratch --remove recallix
left=$(cd "$root" && find . -mindepth 1)
[ -z "$left" ] || fail "removing the package left: $left"
[ "$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' recallix 2>/dev/null)" != "ii " ] ||
  fail "the package is still installed"
echo "installed tree, moved tree and package all work"
