#!/usr/bin/env bash
# The README's run command as a headless machine runs it: no display, so the demo draws
# its picture offscreen (no X server), leaves it and exits 0.
# Usage: run_demo_headless.sh SOURCE_DIR PROGRAM
set -euo pipefail
source_dir=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

status=0
env -u DISPLAY bash "$source_dir/scripts/run-demo.sh" "$program" "$work/shot.png" || status=$?
[[ $status -eq 0 ]] || { echo "run command exited with $status"; exit 1; }
[[ -s "$work/shot.png" ]] || { echo "no screenshot"; exit 1; }
size=$(identify -format "%wx%h" "$work/shot.png")
[[ "$size" == 800x600 ]] || { echo "screenshot is $size, not the 800x600 window"; exit 1; }
# A blank or single-colour picture has no spread of values at all.
spread=$(convert "$work/shot.png" -colorspace Gray -format "%[fx:int(1000*standard_deviation)]" info:)
echo "grey spread: $spread/1000"
[[ $spread -gt 20 ]] || { echo "screenshot looks blank"; exit 1; }
