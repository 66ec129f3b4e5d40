#!/usr/bin/env bash
# inspect_panel.sh KIVO ENGINE_FILE
#
# The inspector's panel and the pointer, in kivo showing the engine, paused:
#  - the part under the pointer is outlined, and nothing is once the pointer has left the
#    window;
#  - a quick click on the panel's arrow (the pointer arriving and pressing between two
#    frames) folds the panel and keeps the pick: C then saves the picked gear's samples,
#    named after it;
#  - a pick that would lie under the panel moves the panel to the other side.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

kivo=$1 engine=$2
start_xvfb 1280x1024
APP_ARGS=("$engine" --inspector)
start_app "$kivo"
find_window "Engine [ESC to exit]"
wait_drawn "$WID"
press_keys "$WID" space
# The camshaft gear, right of the middle: clear of the panel, which keeps to the left.
gear="470 460"
region=(370 360 200 200 370 360)
# Each picture is waited for: a loaded machine draws few frames a second.
about_gear() { changed "$TMP/plain.ppm" "$1" 24 "${region[@]}"; }
outlined() { awk -v c="$(about_gear "$1")" 'BEGIN {exit !(c >= 0.005)}'; }
not_outlined() { awk -v c="$(about_gear "$1")" 'BEGIN {exit !(c <= 0.001)}'; }
panel_dark() { # panel_dark X Y W H OP SHARE SHOT
    measure "$7" "$1" "$2" "$3" "$4"
    awk -v s="${M[shaded]}" -v op="$5" -v l="$6" 'BEGIN {exit !(op == ">=" ? s >= l : s <= l)}'
}
xdotool mousemove --window "$WID" 700 40 || fail "xdotool could not move"
wait_still plain 10
xdotool mousemove --window "$WID" $gear || fail "xdotool could not move"
wait_shot hover 10 "the gear is outlined under the pointer" outlined
expect "pixels about the gear outlined under the pointer" \
    "$(changed "$TMP/plain.ppm" "$TMP/hover.ppm" 24 "${region[@]}")" ">=" 0.005
# Straight out of the window, with no move on the way.
xdotool mousemove 2 2 || fail "xdotool could not move"
wait_shot outside 10 "the outline goes with the pointer" not_outlined
expect "pixels about the gear changed with the pointer outside the window" \
    "$(changed "$TMP/plain.ppm" "$TMP/outside.ppm" 24 "${region[@]}")" "<=" 0.001

xdotool mousemove --window "$WID" $gear sleep 0.5 click 1 || fail "xdotool could not click"
wait_shot picked 10 "the panel opens with the pick" panel_dark 20 40 280 200 ">=" 0.5
measure "$TMP/picked.ppm" 20 40 280 200
open=${M[shaded]}
xdotool mousemove --window "$WID" 700 40 sleep 1 mousemove --window "$WID" 20 19 click 1 ||
    fail "xdotool could not click the panel's arrow"
wait_shot folded 10 "the panel folds" panel_dark 20 40 280 200 "<=" 0.2
measure "$TMP/folded.ppm" 20 40 280 200
expect "dark share of the panel's place, unfolded" "$open" ">=" 0.5
expect "dark share of the panel's place, folded" "${M[shaded]}" "<=" 0.2
press_keys "$WID" c
sleep 1
press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
[ "$(cat "$TMP/app.out")" = "kivo-samples-camshaft-gear-0001.csv" ] ||
    fail "C did not save the camshaft gear's samples: $(cat "$TMP/app.out") $(cat "$TMP/app.err")"
[ -s "$WORK/kivo-samples-camshaft-gear-0001.csv" ] || fail "no samples file"
note "ok: folding the panel kept the pick, and C saved it under its name"

# The crank lies where the unfolded panel would: the panel goes to the right.
APP_ARGS=("$engine" --inspector --select crank)
start_app "$kivo"
find_window "Engine [ESC to exit]"
wait_drawn "$WID"
press_keys "$WID" space
wait_shot aside 10 "the panel moves to the top right" panel_dark 600 40 180 100 ">=" 0.5
measure "$TMP/aside.ppm" 600 40 180 100
expect "dark share of the window's top right (the panel)" "${M[shaded]}" ">=" 0.5
measure "$TMP/aside.ppm" 20 40 180 100
expect "dark share of the window's top left" "${M[shaded]}" "<=" 0.1
press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
