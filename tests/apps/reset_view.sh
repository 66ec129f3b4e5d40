#!/usr/bin/env bash
# reset_view.sh PROGRAM TITLE
#
# R puts the camera back to its start view: after a left drag (turn) and a right drag
# (zoom) the picture has changed; after R it is the start picture again. Only a scene that
# stands still (the tiles floor) can be compared pixel for pixel.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2

start_xvfb 1280x1024
start_app "$app"
find_window "$title"
wait_drawn "$WID"
shoot "$WID" start
cp "$SHOT" "$TMP/start.ppm"

left_drag "$WID" 400 300 24
right_drag "$WID" 400 200 100 5
moved_away() { awk -v c="$(changed "$TMP/start.ppm" "$1" 8)" 'BEGIN {exit !(c >= 0.05)}'; }
back_at_start() { awk -v c="$(changed "$TMP/start.ppm" "$1" 0)" 'BEGIN {exit !(c <= 0.001)}'; }
wait_shot moved 10 "the drags move the view" moved_away
wait_still moved 10 # the turn dies away over frames after the drag
expect "pixels changed by the drags" "$(changed "$TMP/start.ppm" "$SHOT" 8)" ">=" 0.05

press_keys "$WID" r
wait_shot reset 10 "R puts the start view back" back_at_start
expect "pixels unlike the start view after R" "$(changed "$TMP/start.ppm" "$SHOT" 0)" "<=" 0.001

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
