#!/usr/bin/env bash
# capture.sh PROGRAM TITLE STYLE
#
# Screenshots and the animation clock through the keys, as a user presses them:
#  - Space pauses; F12 then saves kivo-0001.png in the working folder and prints its
#    name: an 800x600 PNG, pixel for pixel what the window shows;
#  - a second F12 a second later, still paused, saves kivo-0002.png, byte for byte the same;
#  - with a device (cartoon, scratch): the right arrow steps the paused clock, and Space
#    resumes it; both move the device, so the next screenshots differ.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2 style=$3

start_xvfb 1280x1024
start_app "$app"
find_window "$title"
wait_drawn "$WID"

press_keys "$WID" space
sleep 0.5
press_keys "$WID" F12
wait_file "$WORK/kivo-0001.png"
sleep 1
press_keys "$WID" F12
wait_file "$WORK/kivo-0002.png"

png_to_ppm "$WORK/kivo-0001.png" "$TMP/first.ppm"
measure "$TMP/first.ppm"
expect "screenshot pixels" "${M[pixels]}" == 480000
expect "screenshot luminance spread" "${M[stddev]}" ">" 5
size=$(identify -format "%wx%h" "$WORK/kivo-0001.png")
[ "$size" = 800x600 ] || fail "kivo-0001.png is $size, not 800x600"
cmp -s "$WORK/kivo-0001.png" "$WORK/kivo-0002.png" ||
    fail "two screenshots a second apart while paused differ"
note "ok: paused screenshots a second apart are identical"

# The window, captured from outside, shows the same pixels as the file.
shoot "$WID" paused
expect "pixels unlike the window" "$(changed "$TMP/first.ppm" "$SHOT" 0)" == 0

expected_names=$'kivo-0001.png\nkivo-0002.png'
if [ "$style" != tiles ]; then
    # Six steps of 1/60 s: the rail moves by about a third of a unit on screen.
    press_keys "$WID" Right Right Right Right Right Right
    sleep 0.5
    press_keys "$WID" F12
    wait_file "$WORK/kivo-0003.png"
    png_to_ppm "$WORK/kivo-0003.png" "$TMP/stepped.ppm"
    expect "pixels changed by stepping the paused clock" \
        "$(changed "$TMP/first.ppm" "$TMP/stepped.ppm" 8)" ">" 0.001
    press_keys "$WID" space
    sleep 1
    press_keys "$WID" F12
    wait_file "$WORK/kivo-0004.png"
    png_to_ppm "$WORK/kivo-0004.png" "$TMP/resumed.ppm"
    expect "pixels changed a second after resuming" \
        "$(changed "$TMP/stepped.ppm" "$TMP/resumed.ppm" 8)" ">" 0.001
    expected_names+=$'\nkivo-0003.png\nkivo-0004.png'
fi

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
[ "$(cat "$TMP/app.out")" = "$expected_names" ] ||
    fail "stdout was \"$(head -c 300 "$TMP/app.out")\", expected the saved names one a line"
note "ok: each name printed on stdout"
[ ! -s "$TMP/app.err" ] || fail "$APP wrote to standard error: $(head -c 400 "$TMP/app.err")"
extra=$(find "$WORK" -mindepth 1 ! -name Textures ! -name 'kivo-000[1-4].png' -print)
[ -z "$extra" ] || fail "unexpected files: $extra"
