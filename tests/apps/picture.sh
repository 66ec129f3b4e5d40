#!/usr/bin/env bash
# picture.sh PROGRAM TITLE STYLE
#
# A screenshot of the window, once drawing has begun, is 800x600, not one flat colour,
# and shows in coarse terms what the style promises. Limits are loose on purpose: they
# separate "drawn in this style" from "blank, black, wrong style or missing pieces", not
# one frame of the animation from another. The picture is kept as
# screenshots/<style>.picture-shown.png; the figures it gave are printed beside each limit.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2 style=$3

start_xvfb 1280x1024
start_app "$app"
find_window "$title"
wait_drawn "$WID"
shoot "$WID" shown
measure "$SHOT"
expect "screenshot pixels" "${M[pixels]}" == 480000
expect "luminance spread" "${M[stddev]}" ">" 5

case $style in
cartoon)
    # White background, a light blue line grid on the floor, parts outlined in black.
    # Measured at the start: white ~0.90, grid ~0.024; parts cover ~7% of the picture.
    expect "white share" "${M[white]}" ">=" 0.6
    expect "light blue grid share" "${M[grid]}" ">=" 0.005
    expect "near-black (outline) share" "${M[dark]}" ">=" 0.001
    expect "grey (lit part face) share" "${M[grey]}" ">=" 0.005
    # Outlines are one pixel wide around faces lit in grey, so even for thin parts they
    # stay well under half of what the parts cover; more black than that means faces
    # themselves come out black.
    black_share=$(awk -v d="${M[dark]}" -v p="${M[part]}" 'BEGIN {printf "%.3f", d / p}')
    expect "black share of the part pixels" "$black_share" "<=" 0.5
    # The sky above the far edge of the floor is the white background.
    measure "$SHOT" 0 0 800 30
    expect "white share of the top rows" "${M[white]}" ">=" 0.95
    ;;
scratch | tiles)
    # The camera looks down so little that the floor's far part reaches nearly to the
    # top edge: without fog rows 30..59 show it (white share measured 0.53), under
    # the white fog they are white (measured 1.0). The near floor shows its texture
    # (marble veins, tile joints), so the bottom rows are not flat.
    measure "$SHOT" 0 30 800 30
    expect "white share of rows 30..59 (fog over the far floor)" "${M[white]}" ">=" 0.95
    measure "$SHOT" 0 450 800 150
    expect "luminance spread of the bottom rows (floor texture)" "${M[stddev]}" ">=" 3
    expect "white share of the bottom rows" "${M[white]}" "<=" 0.9
    measure "$SHOT"
    if [ "$style" = scratch ]; then
        # The mechanism's metal parts are far darker than the pale floor (whose darkest
        # veins stay above 150): ~7% of the picture at the start.
        expect "shaded (part) share" "${M[shaded]}" ">=" 0.01
        # The floor is a mirror: below the parts (which end above row 400 in this view)
        # only the floor and the parts' reflection show, and the reflection moves with
        # the animation. Over 1.6 s the most that changed there measured 0.1 to 0.17;
        # a floor without reflection does not change at all.
        # Grabbed until it has moved that much (a loaded machine draws few frames a second).
        most=0
        reflection_moved() {
            sleep 0.2
            grab "$WID" "$TMP/later.ppm"
            most=$(awk -v a="$most" -v b="$(changed "$SHOT" "$TMP/later.ppm" 8 100 420 600 180 100 420)" \
                'BEGIN {print (b > a ? b : a)}')
            awk -v m="$most" 'BEGIN {exit !(m >= 0.02)}'
        }
        wait_until 10 "the reflection moves" reflection_moved
        expect "most change below the parts (moving reflection)" "$most" ">=" 0.02
    else
        # The floor alone: no pixel anywhere near as dark as a part.
        expect "darkest luminance (floor only)" "${M[darkest]}" ">=" 150
    fi
    ;;
*) fail "unknown style $style" ;;
esac

# ImageMagick's import, an independent capture, sees the same picture. Only the tiles
# scene stands still, so only there can the two be compared pixel for pixel.
if [ "$style" = tiles ]; then
    import -window "$WID" "$TMP/import.png" || fail "import could not capture window $WID"
    convert "$TMP/import.png" -depth 8 "ppm:$TMP/import.ppm" || fail "convert failed"
    grab "$WID" "$TMP/again.ppm"
    expect "pixels unlike ImageMagick's capture" "$(changed "$TMP/import.ppm" "$TMP/again.ppm" 0)" "<=" 0.001
fi

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
