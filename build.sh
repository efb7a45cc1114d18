#!/usr/bin/env bash
# One entry point for people and CI:
#   ./build.sh run              install what is missing, build, start Recallix
#   ./build.sh test             install what is missing, build, run every test headlessly
#   ./build.sh test --sanitize  the same under AddressSanitizer and UndefinedBehaviorSanitizer
#   ./build.sh bench            build and run the benchmarks
#   ./build.sh fuzz [seconds]   build the fuzzers with clang and run each for that long (60)
#   ./build.sh fresh-debian     the README's commands in fresh Debian roots (CI; as root)
set -euo pipefail
cd "$(dirname "$0")"

# What `./build.sh run` needs to configure, build and start the program: no test or benchmark
# library (it configures without tests/ and bench/).
packages=(cmake make g++ qt6-base-dev libgl-dev libxcb1-dev pkg-config libsqlite3-dev
  libzip-dev libzstd-dev libxml2-dev libxxhash-dev nettle-dev fonts-dejavu-core)
# The fit of the review's parameters: Ceres Solver's automatic differentiation and its
# Levenberg-Marquardt.
packages+=(libceres-dev)
# The translations: Qt's lrelease and its CMake package compile the catalogues for the drill,
# gettext's msgfmt for the programs beside it; Qt's own catalogues translate its standard
# buttons and the file dialog.
packages+=(qt6-l10n-tools qt6-tools-dev gettext qt6-translations-l10n)
# The statistics window draws its charts with Qt Charts (whose CMake package needs Qt OpenGL's).
packages+=(qt6-charts-dev libqt6opengl6-dev)
# The package test: an X server without a screen and a hand on it, the tools that compute the
# package's dependencies and install it (CPack's Debian generator runs `file`), and the
# validators of the desktop entry and metainfo; a headless Wayland compositor with Qt's Wayland
# platform; the MIME database and its query. The accessibility test: a private D-Bus session,
# the accessibility bus and a client on it.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev)
test_packages+=(xvfb xdotool x11-utils dpkg-dev file desktop-file-utils appstream
  weston qt6-wayland shared-mime-info xdg-utils libfile-mimeinfo-perl libglib2.0-bin
  dbus at-spi2-core python3-pyatspi)
# The importer's test reads real KVTML decks; its hostile-deck test writes zip bombs with zlib.
test_packages+=(kdeedu-kvtml-data zlib1g-dev)
# The manual pages are checked by groff.
test_packages+=(groff-base)
# The end of a session in the accessibility test: the session protocol's library for the
# stand-in session manager.
test_packages+=(libsm-dev)
# The clipping test's check by ink draws the dialogs with the default fonts of desktops: Noto
# Sans, Liberation Sans and Cantarell (every other test measures with DejaVu alone).
test_packages+=(fonts-noto-core fonts-liberation2 fonts-cantarell)
# The access tests of the profile service: setfacl and getfacl.
test_packages+=(acl)
# The placement test: a real window manager, which frames the windows.
test_packages+=(openbox)
# The review's scheduler is compared with the reference implementation, run by node and
# installed from npm in the test set-up.
test_packages+=(nodejs npm)
# The locales the files are tested under (de, fr, es, ru, ar, tr), made by the build from the
# C library's locale sources into its own folder.
test_packages+=(locales)
# The conflict copies of a real sync tool: two Syncthing instances on the loopback address.
test_packages+=(syncthing)
# The importer's wait for a FIFO's writer, passed faster: libfaketime.
test_packages+=(libfaketime)
# The fuzzers: clang with libFuzzer, and the runtimes of its sanitizers (leaks included).
fuzz_packages=(clang libclang-rt-dev)
# The fuzzers are built in the tree of the tests, which needs GoogleTest and zlib to configure.
fuzz_packages+=(libgtest-dev libgmock-dev zlib1g-dev)
# The README's commands on a fresh Debian (tests/fresh_debian_test.sh): debootstrap makes the
# root, git clones the tree into it.
fresh_packages=(debootstrap git)
# The start-up benchmark: the X server, xev (x11-utils) and GNU time.
bench_packages=(libbenchmark-dev xvfb xdotool x11-utils time)

