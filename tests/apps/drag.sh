#!/usr/bin/env bash
# drag.sh DRAG_PROBE PROGRAM TITLE DRIVER [FILE]
#
# Taking hold of a driver as a user does: PROGRAM (style_gears, or kivo showing FILE) with
# the inspector shown and the animation paused; a press where drag_probe says DRIVER is
# taken hold of at any time, then a drag through two places that ask it for values far
# apart. The mechanism moves under the pointer, and the camera does not: the floor in the
# bottom corners stays as it was, through the drag and after it.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

probe=$1 program=$2 title=$3 driver=$4 file=${5:-}
where=$program
[ -n "$file" ] && where=$file
read -r px py x1 y1 x2 y2 < <("$probe" "$where" "$driver") ||
    fail "drag_probe found no pixel to take hold of $driver"
note "$driver taken at $px,$py, dragged to $x1,$y1 then $x2,$y2"

start_xvfb 1280x1024
APP_ARGS=(--inspector)
[ -n "$file" ] && APP_ARGS=("$file" --inspector)
start_app "$program"
find_window "$title"
wait_drawn "$WID"
press_keys "$WID" space
wait_still start 10

# Round the box about the press: where the mechanism shows (the panel keeps to the top left
# before a pick, and moves aside when a pick would lie under it).
box() {
    local x=$(($1 - 80)) y=$(($2 - 80))
    ((x < 0)) && x=0
    ((y < 0)) && y=0
    ((x > 640)) && x=640
    ((y > 440)) && y=440
    echo "$x $y 160 160 $x $y"
}
# The floor at the bottom corners: a turned camera moves it.
floor_kept() {
    local a b
    a=$(changed "$TMP/start.ppm" "$SHOT" 8 0 550 120 50 0 550)
    b=$(changed "$TMP/start.ppm" "$SHOT" 8 680 550 120 50 680 550)
    expect "bottom left floor changed ($1)" "$a" "<=" 0.01
    expect "bottom right floor changed ($1)" "$b" "<=" 0.01
}

xdotool mousemove --window "$WID" "$px" "$py" sleep 0.3 mousedown 1 sleep 0.3 ||
    fail "xdotool could not press"
# In small steps, as a hand moves.
step_to() {
    local fromx=$1 fromy=$2 tox=$3 toy=$4 k
    for k in 1 2 3 4 5 6; do
        xdotool mousemove --window "$WID" $((fromx + (tox - fromx) * k / 6)) \
            $((fromy + (toy - fromy) * k / 6)) sleep 0.1 || fail "xdotool could not move"
    done
}
# Between the two places the mechanism moves about the press.
moved_on() { awk -v c="$(changed "$TMP/first.ppm" "$1" 24 "${near[@]}")" 'BEGIN {exit !(c >= 0.02)}'; }
read -r -a near <<<"$(box "$px" "$py")"
step_to "$px" "$py" "$x1" "$y1"
wait_still first 10
floor_kept "dragged to the first place"
step_to "$x1" "$y1" "$x2" "$y2"
wait_shot second 10 "the mechanism follows the drag to the second place" moved_on
wait_still second 10
floor_kept "dragged to the second place"
xdotool mouseup 1 || fail "xdotool could not let go"
wait_still after 10
floor_kept "let go"

# The mechanism moved where it was taken hold of: at one of the two places at least (the
# driver may have stood near one of them when paused), and between them.
moved1=$(changed "$TMP/start.ppm" "$TMP/first.ppm" 24 "${near[@]}")
moved2=$(changed "$TMP/start.ppm" "$TMP/second.ppm" 24 "${near[@]}")
between=$(changed "$TMP/first.ppm" "$TMP/second.ppm" 24 "${near[@]}")
moved=$(awk -v a="$moved1" -v b="$moved2" 'BEGIN {print (a > b ? a : b)}')
expect "pixels about the press changed by the drag" "$moved" ">=" 0.02
expect "pixels about the press changed between the two places" "$between" ">=" 0.02

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
expect_silent
