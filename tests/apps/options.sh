#!/usr/bin/env bash
# options.sh PROGRAM TITLE
#
# The command line:
#  - --help lists the options and the keys on stdout and ends with 0, without a display;
#  - an unknown option, a missing value (a value that is the next option counts as
#    missing) or a bad one gets one kivo: line on stderr pointing at --help and status 2,
#    without opening a window or writing a file, even with a display;
#  - with its standard error a pipe whose reader has gone, the status is still 2 (not
#    141: a broken pipe does not kill the program);
#  - --record with neither a display nor EGL ends with status 1 after its one kivo: line;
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
# A window that appeared would be found here: each case must end at once, before one opens.
check_usage_error() {
    local want=$1
    shift
    APP_ARGS=("$@")
    start_app "$app"
    wait_exit 10
    [ "$EXIT_STATUS" -eq 2 ] || fail "$APP $* ended with status $(describe_status "$EXIT_STATUS"), expected 2"
    [ "$(cat "$TMP/app.err")" = "$want" ] || fail "$* said \"$(head -c 400 "$TMP/app.err")\""
    [ ! -s "$TMP/app.out" ] || fail "stdout was \"$(head -c 300 "$TMP/app.out")\""
    [ -z "$(xdotool search --name "$title" 2>/dev/null)" ] || fail "$* opened a window"
    expect_no_files_written
    note "ok: $* -> status 2, one kivo: line"
}
hint='(--help lists the options)'
check_usage_error "kivo: unknown option \"--bogus\" $hint" --bogus
check_usage_error "kivo: --record needs a value $hint" --record --fps 10
check_usage_error "kivo: --fps \"ten\" is not a positive number $hint" --record out --fps ten
check_usage_error "kivo: --fps and --seconds only act with --record or --export $hint" --seconds 3

# Standard error into a pipe that nobody reads any more: its reader has ended already.
exec 7> >(exec true)
reader=$!
wait_until 10 "the pipe's reader has ended" eval "! kill -0 $reader 2>/dev/null"
(cd "$WORK" && exec "$APP_DIR/$app" --bogus 2>&7 >/dev/null </dev/null)
status=$?
exec 7>&-
[ "$status" -eq 2 ] || fail "--bogus into a closed pipe ended with status $(describe_status "$status")"
note "ok: a broken pipe on stderr still ends with status 2"

# Without a display the recording is drawn offscreen through EGL; with no EGL vendor for
# the dispatcher to load (so no surfaceless platform) it cannot be made at all.
APP_ARGS=(--record frames --fps 10 --seconds 1)
start_app "$app" -u DISPLAY __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent
wait_exit 10
[ "$EXIT_STATUS" -eq 1 ] ||
    fail "--record with neither a display nor EGL ended with status $(describe_status "$EXIT_STATUS")"
expect_one_message "^kivo: no window system .*DISPLAY.*; nor offscreen: EGL has no surfaceless platform"
note "ok: --record with neither a display nor EGL -> status 1"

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
