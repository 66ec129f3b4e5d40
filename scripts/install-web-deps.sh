#!/usr/bin/env bash
# Installs the node packages of the page in tools/web (three.js, and what its browser tests
# drive chromium with) exactly as its package-lock.json names them (npm ci), unless that
# lock file is what was installed last.
set -euo pipefail
web=$(cd "$(dirname "$0")/../tools/web" && pwd)
installed="$web/node_modules/.installed-package-lock.json"
if [ -f "$installed" ] && cmp -s "$installed" "$web/package-lock.json"; then
    exit 0
fi
echo "Installing the node packages in tools/web (npm ci)"
(cd "$web" && npm ci --no-audit --no-fund)
cp "$web/package-lock.json" "$installed"
