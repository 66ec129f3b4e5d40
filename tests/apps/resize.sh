#!/usr/bin/env bash
# resize.sh PROGRAM TITLE STYLE
#
# The window is made 1000x600 and then 800x600 again while the program runs. Drawing
# must follow: with viewport and projection set for the new size, the middle 800
# columns of the wide picture are the 800x600 picture (same vertical field of view,
# same centre) and the new right-hand columns are drawn too. A stale viewport leaves
# them blank and shifts the picture; a stale projection stretches it sideways. Back at
# 800x600 the picture is the first one again, and Escape still ends the program with 0.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2 style=$3

start_xvfb 1280x1024
start_app "$app"
find_window "$title"
wait_drawn "$WID"
shoot "$WID" before
cp "$SHOT" "$TMP/before.ppm"

# resize_to W H: asks for the size and waits until the window has it.
resize_to() {
    local w=$1 h=$2 deadline
    xdotool windowsize "$WID" "$w" "$h" || fail "xdotool could not resize the window"
    deadline=$(deadline_after 5000)
    while :; do
        window_geometry "$WID"
        [ "$WIN_W" = "$w" ] && [ "$WIN_H" = "$h" ] && break
        [ "$(now_ms)" -lt "$deadline" ] || fail "window is ${WIN_W}x$WIN_H, not ${w}x$h, $((5 * WAIT_ROOM)) s after resizing"
        sleep 0.05
    done
    app_running || fail "$APP ended after the window became ${w}x$h"
    note "ok: window resized to ${w}x$h, program still running"
}

# same_picture A B AX BX WHAT: A's 800x600 at column AX against B's at column BX. The floor
# and, in the cartoon style, its grid stand still; the animated parts are left out. With
# QUIET=1 it only tells whether they match, for waiting until a resized window is drawn.
same_picture() {
    local a=$1 b=$2 ax=$3 bx=$4 what=$5
    check() {
        if [ "${QUIET:-0}" = 1 ]; then
            awk -v v="$2" -v l="$4" -v op="$3" 'BEGIN {exit !(op == ">=" ? v >= l : v <= l)}'
        else
            expect "$@"
        fi
    }
    case $style in
    cartoon)
        check "grid pixels in place ($what)" \
            "$("$PICTURE_STATS" gridkeep "$a" "$b" "$ax" 0 800 600 "$bx" 0 | awk '$1 == "kept" {print $2}')" ">=" 0.8
        ;;
    scratch)
        # Only the side strips, where the floor shows without parts.
        check "left floor strip unchanged ($what)" \
            "$(changed "$a" "$b" 8 "$ax" 300 120 300 "$bx" 300)" "<=" 0.02 &&
            check "right floor strip unchanged ($what)" \
                "$(changed "$a" "$b" 8 $((ax + 680)) 300 120 300 $((bx + 680)) 300)" "<=" 0.02
        ;;
    tiles)
        check "pixels changed ($what)" "$(changed "$a" "$b" 8 "$ax" 0 800 600 "$bx" 0)" "<=" 0.02
        ;;
    esac
}
# drawn_like_before AX SHOT: SHOT shows the first picture's floor at column AX (the frame
# at the new size has been drawn).
drawn_like_before() { QUIET=1 same_picture "$TMP/before.ppm" "$2" 0 "$1" "drawn"; }

resize_to 1000 600
wait_shot wide 10 "the window is drawn at 1000x600" drawn_like_before 100
cp "$SHOT" "$TMP/wide.ppm"
measure "$SHOT"
expect "wide screenshot pixels" "${M[pixels]}" == 600000
# The new right-hand columns over the floor: drawn, not left flat.
measure "$SHOT" 900 300 100 300
case $style in
cartoon) expect "grid share of the new right-hand columns" "${M[grid]}" ">=" 0.002 ;;
*) expect "luminance spread of the new right-hand columns" "${M[stddev]}" ">=" 2 ;;
esac
same_picture "$TMP/before.ppm" "$TMP/wide.ppm" 0 100 "middle of 1000x600 against 800x600"

resize_to 800 600
wait_shot back 10 "the window is drawn at 800x600 again" drawn_like_before 0
cp "$SHOT" "$TMP/back.ppm"
measure "$SHOT"
expect "screenshot pixels after resizing back" "${M[pixels]}" == 480000
same_picture "$TMP/before.ppm" "$TMP/back.ppm" 0 0 "800x600 again against the first"

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape after resizing"
