#!/usr/bin/env bash
# Makes the Debian package kivo_<version>_<arch>.deb: installs what is missing, configures a
# build folder for /usr without tests, benchmarks or examples, builds it and runs
# cpack -G DEB there. Install the result with `sudo apt-get install ./build-deb/kivo_*.deb`.
# The build folder is $KIVO_DEB_BUILD_DIR, or build-deb/ in the checkout.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${KIVO_DEB_BUILD_DIR:-$here/../build-deb}
"$here/install-deps.sh" packages-demo.txt packages-deb.txt
cmake -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DKIVO_BUILD_TESTS=OFF -DKIVO_BUILD_BENCH=OFF -DKIVO_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
cpack -G DEB
