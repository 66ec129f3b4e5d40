#!/usr/bin/env bash
# mouse.sh PROGRAM TITLE STYLE
#
# The orbit camera under the mouse, through real X pointer events:
#  - a right drag 200 px down moves the camera away: the scene shrinks;
#  - a right drag 200 px up brings it back to where it was;
#  - a left drag sideways turns the view, which stays put without input.
# What "the scene" is depends on the style: the outlined parts (cartoon), the dark metal
# parts (scratch), the fogged floor alone (tiles).
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2 style=$3

start_xvfb 1280x1024
start_app "$app"
find_window "$title"
wait_drawn "$WID"

# scene_size: the figure that grows with the scene's size on screen.
scene_size() {
    measure "$SHOT"
    case $style in
    cartoon) echo "${M[part]}" ;;   # neither white background nor grid
    scratch) echo "${M[shaded]}" ;; # darker than any of the pale floor
    tiles) echo "${M[white]}" ;;    # grows as more of the floor fades into fog
    esac
}

shoot "$WID" start
cp "$SHOT" "$TMP/start.ppm"
start_size=$(scene_size)

# Each 20 px step multiplies the distance by exp(20/300): ten make it ~1.95 times as
# far, so parts cover ~1/3.8 of their area (measured: 0.065 -> 0.018 cartoon,
# 0.067 -> 0.016 scratch); the fog then hides more of the floor (white share of the
# tiles picture measured 0.30 -> 0.42).
# Each picture is waited for until it shows what is checked: a loaded machine draws few
# frames a second.
size_past() { # size_past OP LIMIT SHOT: the scene's figure in SHOT compared with LIMIT
    SHOT=$3
    awk -v v="$(scene_size)" -v op="$1" -v l="$2" 'BEGIN {exit !(op == ">=" ? v >= l : v <= l)}'
}
case $style in
cartoon | scratch) far_test=(size_past "<=" "$(awk -v s="$start_size" 'BEGIN {print 0.6 * s}')") ;;
tiles) far_test=(size_past ">=" "$(awk -v s="$start_size" 'BEGIN {print s + 0.05}')") ;;
esac
right_drag "$WID" 400 200 200 10
wait_shot farther 10 "the scene shrinks as the camera moves away" "${far_test[@]}"
cp "$SHOT" "$TMP/farther.ppm"
far_size=$(scene_size)
case $style in
cartoon | scratch)
    limit=$(awk -v s="$start_size" 'BEGIN {print 0.6 * s}')
    expect "part share after moving away (start $start_size)" "$far_size" "<=" "$limit"
    ;;
tiles)
    limit=$(awk -v s="$start_size" 'BEGIN {print s + 0.05}')
    expect "fogged (white) share after moving away (start $start_size)" "$far_size" ">=" "$limit"
    ;;
esac

back_at_start() { awk -v c="$(changed "$TMP/start.ppm" "$1" 8)" 'BEGIN {exit !(c <= 0.01)}'; }
case $style in
cartoon | scratch) near_test=(size_past ">=" "$(awk -v s="$start_size" 'BEGIN {print 0.8 * s}')") ;;
tiles) near_test=(back_at_start) ;;
esac
right_drag "$WID" 400 400 -200 10
wait_shot nearer 10 "the scene grows back as the camera comes near" "${near_test[@]}"
# Then until the camera is at rest: two pictures half a second apart show the floor alike.
keep() { "$PICTURE_STATS" gridkeep "$1" "$2" | awk '$1 == "kept" {print $2}'; }
floor_alike() { # floor_alike A B: the floor stands where it stood (the parts may move)
    case $style in
    cartoon) awk -v k="$(keep "$1" "$2")" 'BEGIN {exit !(k >= 0.9)}' ;;
    scratch)
        awk -v a="$(changed "$1" "$2" 8 0 300 120 300 0 300)" \
            -v b="$(changed "$1" "$2" 8 680 300 120 300 680 300)" 'BEGIN {exit !(a <= 0.01 && b <= 0.01)}'
        ;;
    tiles) awk -v c="$(changed "$1" "$2" 8)" 'BEGIN {exit !(c <= 0.005)}' ;;
    esac
}
floor_at_rest() {
    cp "$1" "$TMP/resting.ppm"
    sleep 0.5
    shoot "$WID" nearer
    floor_alike "$TMP/resting.ppm" "$SHOT"
}
wait_until 10 "the camera comes to rest" floor_at_rest "$SHOT"
cp "$SHOT" "$TMP/nearer.ppm"
near_size=$(scene_size)
case $style in
cartoon | scratch)
    # Back at the start distance; the animation alone changes the area by a few percent.
    limit=$(awk -v s="$start_size" 'BEGIN {print 0.8 * s}')
    expect "part share after coming back (start $start_size)" "$near_size" ">=" "$limit"
    ;;
tiles)
    # Nothing moves in this scene, so coming back restores the picture.
    share=$(changed "$TMP/start.ppm" "$TMP/nearer.ppm" 8)
    expect "share of pixels unlike the start after coming back" "$share" "<=" 0.01
    ;;
esac

# The turn: first the same picture twice without input, then after a left drag.
# A 24 px motion sets a turn of 0.08 rad a frame that dies away by 0.9 a frame: about
# 46 degrees in all, which also keeps clear of the square tiles' 90 degree symmetry.
sleep 0.5
shoot "$WID" still
cp "$SHOT" "$TMP/still.ppm"
left_drag "$WID" 400 300 24
floor_moved() { ! floor_alike "$TMP/still.ppm" "$1"; }
wait_shot turned 10 "the floor turns after a left drag" floor_moved
sleep 1.5 # more of the turn, as it dies away
shoot "$WID" turned
cp "$SHOT" "$TMP/turned.ppm"
case $style in
cartoon)
    # The grid lies still under the moving parts: nearly all its pixels stay grid
    # pixels (measured 0.998). Turned, its lines cross elsewhere (measured 0.09 kept).
    expect "grid pixels kept without input" "$(keep "$TMP/nearer.ppm" "$TMP/still.ppm")" ">=" 0.9
    expect "grid pixels kept after a left drag" "$(keep "$TMP/still.ppm" "$TMP/turned.ppm")" "<=" 0.5
    ;;
scratch)
    # The parts move by themselves; strips at the sides show only floor, which is still
    # without input (measured 0) and slides under the camera's turn (measured 0.12-0.2).
    for strip in "0 300 120 300 0 300" "680 300 120 300 680 300"; do
        # shellcheck disable=SC2086 # the strip is picture_stats' rectangle arguments
        expect "side strip changed without input ($strip)" \
            "$(changed "$TMP/nearer.ppm" "$TMP/still.ppm" 8 $strip)" "<=" 0.01
        # shellcheck disable=SC2086
        expect "side strip changed after a left drag ($strip)" \
            "$(changed "$TMP/still.ppm" "$TMP/turned.ppm" 8 $strip)" ">=" 0.05
    done
    ;;
tiles)
    # Nothing moves by itself (measured 0); turned, ~0.11 of the pixels change.
    expect "changed without input" "$(changed "$TMP/nearer.ppm" "$TMP/still.ppm" 8)" "<=" 0.005
    expect "changed after a left drag" "$(changed "$TMP/still.ppm" "$TMP/turned.ppm" 8)" ">=" 0.05
    ;;
esac

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
