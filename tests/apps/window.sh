#!/usr/bin/env bash
# window.sh PROGRAM TITLE DESKTOP X Y escape|close
#
# On a private desktop of the given size: exactly one viewable window with the exact
# title, 800x600, its upper-left corner at (X, Y). Then the program is asked to end,
# by one quick tap of Escape or by a window manager's close request (WM_DELETE_WINDOW),
# and must end within 10 s with status 0, having written nothing into its working folder
# and printed nothing.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1 title=$2 desktop=$3 want_x=$4 want_y=$5 how=$6

start_xvfb "$desktop"
start_app "$app"
find_window "$title"
window_geometry "$WID"
expect "window width" "$WIN_W" == 800
expect "window height" "$WIN_H" == 600
# No window manager runs, so where the window is is where the program put it.
expect "window x" "$WIN_X" == "$want_x"
expect "window y" "$WIN_Y" == "$want_y"

# Ask only once the frame loop runs. A window hanging over the desktop's edges cannot
# be captured on its own, but then it covers the whole screen, so the root shows it.
if [ "$WIN_X" -ge 0 ] && [ "$WIN_Y" -ge 0 ]; then
    wait_drawn "$WID"
else
    wait_drawn "$(xwininfo -root | awk '/Window id:/ {print $4}')"
fi

case $how in
escape)
    tap_escape "$WID"
    ;;
close)
    "$REQUEST_CLOSE" "$WID" || fail "could not send the close request (status $?)"
    ;;
*) fail "unknown way of ending: $how" ;;
esac
wait_exit 10
expect_exit_zero "$how"
expect_no_files_written
expect_silent
