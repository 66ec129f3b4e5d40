#!/usr/bin/env bash
# walk.sh PROGRAM TITLE
#
# The walking machine: once drawing has begun the window shows the legs (wood, far darker
# than the pale tiled floor), they move from one moment to the next, Escape ends the
# program with status 0, and a normal run prints nothing (no linkage complaint: every
# leg closes all round its crank's turn). The picture is kept as
# screenshots/<name>.walking.png.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2

start_xvfb 1280x1024
start_app "$app"
find_window "$title"
wait_drawn "$WID"
shoot "$WID" walking
measure "$SHOT"
expect "screenshot pixels" "${M[pixels]}" == 480000
expect "luminance spread" "${M[stddev]}" ">" 5
# The legs cover about a fifth of the picture; their shaded sides, darker than luminance
# 140, about 0.02 of it.
expect "shaded (leg) share" "${M[shaded]}" ">=" 0.008
# The legs stand in the middle of the view: the rows above and below them are floor and
# fog only, lighter than any leg.
measure "$SHOT" 0 0 800 40
expect "shaded share of the top rows" "${M[shaded]}" "<=" 0.001
# Walking: over 1.6 s the legs move. Measured up to 0.16 of the picture between grabs
# 0.4 s apart; a machine standing still changes nothing.
# Grabbed until they have moved that much (a loaded machine draws few frames a second).
most=0
legs_moved() {
    sleep 0.2
    grab "$WID" "$TMP/later.ppm"
    most=$(awk -v a="$most" -v b="$(changed "$SHOT" "$TMP/later.ppm" 8)" 'BEGIN {print (b > a ? b : a)}')
    awk -v m="$most" 'BEGIN {exit !(m >= 0.01)}'
}
wait_until 10 "the legs move" legs_moved
expect "most change between moments" "$most" ">=" 0.01

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
expect_silent
