#!/usr/bin/env bash
# Installs what is missing, builds, and runs one demo program (default style_scratch).
# With a display it opens the window; without one it runs the program under Xvfb for a
# few seconds, saves a screenshot and ends it with Escape, so a headless machine still
# shows the result.
# The build folder is $KIVO_BUILD_DIR, or build/ in the checkout.
# Usage: run-demo.sh [style_scratch|style_cartoon|style_tiles|style_linkage|crank] [screenshot.png]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-style_scratch}
case "$program" in
style_scratch | style_cartoon | style_tiles | style_linkage | crank) ;;
*) echo "unknown program '$program': style_scratch, style_cartoon, style_tiles, style_linkage or crank" >&2; exit 2 ;;
esac
shot=${2:-$PWD/$program.png}
[[ "$shot" = /* ]] || shot=$PWD/$shot

"$here/install-deps.sh" packages-demo.txt
build=${KIVO_BUILD_DIR:-$here/../build}
# A tree configured before (perhaps with the tests) is kept as it is.
[[ -f "$build/CMakeCache.txt" ]] || cmake -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_EXAMPLES=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "$program"
cd "$build"

if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
    exec "./$program"
fi

echo "No display: running $program under Xvfb and saving a screenshot to $shot"
exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$here/screenshot.sh" "./$program" "$shot"
