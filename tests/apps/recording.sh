#!/usr/bin/env bash
# recording.sh PROGRAM TITLE STYLE
#
# --record FOLDER --fps 10 --seconds 1, run twice: each run writes
# exactly ten 800x600 frames frame-00000.png .. frame-00009.png, ends by itself with
# status 0 and prints nothing; the two runs' files are the same byte for byte (the frames
# follow the frame count, not the wall clock). With a device the first and last frames
# differ; the tiles scene stands still, so all its frames are the same.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 style=$3 # the title ($2) is not needed: no input is given

start_xvfb 1280x1024
APP_ARGS=(--record frames --fps 10 --seconds 1)
for run in 1 2; do
    start_app "$app"
    wait_exit 60
    expect_exit_zero "recording (run $run)"
    [ ! -s "$TMP/app.err" ] || fail "run $run wrote to standard error: $(head -c 400 "$TMP/app.err")"
    [ ! -s "$TMP/app.out" ] || fail "run $run wrote to standard output: $(head -c 400 "$TMP/app.out")"
    mv "$WORK/frames" "$TMP/run$run"
    expect_no_files_written
done

names=$(cd "$TMP/run1" && ls)
expected=$(for i in 0 1 2 3 4 5 6 7 8 9; do echo "frame-0000$i.png"; done)
[ "$names" = "$expected" ] || fail "run 1 wrote: ${names//$'\n'/ }"
note "ok: ten frames, frame-00000.png to frame-00009.png"
[ "$(cd "$TMP/run2" && ls)" = "$names" ] || fail "run 2 wrote other files: $(ls "$TMP/run2")"
for name in $names; do
    cmp -s "$TMP/run1/$name" "$TMP/run2/$name" || fail "$name differs between the two runs"
done
note "ok: both runs' frames identical byte for byte"

sizes=$(identify -format "%wx%h\n" "$TMP"/run1/*.png | sort -u)
[ "$sizes" = 800x600 ] || fail "frame sizes: $sizes"
png_to_ppm "$TMP/run1/frame-00000.png" "$TMP/first.ppm"
png_to_ppm "$TMP/run1/frame-00009.png" "$TMP/last.ppm"
measure "$TMP/first.ppm"
expect "first frame luminance spread" "${M[stddev]}" ">" 5
share=$(changed "$TMP/first.ppm" "$TMP/last.ppm" 8)
if [ "$style" = tiles ]; then
    expect "pixels changed from the first frame to the last" "$share" == 0
else
    # 0.9 s of animation apart: the rail has moved most of a stroke.
    expect "pixels changed from the first frame to the last" "$share" ">" 0.01
fi
