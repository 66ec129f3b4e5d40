# Sourced by the install checks that run programs: without a reachable X display they are
# skipped (exit 77, which ctest reports as skipped) instead of failing on the first window.
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    echo "no X display: skipped (run under xvfb-run -a)"
    exit 77
fi
