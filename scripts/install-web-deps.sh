#!/usr/bin/env bash
# Installs the node packages of the page in tools/web (three.js, and what its browser tests
# drive chromium with) exactly as its package-lock.json names them (npm ci), unless that
# lock file is what was installed last. Without the npm registry (no network, or a proxy whose
# certificate the machine does not trust) the install is said to have failed and the tests
# that need these packages skip, saying why; everything else still builds and runs.
set -euo pipefail
web=$(cd "$(dirname "$0")/../tools/web" && pwd)
installed="$web/node_modules/.installed-package-lock.json"
if [ -f "$installed" ] && cmp -s "$installed" "$web/package-lock.json"; then
    exit 0
fi
echo "Installing the node packages in tools/web (npm ci)"
if ! (cd "$web" && npm ci --no-audit --no-fund); then
    echo "kivo: the node packages in tools/web could not be installed (npm ci failed, see" \
        "above): the glTF validator and browser tests will be skipped" >&2
    exit 0
fi
cp "$web/package-lock.json" "$installed"
