#!/bin/bash
# Renders the README's pictures on a scratch Xvfb with the default fonts, as users see the
# program: ./tests/screenshots.sh [BUILD_DIR [OUT_DIR]] (default build, docs/screenshots).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
out=${2:-$here/../docs/screenshots}
mkdir -p "$out"
out=$(cd "$out" && pwd)
. "$here/scratch_display.sh"
require_tools "./build.sh test installs it" Xvfb
scratch_begin recallix-screenshots
scratch_display
cmake --build "$build" --target recallix-screenshots >/dev/null
"$build/tests/recallix-screenshots" "$out"