# The names the installed packages provide besides their own, one a line. A package provided
# counts as present: nodejs from NodeSource provides npm and conflicts with Debian's npm, so
# asking apt for npm there fails although npm is installed. Bash alone: the check must run with
# no more than dpkg-query and grep on the PATH.
provided_names() {
  local status provides entry entries
  while IFS=$'\t' read -r status provides; do
    [ "$status" = "install ok installed" ] || continue
    IFS=, read -ra entries <<<"$provides"
    for entry in "${entries[@]}"; do
      entry=${entry# }
      [ -n "$entry" ] && echo "${entry%% *}"
    done
  done < <(dpkg-query -W -f='${Status}\t${Provides}\n' 2>/dev/null)
}

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local provided still=()
  provided=$(provided_names)
  for p in "${missing[@]}"; do
    grep -qxF -- "$p" <<<"$provided" || still+=("$p")
  done
  missing=("${still[@]}")
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages: ${missing[*]} - install them as root with: apt-get install ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure_and_build DIR [CMAKE-OPTION ...] [-- TARGET ...]: no target builds everything.
configure_and_build() {
  local dir=$1; shift
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  # Its output only when it fails: then cmake's own message says what is missing.
  local log
  if ! log=$(cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
      "${options[@]}" 2>&1); then
    printf '%s\n' "$log" >&2
    echo "build.sh: configuring $dir failed (cmake's messages above)" >&2
    exit 1
  fi
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}

mode=${1:-run}
case "$mode" in
  run)
    install_missing
    # What `cmake --install` lays out (the program, its help viewer, recallix-import and
    # recallix-check, icons and manual pages): no tests, no benchmarks.
    configure_and_build build -DRECALLIX_TESTS=OFF -DRECALLIX_BENCHMARKS=OFF -- installable
    exec ./build/app/recallix
    ;;
  test)
    packages+=("${test_packages[@]}")
    install_missing
    if [ "${2:-}" = "--sanitize" ]; then
      dir=build-sanitize
      configure_and_build "$dir" -DRECALLIX_TESTS=ON -DRECALLIX_SANITIZE=ON -DRECALLIX_BENCHMARKS=OFF
      export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
      export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
      export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    else
      dir=build
      configure_and_build "$dir" -DRECALLIX_TESTS=ON -DRECALLIX_BENCHMARKS=ON
    fi
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
    ;;
  bench)
    packages+=("${bench_packages[@]}")
    install_missing
    BUILD_TYPE=Release configure_and_build build-release -DRECALLIX_TESTS=OFF -DRECALLIX_BENCHMARKS=ON
    for b in build-release/bench/bench_*; do [ -x "$b" ] && QT_QPA_PLATFORM=offscreen "$b"; done
    bench/startup.sh build-release
    ;;
  fuzz)
    packages+=("${fuzz_packages[@]}")
    install_missing
    seconds=${2:-60}
    dir=build-fuzz
    configure_and_build "$dir" -DCMAKE_CXX_COMPILER=clang++ -DRECALLIX_TESTS=ON -DRECALLIX_FUZZ=ON \
      -DRECALLIX_BENCHMARKS=OFF -- profile_fuzzer number_fuzzer review_fuzzer
    # Each starts from its committed corpus; what it finds new goes to $dir/corpus/<fuzzer>,
    # an input that fails to $dir/artifacts/.
    for f in profile_fuzzer number_fuzzer; do
      mkdir -p "$dir/corpus/$f" "$dir/artifacts"
      "$dir/tests/fuzz/$f" -max_total_time="$seconds" -timeout=10 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$dir/artifacts/$f-" "$dir/corpus/$f" \
        "tests/fuzz/corpus/$f"
    done
    ;;
  fresh-debian)
    packages=("${fresh_packages[@]}")
    install_missing
    exec tests/fresh_debian_test.sh
    ;;
  *)
    echo "usage: $0 run | test [--sanitize] | bench | fuzz [seconds] | fresh-debian" >&2
    exit 2
    ;;
esac
