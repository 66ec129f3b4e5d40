#!/usr/bin/env bash
# record_script.sh SOURCE_DIR PROGRAM
#
# scripts/record.sh turns a program's recording into an animated GIF: 1 s at 5 frames a
# second, 160 pixels wide, gives five 160x120 frames, and the script ends with 0, with a
# display and without one (the program then draws offscreen).
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

source_dir=$1 program=$2

start_xvfb 1280x1024
bash "$source_dir/scripts/record.sh" "$program" "$TMP/out.gif" --seconds 1 --fps 5 --width 160 \
    >"$TMP/record.out" 2>&1 || fail "record.sh ended with $?: $(tail -n 5 "$TMP/record.out")"
frames=$(identify -format "%wx%h\n" "$TMP/out.gif" 2>/dev/null) || fail "no readable GIF"
[ "$(wc -l <<<"$frames")" = 5 ] || fail "the GIF has $(wc -l <<<"$frames") frames, expected 5"
# Unchanged frames are stored as small pieces; the first one is whole.
[ "$(head -n 1 <<<"$frames")" = 160x120 ] || fail "the first frame is $(head -n 1 <<<"$frames")"
note "ok: five frames, 160x120"
env -u DISPLAY bash "$source_dir/scripts/record.sh" "$program" "$TMP/offscreen.gif" --seconds 1 \
    --fps 5 --width 160 >"$TMP/record.out" 2>&1 ||
    fail "record.sh with no display ended with $?: $(tail -n 5 "$TMP/record.out")"
[ "$(identify -format "%wx%h\n" "$TMP/offscreen.gif" | wc -l)" = 5 ] ||
    fail "the GIF made with no display does not have 5 frames"
note "ok: with no display too, five frames"

