#!/usr/bin/env bash
# no_display.sh PROGRAM
#
# Without an X server the window cannot open; the program must still end at once with
# status 0 (not a crash: 139 is a segmentation fault, 134 an abort), write no files and
# say why in one "kivo:" line.
# Tried with DISPLAY unset and with DISPLAY naming a display where no server listens.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

app=$1

free_display=$(free_display) || exit 1

for setting in "-u DISPLAY" "DISPLAY=$free_display"; do
    # shellcheck disable=SC2086 # the setting is env's arguments
    start_app "$app" $setting
    wait_exit 10
    expect_exit_zero "starting with env $setting"
    expect "milliseconds to end with env $setting" "$EXIT_MS" "<" 5000
    expect_no_files_written
    expect_one_message "^kivo: no window system \(is there an X display\?\): .*(DISPLAY|display)"
done
