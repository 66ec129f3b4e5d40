#!/usr/bin/env bash
# export_loop.sh PROGRAM CYCLE_SECONDS
#
# --export without --seconds writes one whole cycle of the motion, found from the poses:
# status 0, nothing printed, and the file's animation ends after CYCLE_SECONDS with every
# node back where it started (read with a reader of its own, no glTF library); --seconds
# still sets the length.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1
cycle=$2

start_xvfb 1280x1024
APP_ARGS=(--export loop.glb)
start_app "$app"
wait_exit 120
expect_exit_zero "--export loop.glb"
expect_silent
python3 "$(dirname "$0")/export_loop.py" "$WORK/loop.glb" "$cycle" || fail "the export does not loop"

APP_ARGS=(--export two.glb --seconds 2)
start_app "$app"
wait_exit 60
expect_exit_zero "--export two.glb --seconds 2"
python3 "$(dirname "$0")/export_loop.py" "$WORK/two.glb" 2 >/dev/null &&
    fail "--seconds 2 made a file that loops as if it were the cycle"
grep -q '"max":\[2' "$WORK/two.glb" 2>/dev/null || strings "$WORK/two.glb" | grep -q '"max":\[2' ||
    fail "--seconds 2 did not make a file of 2 s"
note "ok: $app exports one cycle of $cycle s by default, and --seconds still rules"
