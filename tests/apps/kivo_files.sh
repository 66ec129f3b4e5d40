#!/usr/bin/env bash
# kivo_files.sh SOURCE_DIR: the kivo command as a user runs it on files.
#  - each example file draws the same picture as its C++ program at the same time (under
#    half a percent of pixels differ, as the reference pictures allow);
#  - a file that does not read, or a wrong command line, ends with status 2 before any
#    window opens, saying FILE:LINE:COLUMN in one kivo: line;
#  - an output that cannot be made ends with status 1, as for every program.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

source_dir=$1
files="$source_dir/examples/files"
start_xvfb 1280x1024

picture() { # picture NAME PROGRAM ARGS...: PROGRAM's screenshot at 1.5 s, as TMP/NAME.ppm
    local name=$1 program=$2
    shift 2
    APP_ARGS=("$@" --screenshot shot.png --at 1.5)
    start_app "$program"
    wait_exit 60
    expect_exit_zero "$program $*"
    expect_silent
    convert "$WORK/shot.png" "$TMP/$name.ppm" || fail "no picture from $program"
    KEPT_SHOTS+=("$name")
}

for pair in engine.yaml:engine fourbar.yaml:fourbar walker.yaml:style_linkage \
    geartrain.yaml:style_gears; do
    file=${pair%%:*}
    program=${pair#*:}
    picture "${file%.yaml}-file" kivo "$files/$file"
    picture "${file%.yaml}-program" "$program"
    share=$(changed "$TMP/${file%.yaml}-file.ppm" "$TMP/${file%.yaml}-program.ppm" 8)
    expect "share of pixels where $file differs from $program" "$share" "<" 0.005
done

# Mistakes at the start: status 2, one line, nothing written. They are run without a
# display: a program that went on to open its window would say a second line (no window
# system), so the one line also shows that it stopped before.
cat >"$TMP/broken.yaml" <<'YAML'
parts:
  - name: post
    pillar: {height: 2, diametre: 0.5}
YAML
refused() { # refused REGEX ARGS...
    local pattern=$1
    shift
    APP_ARGS=("$@")
    start_app kivo -u DISPLAY
    wait_exit 20
    [ "$EXIT_STATUS" -eq 2 ] || fail "kivo $* ended with status $EXIT_STATUS, not 2"
    expect_one_message "$pattern"
    expect_no_files_written
}
refused "^kivo: $TMP/broken.yaml:3:25: pillar: unknown key 'diametre' \(did you mean 'diameter'\?\)$" \
    "$TMP/broken.yaml" --screenshot shot.png
refused "^kivo: $TMP/none.yaml:1:1: cannot be read$" "$TMP/none.yaml"
truncate -s 5M "$TMP/huge.yaml"
refused "^kivo: $TMP/huge.yaml:1:1: the file is larger than 4 MiB$" "$TMP/huge.yaml"
refused "^kivo: /dev/zero:1:1: is not a regular file \(a device\)" /dev/zero
# A pipe in the file's place, or a link to one, would hold the program until someone
# writes to it: refused at once.
mkfifo "$TMP/pipe.yaml"
ln -s "$TMP/pipe.yaml" "$TMP/link.yaml"
refused "^kivo: $TMP/pipe.yaml:1:1: is not a regular file \(a pipe\)" "$TMP/pipe.yaml"
refused "^kivo: $TMP/link.yaml:1:1: is not a regular file \(a pipe\)" "$TMP/link.yaml"
refused "^kivo: $TMP:1:1: is a folder, not a file$" "$TMP"
refused "^kivo: which mechanism file\?" --screenshot shot.png
refused "^kivo: one mechanism file at a time" "$files/engine.yaml" "$files/fourbar.yaml"
refused "unknown option" "$files/engine.yaml" --frobnicate

# An output that cannot be made: status 1, as for every program.
APP_ARGS=("$files/engine.yaml" --screenshot "$TMP/no/such/folder/shot.png")
start_app kivo
wait_exit 30
[ "$EXIT_STATUS" -eq 1 ] || fail "a screenshot that cannot be written ended with $EXIT_STATUS, not 1"
note "ok: a screenshot that cannot be written ends with status 1"
