#!/usr/bin/env bash
# screenshot_option.sh PROGRAM
#
# One picture in one command:
#  - --screenshot FILE --at 1 writes FILE, the same bytes as frame 30 of a recording at
#    30 frames a second (the frame at 1 s), prints nothing and ends with status 0;
#  - --at changes the picture of a moving device; --size 640x360 gives a 640x360 picture;
#  - --overlay puts the overlay into the picture's top left corner and nowhere else;
#  - a file that cannot be written: one kivo: line, status 1; --record with --screenshot:
#    one kivo: line, status 2, nothing written; a size larger than the screen is opened at
#    the screen's size, said in one kivo: line.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1

start_xvfb 1280x1024
shot_run() { # shot_run NAME ARGS...: runs app with ARGS, keeps WORK/NAME as TMP/NAME
    local name=$1
    shift
    APP_ARGS=("$@")
    start_app "$app"
    wait_exit 60
}

shot_run at1 --screenshot at1.png --at 1
expect_exit_zero "--screenshot at1.png --at 1"
expect_silent
mv "$WORK/at1.png" "$TMP/at1.png" || fail "no at1.png written"
[ "$(identify -format "%wx%h" "$TMP/at1.png")" = 800x600 ] || fail "the picture is not 800x600"

shot_run rec --record frames --fps 30 --seconds 1.1
expect_exit_zero "--record"
cmp -s "$TMP/at1.png" "$WORK/frames/frame-00030.png" ||
    fail "--screenshot --at 1 differs from the recording's frame at 1 s"
note "ok: the screenshot at 1 s is the recording's frame 30, byte for byte"

shot_run at0 --screenshot at0.png
expect_exit_zero "--screenshot at0.png"
mv "$WORK/at0.png" "$TMP/at0.png"
cmp -s "$TMP/at0.png" "$TMP/at1.png" && fail "the device shows the same at 0 s and at 1 s"
note "ok: --at moves the device"

shot_run small --screenshot small.png --size 640x360
expect_exit_zero "--size 640x360"
expect_silent
[ "$(identify -format "%wx%h" "$WORK/small.png")" = 640x360 ] ||
    fail "--size 640x360 gave $(identify -format "%wx%h" "$WORK/small.png")"
note "ok: --size 640x360 gives a 640x360 picture"

shot_run over --screenshot over.png --overlay
expect_exit_zero "--overlay"
inside=$(compare -metric AE -extract 220x140+0+0 "$TMP/at0.png" "$WORK/over.png" null: 2>&1 || true)
outside=$(compare -metric AE -extract 500x300+300+300 "$TMP/at0.png" "$WORK/over.png" null: 2>&1 || true)
[ "${inside%%.*}" -gt 10000 ] || fail "the overlay changed only $inside pixels of its corner"
[ "${outside%%.*}" -eq 0 ] || fail "--overlay changed $outside pixels away from its corner"
note "ok: --overlay draws into the top left corner only ($inside pixels)"

shot_run unwritable --screenshot /nonexistent-folder/x.png
[ "$EXIT_STATUS" -eq 1 ] || fail "an unwritable file ended with $(describe_status "$EXIT_STATUS"), not 1"
expect_one_message "^kivo: cannot write /nonexistent-folder/x.png"

shot_run both --record frames --screenshot x.png
[ "$EXIT_STATUS" -eq 2 ] || fail "--record with --screenshot ended with $(describe_status "$EXIT_STATUS"), not 2"
expect_one_message "only one of --record and --screenshot"
expect_no_files_written

shot_run huge --screenshot huge.png --size 4000x3000
expect_exit_zero "--size 4000x3000"
expect_one_message "opened at 1280 x 1024"
[ "$(identify -format "%wx%h" "$WORK/huge.png")" = 1280x1024 ] ||
    fail "--size 4000x3000 on a 1280x1024 screen gave $(identify -format "%wx%h" "$WORK/huge.png")"
note "ok: a size beyond the screen is kept to the screen"
