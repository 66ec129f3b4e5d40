#!/usr/bin/env bash
# output_failures.sh PROGRAM TITLE
#
# Output that cannot be written is never reported as success. Under a file-size limit
# (writes fail with EFBIG, as on a full disk; SIGXFSZ is ignored so the write itself fails):
#  - --record ends with status 1 after one kivo: line naming the frame and the reason,
#    and leaves no cut frame behind;
#  - F12 writes no file, prints no name, says why in one kivo: line; the program goes on
#    and Escape ends it with status 0.
# With standard output a pipe whose reader has gone, F12 still saves its file and the
# program goes on (no death by SIGPIPE, status 0 after Escape).
# The X server killed in the middle of a recording ends the program with status 1.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2
trap '' XFSZ # inherited as ignored by the programs started from here

start_xvfb 1280x1024
APP_PREFIX=(prlimit --fsize=20000)
APP_ARGS=(--record frames --fps 10 --seconds 1)
start_app "$app"
wait_exit 60
[ "$EXIT_STATUS" -eq 1 ] || fail "a recording onto a full disk ended with status $(describe_status "$EXIT_STATUS")"
expect_one_message "^kivo: cannot write .*frames/frame-00000\.png: File too large$"
left=$(find "$WORK/frames" -type f)
[ -z "$left" ] || fail "files left in the recording's folder: $left"
note "ok: full disk while recording -> status 1, no cut frame"

APP_ARGS=()
start_app "$app"
find_window "$title"
wait_drawn "$WID"
press_keys "$WID" F12
sleep 1.5
press_escape "$WID"
wait_exit 10
expect_exit_zero "F12 onto a full disk, then Escape"
expect_one_message "^kivo: cannot write kivo-0001\.png: File too large$"
expect_no_files_written
APP_PREFIX=()

# Standard output into a pipe whose reader has already ended.
# (fd 7: bash keeps the descriptors it numbers itself from the programs it starts)
exec 7> >(exec true)
reader=$!
wait_until 10 "the pipe's reader has ended" eval "! kill -0 $reader 2>/dev/null"
APP_PREFIX=(sh -c 'exec "$0" "$@" >&7')
start_app "$app"
find_window "$title"
wait_drawn "$WID"
press_keys "$WID" F12
wait_file "$WORK/kivo-0001.png"
press_escape "$WID"
wait_exit 10
exec 7>&-
expect_exit_zero "F12 with nobody reading its output, then Escape"
identify "$WORK/kivo-0001.png" >/dev/null || fail "kivo-0001.png is not a whole picture"
APP_PREFIX=()
note "ok: a closed output pipe costs only the printed name"

# The server goes while the recording runs: the recording is cut short.
APP_ARGS=(--record frames --fps 10 --seconds 1000)
start_app "$app"
wait_file "$WORK/frames/frame-00002.png" 20
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null
XVFB_PID=
wait_exit 10
[ "$EXIT_STATUS" -eq 1 ] || fail "losing the server while recording ended with status $(describe_status "$EXIT_STATUS")"
expect_one_message "^kivo: recording in frames ended after [0-9]+ of 10000 frames$"
note "ok: the server lost part-way through a recording -> status 1"
