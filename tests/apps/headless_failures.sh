#!/usr/bin/env bash
# headless_failures.sh PROGRAM
#
# Outputs asked for with no display, when drawing offscreen cannot work or is bent:
#  - EGL with no vendor library (so no surfaceless platform), no Mesa driver where its
#    loader looks, and no libEGL at all (hidden in a private mount namespace, which needs
#    root): status 1, one kivo: line saying what is missing after why no window opened
#    (none of Mesa's own), nothing written, not even a recording's folder;
#  - a display named that nobody serves: the picture is drawn offscreen, silently;
#  - a size beyond the renderer's largest: drawn at the largest, said in one kivo: line.
APPS_WITHOUT_X=1
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1
no_x=(-u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY)
window_line='^kivo: no window system \(is there an X display\?\): X11: The DISPLAY environment variable is missing; nor offscreen: '

APP_ARGS=(--screenshot shot.png)
start_app "$app" "${no_x[@]}" __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent
wait_exit 30
[ "$EXIT_STATUS" -eq 1 ] || fail "no EGL vendor: status $(describe_status "$EXIT_STATUS"), not 1"
expect_one_message "${window_line}EGL has no surfaceless platform \(EGL_MESA_platform_surfaceless"
expect_no_files_written

# Mesa's driver not where its loader looks: Mesa's own lines stay quiet, ours names the
# driver, and the recording's folder is never made.
APP_ARGS=(--record frames --fps 10 --seconds 1)
start_app "$app" "${no_x[@]}" LIBGL_DRIVERS_PATH=/nonexistent
wait_exit 30
[ "$EXIT_STATUS" -eq 1 ] || fail "no Mesa driver: status $(describe_status "$EXIT_STATUS"), not 1"
expect_one_message "${window_line}EGL's surfaceless platform could not be started \(EGL error 0x[0-9A-F]+\): Mesa's driver swrast_dri\.so is in none of /nonexistent \(LIBGL_DRIVERS_PATH\)$"
expect_no_files_written

libegl=$(ldconfig -p | awk '/libEGL\.so\.1 .*x86-64/ {print $NF; exit}')
[ -n "$libegl" ] || libegl=$(ldconfig -p | awk '/libEGL\.so\.1 / {print $NF; exit}')
if [ -n "$libegl" ] && unshare -m true 2>/dev/null; then
    # Inside its own mount namespace the program finds an empty file where libEGL was.
    # shellcheck disable=SC2016 # expanded by the inner shell
    APP_PREFIX=(unshare -m sh -c 'mount --bind /dev/null "$0" && exec "$@"' "$libegl")
    APP_ARGS=(--export scene.glb)
    start_app "$app" "${no_x[@]}"
    wait_exit 30
    APP_PREFIX=()
    [ "$EXIT_STATUS" -eq 1 ] || fail "no libEGL: status $(describe_status "$EXIT_STATUS"), not 1"
    expect_one_message "${window_line}no EGL \(.*libEGL\.so\.1.*\)"
    expect_no_files_written
else
    note "skipped: hiding libEGL needs a private mount namespace (root)"
fi

free_display=$(free_display) || exit 1
APP_ARGS=(--screenshot shot.png --at 1)
start_app "$app" "${no_x[@]}" DISPLAY="$free_display"
wait_exit 30
expect_exit_zero "--screenshot with DISPLAY=$free_display, where no server listens"
expect_silent
[ "$(identify -format "%wx%h" "$WORK/shot.png")" = 800x600 ] || fail "no 800x600 picture written"
note "ok: with a display that does not answer the picture is drawn offscreen"

APP_ARGS=(--screenshot wide.png --size 20000x120)
start_app "$app" "${no_x[@]}"
wait_exit 60
expect_exit_zero "--size 20000x120"
expect_one_message "^kivo: a window of 20000 x 120 pixels does not fit the screen or the renderer: opened at [0-9]+ x 120$"
largest=$(sed -E 's/.*opened at ([0-9]+) x.*/\1/' "$TMP/app.err")
# The PNG header's own width and height (ImageMagick's policy refuses pictures that wide).
size=$(od -An -tu1 -j16 -N8 "$WORK/wide.png" |
    awk '{print ($1 * 16777216 + $2 * 65536 + $3 * 256 + $4) "x" ($5 * 16777216 + $6 * 65536 + $7 * 256 + $8)}')
[ "$size" = "${largest}x120" ] || fail "the picture is $size, not ${largest}x120"
note "ok: a size beyond the renderer is drawn at its largest, ${largest}x120"
