#!/usr/bin/env bash
# build.sh on a machine where packages are missing and the user is neither root nor able to
# use sudo: one line that names the missing packages and the command that installs them, and
# nothing built. And a configure that fails: cmake's own message shown, status 1. A copy of build.sh runs with one package added that no machine has, as the
# user nobody (when the test runs as root), with a PATH that holds no sudo.
set -euo pipefail
source_dir=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
absent=recallix-absent-package
sed "s/^packages=(/packages=($absent /" "$source_dir/build.sh" >"$work/build.sh"
chmod 755 "$work/build.sh"
grep -q "^packages=($absent " "$work/build.sh" || { echo "FAIL: the package list was not found"; exit 1; }

# The commands build.sh needs before it installs anything, and no sudo among them.
mkdir "$work/bin"
for tool in bash env dirname dpkg-query grep id; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
as=()
[ "$(id -u)" -eq 0 ] && as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

status=0
(cd "$work" && "${as[@]}" env -i PATH="$work/bin" HOME="$work" bash ./build.sh run) \
  >"$work/out" 2>"$work/err" || status=$?

fail() {
  echo "FAIL: $1"
  echo "--- stdout"; cat "$work/out"
  echo "--- stderr"; cat "$work/err"
  exit 1
}
[ "$status" -ne 0 ] || fail "build.sh went on without the packages"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "not one line on stderr"
[ ! -s "$work/out" ] || fail "something on stdout"
grep -q "$absent" "$work/err" || fail "the missing package is not named"
grep -q "apt-get install .*$absent" "$work/err" || fail "no command that installs it"
if grep -qi "sudo" "$work/err"; then fail "sudo mentioned"; fi
[ ! -e "$work/build" ] || fail "a build was started"
echo "PASS: $(cat "$work/err")"

# Every package present, but the tree's configure fails: what cmake says reaches the user,
# the name of the missing module too (which cmake prints among its status lines, on stdout).
mkdir "$work/tree"
cp "$source_dir/build.sh" "$work/tree/"
cat >"$work/tree/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(probe CXX)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ABSENT REQUIRED recallix-absent-module)
EOF
status=0
(cd "$work/tree" && bash ./build.sh run) >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "a failed configure did not end build.sh with status 1 ($status)"
grep -Eq "recallix-absent-module'.* not found|No package 'recallix-absent-module' found" "$work/err" ||
  fail "cmake's message is not shown"
grep -q "configuring build failed" "$work/err" || fail "no word that configuring failed"
echo "PASS: a failed configure shows cmake's message"
