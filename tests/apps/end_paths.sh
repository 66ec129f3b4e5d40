#!/usr/bin/env bash
# end_paths.sh PROGRAM TITLE destroy|disconnect|flatten|oversize
#
# Ways a running program can lose or squash its window from outside, each of which must
# still end (or go on) cleanly with status 0:
#  - destroy:    another client destroys the window while frames are being drawn;
#  - disconnect: the program's connection to the X server is killed (as xkill does);
#  - flatten:    the window is resized to one pixel high (X allows no less) and back,
#                then Escape ends the program as usual;
#  - oversize:   another client makes the window 32767 x 32767 (the most X allows, far
#                beyond the renderer's largest viewport; the screen stays small) and then
#                800 x 600 again: the program goes on, draws again, and Escape ends it.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2 how=$3

start_xvfb 1280x1024
start_app "$app"
find_window "$title"
wait_drawn "$WID"

case $how in
destroy)
    xdotool windowclose "$WID" 2>/dev/null || fail "could not destroy the window"
    wait_exit 10
    expect_exit_zero "its window was destroyed by another client"
    ;;
disconnect)
    xdotool windowkill "$WID" || fail "could not kill the X connection"
    wait_exit 10
    expect_exit_zero "its X connection was killed"
    ;;
flatten)
    xdotool windowsize "$WID" 800 1 || fail "could not resize"
    sleep 1
    app_running || fail "$APP ended when its window was flattened"
    xdotool windowsize "$WID" 800 600 || fail "could not resize back"
    wait_drawn "$WID"
    tap_escape "$WID"
    wait_exit 10
    expect_exit_zero "a resize to one pixel high and back, then Escape"
    ;;
oversize)
    xdotool windowsize "$WID" 32767 32767 || fail "could not resize"
    window_geometry "$WID"
    note "window is ${WIN_W}x$WIN_H"
    sleep 2
    app_running || fail "$APP ended when its window became ${WIN_W}x$WIN_H"
    xdotool windowsize "$WID" 800 600 || fail "could not resize back"
    sleep 0.5
    wait_drawn "$WID"
    shoot "$WID" after-oversize
    measure "$SHOT"
    expect "screenshot pixels after resizing back" "${M[pixels]}" == 480000
    tap_escape "$WID"
    wait_exit 10
    expect_exit_zero "a resize to 32767 x 32767 and back, then Escape"
    ;;
*) fail "unknown end path: $how" ;;
esac
# Nothing on standard error: no X error text and no sanitizer report.
[ ! -s "$TMP/app.err" ] || fail "$APP wrote to standard error: $(head -c 400 "$TMP/app.err")"
note "ok: nothing on standard error"
