#!/usr/bin/env bash
# scratch_vs_tiles.sh SCRATCH_PROGRAM SCRATCH_TITLE TILES_PROGRAM TILES_TITLE
#
# The marble floor with parts and the tiled floor alone must not look alike: run one
# after the other on the same desktop, their pictures differ in a large share of pixels.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

start_xvfb 1280x1024
for which in 1 2; do
    if [ "$which" = 1 ]; then app=$1 title=$2; else app=$3 title=$4; fi
    start_app "$app"
    find_window "$title"
    wait_drawn "$WID"
    shoot "$WID" "$app"
    cp "$SHOT" "$TMP/picture$which.ppm"
    press_escape "$WID"
    wait_exit 10
    expect_exit_zero "Escape"
done

# Both floors are pale, so they differ by little in level but almost everywhere:
# measured, ~0.67 of the pixels differ by more than 8 levels in some channel.
share=$(changed "$TMP/picture1.ppm" "$TMP/picture2.ppm" 8)
expect "share of pixels that differ" "$share" ">=" 0.3
