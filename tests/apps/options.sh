#!/usr/bin/env bash
# options.sh PROGRAM TITLE
#
# The command line:
#  - --help lists the options and the keys on stdout and ends with 0, without a display;
#  - an unknown option gets one kivo: line on stderr pointing at --help, and the program
#    otherwise runs as without it: its window, no files, status 0 after Escape;
#  - --vsync runs and ends the same way; the display may offer no swap interval (Xvfb
#    does not), which is then said in one kivo: line.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2

APP_ARGS=(--help)
start_app "$app" -u DISPLAY
wait_exit 10
expect_exit_zero "--help"
for word in "--record FOLDER" "--fps F" "--seconds S" "--vsync" "--help" F12 Space Right "+ / -" Escape; do
    grep -qF -- "$word" "$TMP/app.out" || fail "--help does not mention \"$word\""
done
note "ok: --help lists every option and key"
[ ! -s "$TMP/app.err" ] || fail "--help wrote to standard error: $(head -c 400 "$TMP/app.err")"

start_xvfb 1280x1024
APP_ARGS=(--bogus)
start_app "$app"
find_window "$title"
wait_drawn "$WID"
press_escape "$WID"
wait_exit 10
expect_exit_zero "an unknown option, then Escape"
want='kivo: unknown option "--bogus" ignored (--help lists the options)'
[ "$(cat "$TMP/app.err")" = "$want" ] || fail "stderr was \"$(head -c 400 "$TMP/app.err")\""
note "ok: one kivo: line for the unknown option"
[ ! -s "$TMP/app.out" ] || fail "stdout was \"$(head -c 300 "$TMP/app.out")\""
expect_no_files_written

APP_ARGS=(--vsync)
start_app "$app"
find_window "$title"
wait_drawn "$WID"
press_escape "$WID"
wait_exit 10
expect_exit_zero "--vsync, then Escape"
if [ -s "$TMP/app.err" ]; then
    want='kivo: this display offers no swap interval, so the frame rate stays uncapped'
    [ "$(cat "$TMP/app.err")" = "$want" ] || fail "stderr was \"$(head -c 400 "$TMP/app.err")\""
    note "ok: the display offers no swap interval, and the program says so"
fi
expect_no_files_written
