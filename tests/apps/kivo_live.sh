#!/usr/bin/env bash
# kivo_live.sh: the kivo command follows its file as a person edits it.
#  - a good edit (the file replaced, as most editors save) shows within a moment, with the
#    animation time and the camera as they were (paused, after a drag: the part that did
#    not change is pixel for pixel where it was);
#  - a broken edit (written in place) keeps the last good mechanism on screen, shows the
#    error in red at the window's bottom and says it on stderr as FILE:LINE:COLUMN;
#  - a good edit again follows the file once more, the error goes, and one line on stderr
#    says the file reads again (once: the saves after it print nothing);
#  - an edit of the stage section is said to need a restart once, not again with the saves
#    that keep it;
#  - a save back to an earlier text shows that text again.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

start_xvfb 1280x1024
file="$TMP/live.yaml"
# The post stands on the window's left, the arm turns on its right.
write_mechanism() { # write_mechanism COLOUR EXTRA [TITLE]: the whole file, to stdout
    cat <<YAML
stage:
  title: ${3:-Live mechanism}
  floor: plain
  camera: {distance: 16, elevation: 20, azimuth: 0}
  target: [0, 0, 1]
parts:
  - name: post
    pillar: {height: 3}
    at: [0, -3, 0]
    colour: [$1]$2
  - name: arm
    beam: {length: 2.5}
    at: [0, 3, 1.5]
    turn: 45
YAML
}
write_mechanism "0.2, 0.4, 0.9" "" >"$file"
APP_ARGS=("$file")
start_app kivo
find_window "Live mechanism"
wait_drawn "$WID"
window_geometry "$WID"
half=$((WIN_W / 2))
band=$((WIN_H / 5)) # the bottom fifth, where an error shows
top=$((WIN_H - band))

# Paused, then the camera turned by a drag: neither may change when the file does.
xdotool windowfocus --sync "$WID" || fail "cannot focus the window"
xdotool key space
left_drag "$WID" 400 300 15
# Settled once two pictures half a second apart are the same.
settle() {
    local deadline=$(deadline_after 10000)
    shoot "$WID" settle-a
    while :; do
        sleep 0.5
        shoot "$WID" settle-b
        [ "$(changed "$TMP/settle-a.ppm" "$TMP/settle-b.ppm" 0)" = 0.000000 ] && break
        mv "$TMP/settle-b.ppm" "$TMP/settle-a.ppm"
        [ "$(now_ms)" -lt "$deadline" ] || fail "the picture never settles while paused"
    done
    cp "$TMP/settle-b.ppm" "$TMP/$1.ppm"
    KEPT_SHOTS+=("$1")
}
settle before

# wait_changed NAME REFERENCE X Y W H: waits (at most 10 s) until the window differs from
# REFERENCE in that region; keeps the picture as NAME and sets WAITED_MS.
wait_changed() {
    local name=$1 reference=$2 start deadline
    start=$(now_ms)
    deadline=$(deadline_after 10000)
    while :; do
        shoot "$WID" "$name"
        awk -v c="$(changed "$reference" "$TMP/$name.ppm" 8 "$3" "$4" "$5" "$6" "$3" "$4")" \
            'BEGIN {exit !(c > 0.001)}' && break
        app_running || fail "kivo ended while its file was being edited"
        [ "$(now_ms)" -lt "$deadline" ] || fail "the window did not follow the file within $((10 * WAIT_ROOM)) s"
        sleep 0.05
    done
    WAITED_MS=$(($(now_ms) - start))
}

# A good edit, saved as most editors save: a new file renamed over the old one.
write_mechanism "0.9, 0.2, 0.1" "" >"$file.new"
mv "$file.new" "$file"
wait_changed red "$TMP/before.ppm" 0 0 "$half" "$top"
note "ok: the new colour showed $WAITED_MS ms after the save"
sleep 0.3
shoot "$WID" red
arm_moved=$(changed "$TMP/before.ppm" "$TMP/red.ppm" 8 "$half" 0 "$half" "$top" "$half" 0)
expect "share of the arm's half that moved on the rebuild" "$arm_moved" "==" 0
[ -s "$TMP/app.err" ] && fail "a good edit printed: $(cat "$TMP/app.err")"

