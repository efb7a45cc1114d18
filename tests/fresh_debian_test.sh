#!/usr/bin/env bash
# The README's two commands on a fresh minimal Debian 12, as a newcomer meets them: a root made
# by debootstrap (minbase, from the apt mirror this machine is configured with), the tree
# cloned into it, and in it
#   as root:          ./build.sh run, then ./build.sh test (every test, once);
#   as a plain user:  ./build.sh run, installing through sudo (set up for the user by root,
#                     as on a desktop install), in a root of its own.
# `./build.sh run` runs headless (QT_QPA_PLATFORM=offscreen) until the program it builds and
# starts is up, which is then ended. The pristine root is made once and kept as a tarball in
# the cache folder, so the runs of one CI (and later CIs on the same machine, for a week) start
# from it; each run unpacks a copy of its own, removed after.
# Every mount (/proc, /sys, /dev) and every process lives in a mount and PID namespace of its
# own, so the kernel takes them all away when a run ends, however it ends. Nothing of this
# machine's builds or ccache reaches the root: the build starts from a clean clone with a
# cleared environment.
#
# Usage (as root): tests/fresh_debian_test.sh [CACHE_DIR]   (default: build-fresh-debian)
# RECALLIX_FRESH_RUNS picks the runs ("root user", the default).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
cache=$(realpath -m "${1:-build-fresh-debian}")
runs=${RECALLIX_FRESH_RUNS:-root user}
suite=bookworm

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "debootstrap and chroot need root"
for tool in debootstrap unshare chroot git tar; do
  command -v "$tool" >/dev/null || PATH=$PATH:/usr/sbin:/sbin
  command -v "$tool" >/dev/null || fail "$tool is missing (./build.sh fresh-debian installs it)"
done

# The Debian mirror this machine's apt uses: the first deb source of the suite, from the
# one-line lists or the deb822 .sources files.
mirror() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    awk -v suite="$suite" '$1 == "deb" {
        i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == suite) { print $i; exit } }' "$file"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v suite="$suite" 'BEGIN { RS = ""; FS = "\n" } {
        types = uris = suites = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^Types:/) types = $i
          if ($i ~ /^URIs:/) uris = $i
          if ($i ~ /^Suites:/) suites = $i
        }
        if (types ~ /[ \t]deb([ \t]|$)/ && (" " suites " ") ~ ("[ \t]" suite "[ \t]")) {
          sub(/^URIs:[ \t]*/, "", uris); split(uris, u, /[ \t]+/); print u[1]; exit } }' "$file"
  done
}
source_mirror=$(mirror | head -n 1)
[ -n "$source_mirror" ] || fail "no deb source of $suite in /etc/apt/sources.list*"

mkdir -p "$cache"
key=$(printf '%s %s minbase' "$source_mirror" "$suite" | sha256sum | cut -c1-12)
pristine=$cache/$suite-minbase-$key.tar
elapsed() { echo "$(($(date +%s) - $1)) s"; }

# The pristine root, made once a week.
if [ -z "$(find "$pristine" -mtime -7 2>/dev/null)" ]; then
  started=$(date +%s)
  made=$(mktemp -d "$cache/debootstrap.XXXXXX")
  debootstrap --variant=minbase "$suite" "$made" "$source_mirror" >"$cache/debootstrap.log" 2>&1 || {
    tail -n 30 "$cache/debootstrap.log"
    rm -rf --one-file-system "$made"
    fail "debootstrap failed"
  }
  tar -C "$made" -cf "$pristine.part" . && mv "$pristine.part" "$pristine"
  rm -rf --one-file-system "$made"
  echo "debootstrap --variant=minbase $suite: $(elapsed "$started")"
fi

roots=()
cleanup() {
  local root
  for root in "${roots[@]}"; do
    # The namespaces took their mounts with them; never remove through a mount left over.
    if grep -qF " $root/" /proc/self/mountinfo; then
      echo "left in place, still mounted: $root" >&2
    else
      rm -rf --one-file-system "$root"
    fi
  done
}
trap cleanup EXIT

