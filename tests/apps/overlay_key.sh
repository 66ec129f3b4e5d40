#!/usr/bin/env bash
# overlay_key.sh PROGRAM TITLE
#
# The overlay as a user toggles it, on a scene that stands still (the tiles floor): F1
# shows it in the top left corner and changes nothing else; F1 again, then ? and H, hide
# and show it; with it hidden the picture is the start picture again.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2

start_xvfb 1280x1024
start_app "$app"
find_window "$title"
wait_drawn "$WID"
shoot "$WID" start
cp "$SHOT" "$TMP/start.ppm"

# corner A B: the share of pixels changed in the overlay's corner; rest A B: elsewhere.
corner() { changed "$1" "$2" 8 0 0 200 140 0 0; }
rest() { changed "$1" "$2" 8 0 200 800 400 0 200; }

# Each key's picture is waited for: a loaded machine may draw few frames a second.
corner_shown() { awk -v c="$(corner "$TMP/start.ppm" "$1")" 'BEGIN {exit !(c >= 0.3)}'; }
as_at_start() { [ "$(changed "$TMP/start.ppm" "$1" 0)" = 0.000000 ]; }

press_keys "$WID" F1
wait_shot shown 10 "F1 shows the overlay" corner_shown
expect "corner pixels changed by F1" "$(corner "$TMP/start.ppm" "$SHOT")" ">=" 0.3
expect "pixels changed below the corner" "$(rest "$TMP/start.ppm" "$SHOT")" "<=" 0
cp "$SHOT" "$TMP/shown.ppm"

press_keys "$WID" F1
wait_shot hidden 10 "F1 again hides the overlay" as_at_start
expect "pixels unlike the start after F1 twice" "$(changed "$TMP/start.ppm" "$SHOT" 0)" "<=" 0

press_keys "$WID" question
wait_shot question 10 "? shows the overlay" corner_shown
expect "corner pixels changed by ?" "$(corner "$TMP/start.ppm" "$SHOT")" ">=" 0.3

press_keys "$WID" h
wait_shot h 10 "H hides the overlay" as_at_start
expect "pixels unlike the start after ? then H" "$(changed "$TMP/start.ppm" "$SHOT" 0)" "<=" 0

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
expect_silent
