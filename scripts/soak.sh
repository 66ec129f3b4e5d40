#!/usr/bin/env bash
# The long memory soak: style_scratch's frame loop for 100 000 frames (about 3 minutes here)
# in a small window; fails if resident memory still grows after the first tenth. The
# test suite runs a short one; CI runs this too.
# Usage: soak.sh [FRAMES]   (build folder: $KIVO_BUILD_DIR, or build/ in the checkout)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${KIVO_BUILD_DIR:-$here/../build}
"$here/install-deps.sh" packages-demo.txt packages-xvfb.txt packages-test.txt
KIVO_BUILD_DIR=$build "$here/build.sh" -DKIVO_BUILD_TESTS=ON
cd "$build"
xvfb-run -a -s "-screen 0 640x480x24 -noreset" ./tests/kivo_soak "${1:-100000}"