# A save back to the earlier text (as an editor's undo writes it) shows that text again,
# and the edit redone shows the later one.
write_mechanism "0.2, 0.4, 0.9" "" >"$file.new"
mv "$file.new" "$file"
wait_changed undone "$TMP/red.ppm" 0 0 "$half" "$top"
sleep 0.3
shoot "$WID" undone
undone=$(changed "$TMP/before.ppm" "$TMP/undone.ppm" 8 0 0 "$half" "$top" 0 0)
expect "share of the post that differs from the first text's after saving it again" "$undone" "==" 0
write_mechanism "0.9, 0.2, 0.1" "" >"$file.new"
mv "$file.new" "$file"
wait_changed red "$TMP/undone.ppm" 0 0 "$half" "$top"
sleep 0.3
shoot "$WID" red

# A broken edit, written in place: the last good mechanism stays, the error shows.
write_mechanism "0.2, 0.9, 0.2" $'\n    color: [1, 1, 1]' >"$file"
wait_changed broken "$TMP/red.ppm" 0 "$top" "$WIN_W" "$band"
sleep 0.3
shoot "$WID" broken
scene_moved=$(changed "$TMP/red.ppm" "$TMP/broken.ppm" 8 0 0 "$WIN_W" "$((top - 40))" 0 0)
expect "share of the scene that changed with a broken file" "$scene_moved" "==" 0
grep -Eq "^kivo: $file:11:5: a part: unknown key 'color' \(did you mean 'colour'\?\)$" "$TMP/app.err" ||
    fail "stderr does not say where the file is wrong: $(cat "$TMP/app.err")"
[ "$(wc -l <"$TMP/app.err")" -eq 1 ] || fail "more than one line for one broken edit"
note "ok: the broken file kept the last good mechanism and said: $(cat "$TMP/app.err")"

# Good again: it follows, and the error goes.
write_mechanism "0.9, 0.9, 0.1" "" >"$file"
wait_changed yellow "$TMP/broken.ppm" 0 0 "$half" "$top"
sleep 0.3
shoot "$WID" yellow
message_left=$(changed "$TMP/red.ppm" "$TMP/yellow.ppm" 8 "$half" "$top" "$half" "$band" "$half" "$top")
expect "share of the bottom band still showing the error" "$message_left" "==" 0
sed -n 2p "$TMP/app.err" | grep -Eq "^kivo: $file reads again$" ||
    fail "the mended file was not said to read again: $(cat "$TMP/app.err")"
[ "$(wc -l <"$TMP/app.err")" -eq 2 ] || fail "more than one line for a mended file: $(cat "$TMP/app.err")"
note "ok: the next good edit showed in $WAITED_MS ms, the error went and stderr said: $(sed -n 2p "$TMP/app.err")"

# The stage edited, then a save that keeps the edit: one line says a restart is needed.
write_mechanism "0.1, 0.8, 0.8" "" "Live mechanism, renamed" >"$file.new"
mv "$file.new" "$file"
wait_changed cyan "$TMP/yellow.ppm" 0 0 "$half" "$top"
sleep 0.3
shoot "$WID" cyan
write_mechanism "0.8, 0.1, 0.8" "" "Live mechanism, renamed" >"$file.new"
mv "$file.new" "$file"
wait_changed magenta "$TMP/cyan.ppm" 0 0 "$half" "$top"
restart_lines=$(grep -c "the stage section takes effect when kivo starts again" "$TMP/app.err")
expect "lines saying the stage needs a restart, over two saves that change it" "$restart_lines" == 1
again_lines=$(grep -c "reads again" "$TMP/app.err")
expect "lines saying the file reads again, over three good saves after one broken" "$again_lines" == 1

press_escape "$WID"
wait_exit 10
expect_exit_zero "Escape"
[ "$(wc -l <"$TMP/app.err")" -eq 3 ] ||
    fail "kivo printed more than the broken edit's, the mended file's and the stage's lines"