# in_root ROOT SCRIPT: runs SCRIPT with bash as root inside ROOT, in new mount and PID
# namespaces with /proc, /sys and /dev mounted there; every process of it ends with it.
in_root() {
  local root=$1 script=$2
  unshare --mount --pid --fork --kill-child --propagation private -- bash -c '
    set -e
    root=$1
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
    extra=()
    [ -f "$root/etc/machine-extra-ca.pem" ] && extra=(NODE_EXTRA_CA_CERTS=/etc/machine-extra-ca.pem)
    exec chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 "${extra[@]}" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$2"
  ' bash "$root" "$script"
}

# Started in the background, ./build.sh run is up once its own process (build.sh ends in an
# exec) is the program it built; it must still be there a moment later, then it is ended.
# Defined for the root's bash: the same text runs as root and as the user.
run_and_leave='
  export QT_QPA_PLATFORM=offscreen
  ./build.sh run >run.log 2>&1 &
  run=$!
  program=$PWD/build/app/recallix
  until [ "$(readlink /proc/$run/exe)" = "$program" ]; do
    if ! kill -0 $run 2>/dev/null; then
      tail -n 40 run.log; echo "FAIL: ./build.sh run ended before the program was up"; exit 1
    fi
    sleep 1
  done
  sleep 3
  kill -0 $run 2>/dev/null || { tail -n 20 run.log; echo "FAIL: the program did not stay up"; exit 1; }
  kill $run; wait $run || true
  echo "./build.sh run: the program was up"
'

# fresh_root NAME: sets root to a copy of the pristine root with the tree cloned at
# /root/recallix and the machine's name servers.
fresh_root() {
  root=$cache/root-$1
  rm -rf --one-file-system "$root"
  mkdir "$root"
  roots+=("$root")
  tar -C "$root" -xf "$pristine"
  # The top of the root as on any machine (the folder it was made in was private).
  chmod 755 "$root"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The certificates this machine's network needs beyond Debian's own (a proxy's, say), as
  # its administrator put them here; node, which fetches the scheduler's reference from npm,
  # reads them from NODE_EXTRA_CA_CERTS.
  if compgen -G "/usr/local/share/ca-certificates/*.crt" >/dev/null; then
    cat /usr/local/share/ca-certificates/*.crt >"$root/etc/machine-extra-ca.pem"
  fi
  git clone --quiet --no-hardlinks "$source_dir" "$root/root/recallix"
}

for run in $runs; do
  started=$(date +%s)
  case "$run" in
    root)
      fresh_root root
      in_root "$root" "cd /root/recallix && $run_and_leave" >"$cache/root.log" 2>&1 || {
        tail -n 60 "$cache/root.log"
        fail "as root: ./build.sh run"
      }
      echo "as root: ./build.sh run: $(elapsed "$started")"
      started=$(date +%s)
      in_root "$root" "cd /root/recallix && ./build.sh test" >>"$cache/root.log" 2>&1 || {
        grep -A 30 "tests failed\|Error\|FAIL" "$cache/root.log" | tail -n 80
        fail "as root: ./build.sh test"
      }
      echo "as root: ./build.sh test: $(elapsed "$started"); $(grep 'tests passed' "$cache/root.log")"
      ;;
    user)
      fresh_root user
      # The user and sudo without a password, as a desktop install sets up its first user.
      in_root "$root" '
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo >/dev/null
        useradd --create-home --shell /bin/bash student
        echo "student ALL=(ALL) NOPASSWD: ALL" >/etc/sudoers.d/student
        chmod 440 /etc/sudoers.d/student
        mv /root/recallix /home/student/recallix
        chown -R student:student /home/student/recallix' >"$cache/user.log" 2>&1 || {
        tail -n 30 "$cache/user.log"
        fail "the user and sudo could not be set up"
      }
      in_root "$root" "cd /home/student/recallix && exec setpriv --reuid=student --regid=student \
        --init-groups env HOME=/home/student USER=student LOGNAME=student bash -c '$run_and_leave'" \
        >>"$cache/user.log" 2>&1 || {
        tail -n 60 "$cache/user.log"
        fail "as a plain user: ./build.sh run"
      }
      echo "as a plain user: ./build.sh run: $(elapsed "$started")"
      ;;
    *) fail "unknown run $run" ;;
  esac
  cleanup
  roots=()
done
echo "PASS: the README's commands on a fresh Debian $suite ($runs)"
