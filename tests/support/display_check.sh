#!/usr/bin/env bash
# Runs before the tests that draw into the shared display: without one they would all fail
# the same way, so this says it once and ctest skips them.
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    echo "no X display${DISPLAY:+ at $DISPLAY}: the GL tests draw into one." \
        "Run them under Xvfb: xvfb-run -a ctest ... (scripts/test.sh does)" >&2
    exit 1
fi
