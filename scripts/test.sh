#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. GL tests need an X server, so
# the suite runs under a private Xvfb; the whole-program tests start their own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/install-deps.sh" packages-demo.txt packages-test.txt
"$here/build.sh" -DKIVO_BUILD_TESTS=ON
cd "$here/../build"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j"$(nproc)"
