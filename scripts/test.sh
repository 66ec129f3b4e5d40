#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (about ten minutes once built; the memory
# soak in it is a short one, scripts/soak.sh runs the long one). GL tests need an X
# server, so the suite runs under a private Xvfb; the whole-program tests start their own.
# The tests labelled "headless" then run with no X server at all.
# The build folder is $KIVO_BUILD_DIR, or build/ in the checkout. Extra arguments go to
# ctest, e.g. `-R Textures` or `-L apps` for a subset.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${KIVO_BUILD_DIR:-$here/../build}
"$here/install-deps.sh" packages-demo.txt packages-xvfb.txt packages-test.txt packages-deb.txt packages-blender.txt
"$here/install-web-deps.sh"
KIVO_BUILD_DIR=$build "$here/build.sh" -DKIVO_BUILD_TESTS=ON
cd "$build"
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j"$(nproc)" \
    -LE headless "$@" || status=$?
# Then what must work with no display: with no X server running at all, the GL tests drawn
# offscreen and the programs' outputs held against the windowed ones the first run made
# (-FA: that fixture is not made again).
env -u DISPLAY -u WAYLAND_DISPLAY ctest --output-on-failure -j"$(nproc)" -L headless -FA '.*' "$@" ||
    status=$?
exit "$status"
