#!/usr/bin/env bash
# big_images.sh PROGRAM TITLE huge|tail
#
# Image files that cost far more than they look, in place of the program's body image
# (which it loads twice, as body and round image):
#  - huge: 8 MB of run-length data announcing 16384 x 16384 pixels (1 GB as RGBA). Both
#          loads are refused from the header (the copy beside the program is taken
#          instead): the window shows the stage within the usual time, one "kivo:" line
#          per load says why, and the program never holds more than a few hundred MB;
#  - tail: the real image followed by a 1 GB sparse tail, under a 2 GB address-space
#          limit (ulimit -v). Only the image is read: it loads, nothing is said, and the
#          program draws and ends with status 0 instead of dying of std::bad_alloc.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2 how=$3
body=Material_Scratch.tga

start_xvfb 1280x1024
# Not $TMP/Textures, which the program would also find as ../Textures.
TEXTURES_DIR="$TMP/images"
mkdir -p "$TEXTURES_DIR"
cp "$APP_DIR"/Textures/*.tga "$TEXTURES_DIR/"

case $how in
huge)
    # Header: run-length true colour, 16384 x 16384, 24 bits. Every packet is 0xff (a run
    # of 128 pixels) followed by the pixel ff ff ff, so the data is all 0xff bytes.
    printf '\0\0\n\0\0\0\0\0\0\0\0\0\0\100\0\100\030\0' >"$TEXTURES_DIR/$body"
    head -c $((16384 * 16384 / 128 * 4)) /dev/zero | tr '\0' '\377' >>"$TEXTURES_DIR/$body"
    ;;
tail)
    truncate -s +1G "$TEXTURES_DIR/$body" || fail "could not make a sparse tail"
    ulimit -v 2000000 || fail "could not limit the address space"
    ;;
*) fail "unknown case: $how" ;;
esac
note "$body is $(stat -c %s "$TEXTURES_DIR/$body") bytes"

start_app "$app"
find_window "$title" 15
wait_drawn "$WID" 15
expect "milliseconds from start to a drawn window" "$(($(now_ms) - APP_STARTED_MS))" "<" 20000
peak_kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$APP_PID/status")
expect "peak resident memory (MB)" "$((peak_kb / 1024))" "<" 600

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape with a $how image"

case $how in
huge)
    line="kivo: image Textures/$body refused: 16384 x 16384 is above the pixel budget of 4096 x 4096"
    expected=$(printf '%s\n%s' "$line" "$line")
    [ "$(cat "$TMP/app.err")" = "$expected" ] ||
        fail "standard error is not two budget lines: $(head -c 600 "$TMP/app.err")"
    note "ok: each load of the huge image refused with one line"
    ;;
tail)
    [ ! -s "$TMP/app.err" ] || fail "$APP wrote to standard error: $(head -c 400 "$TMP/app.err")"
    note "ok: nothing on standard error"
    ;;
esac
