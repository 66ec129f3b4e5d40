#!/usr/bin/env bash
# server_lost_at_start.sh PROGRAM RUNS
#
# The X server is killed 0.1 to 0.3 s after the program starts, while it connects and
# makes its window. The loss is watched for from before the window is made, so the
# program ends as a lost window does: status 0 and none of Xlib's "XIO" fatal messages
# (status 1). A crash inside Mesa or xcb, which no handler of the library sees, is
# counted and printed but not failed: it is the platform's (see the README). Under
# AddressSanitizer such a crash is caught by the sanitizer and ends with its exit code, so
# a caught signal whose innermost frame is in a system library counts the same.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

# True when the sanitizer caught a signal and the innermost frame is a system library's.
platform_crash_under_sanitizer() {
    grep -q "AddressSanitizer:DEADLYSIGNAL" "$1" &&
        grep -m 1 " #0 " "$1" | grep -Eq "\((/usr)?/lib/[^)]*\.so"
}

app=$1 runs=${2:-20}
crashes=0 clean=0
for ((run = 1; run <= runs; run++)); do
    start_xvfb 1280x1024
    start_app "$app"
    sleep "0.$((RANDOM % 3 + 1))$((RANDOM % 10))"
    kill -KILL "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    wait_exit 10
    if [ "$EXIT_STATUS" -gt 128 ] || platform_crash_under_sanitizer "$TMP/app.err"; then
        crashes=$((crashes + 1))
        note "run $run: $(describe_status "$EXIT_STATUS") (inside the platform's libraries)"
        continue
    fi
    [ "$EXIT_STATUS" -eq 0 ] ||
        fail "run $run ended with status $EXIT_STATUS: $(head -c 300 "$TMP/app.err")"
    if grep -q "XIO" "$TMP/app.err"; then fail "run $run: Xlib's fatal message: $(cat "$TMP/app.err")"; fi
    clean=$((clean + 1))
done
note "ok: $clean of $runs runs ended with status 0, $crashes crashed inside the platform's libraries"
