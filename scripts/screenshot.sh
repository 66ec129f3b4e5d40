#!/usr/bin/env bash
# Runs a program on the current X display, screenshots its window after a few seconds,
# then ends it with Escape. Exits with the program's own status.
# Usage: screenshot.sh PROGRAM OUTPUT.png [SECONDS [ARGUMENTS...]]
set -euo pipefail
program=$1
shot=$2
seconds=${3:-3}
shift $(($# < 3 ? $# : 3))

"$program" "$@" &
pid=$!
# The program's own window, whatever its title (GLFW records the process id on it).
wid=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" | head -n 1) || {
    echo "no window appeared" >&2
    kill "$pid" 2>/dev/null || true
    exit 1
}
sleep "$seconds"
import -window "$wid" "$shot"
xdotool windowfocus --sync "$wid" key Escape
status=0
timeout 20 tail --pid="$pid" -f /dev/null || { kill -9 "$pid"; echo "program did not end" >&2; exit 1; }
wait "$pid" || status=$?
echo "screenshot: $shot (program exit status $status)"
exit "$status"
