#!/usr/bin/env bash
# kivo_unsteady.sh: the kivo command follows a file that changes under it in ways no editor
# means:
#  - written a hundred times a second, each time emptied and then written in two halves a
#    few milliseconds apart: no half is ever built (the first half asks for another stage
#    title, which would be said on stderr), and once the writes stop the whole file shows;
#  - a pipe put in the file's place: one line says so, the last good mechanism stays;
#  - a pipe and the file swapped back and forth while it follows: the window still answers
#    Escape at once.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

start_xvfb 1280x1024
file="$TMP/unsteady.yaml"
# The stage comes last, so that the first half of the file ends in its title.
write_mechanism() { # write_mechanism COLOUR: the whole file, to stdout
    cat <<YAML
parts:
  - name: post
    pillar: {height: 3}
    at: [0, -3, 0]
    colour: [$1]
  - name: arm
    beam: {length: 2.5}
    at: [0, 3, 1.5]
    turn: 45
stage:
  title: Unsteady mechanism
  floor: plain
  camera: {distance: 16, elevation: 20, azimuth: 0}
  target: [0, 0, 1]
YAML
}
write_mechanism "0.2, 0.4, 0.9" >"$file"
APP_ARGS=("$file")
start_app kivo
find_window "Unsteady mechanism"
wait_drawn "$WID"
window_geometry "$WID"
half=$((WIN_W / 2))
xdotool windowfocus --sync "$WID" || fail "cannot focus the window"
xdotool key space # paused: only the file changes the picture
sleep 0.5
shoot "$WID" blue

# wait_post NAME REFERENCE: waits (at most 20 s, with room) until the post's half of the window
# differs from REFERENCE; keeps the picture as NAME.
wait_post() {
    local deadline=$(deadline_after 20000)
    while :; do
        shoot "$WID" "$1"
        awk -v c="$(changed "$2" "$TMP/$1.ppm" 8 0 0 "$half" "$WIN_H" 0 0)" \
            'BEGIN {exit !(c > 0.001)}' && break
        app_running || fail "kivo ended while its file was being written"
        [ "$(now_ms)" -lt "$deadline" ] || fail "the window did not follow the file within $((20 * WAIT_ROOM)) s"
        sleep 0.1
    done
}

# A hundred saves a second for five seconds, each in place and in two halves.
write_mechanism "0.9, 0.2, 0.1" >"$TMP/red.yaml"
python3 - "$file" "$TMP/red.yaml" <<'PY'
import sys, time
path, source = sys.argv[1], sys.argv[2]
text = open(source, "rb").read()
cut = text.index(b"Unsteady") + 4  # the first half's title is "Unst"
end = time.monotonic() + 5
while time.monotonic() < end:
    with open(path, "r+b") as f:
        f.truncate(0)
        f.write(text[:cut])
        f.flush()
        time.sleep(0.003)
        f.write(text[cut:])
        f.flush()
    time.sleep(0.007)
PY
wait_post red "$TMP/blue.ppm"
sleep 0.5
[ ! -s "$TMP/app.err" ] || fail "a half-written file was built or said: $(head -c 400 "$TMP/app.err")"
note "ok: 500 saves written by halves built no half, and the whole file showed"

# wait_line PATTERN: waits (at most 20 s, with room) until stderr has a line matching PATTERN.
wait_line() {
    local deadline=$(deadline_after 20000)
    until grep -Eq "$1" "$TMP/app.err"; do
        app_running || fail "kivo ended while its file was a pipe"
        [ "$(now_ms)" -lt "$deadline" ] || fail "nothing said '$1' within $((20 * WAIT_ROOM)) s: $(cat "$TMP/app.err")"
        sleep 0.1
    done
}

# A pipe in the file's place: said once, and the last good mechanism stays.
rm "$file"
mkfifo "$file"
wait_line "^kivo: $file:1:1: is not a regular file \(a pipe\)"
sleep 0.5
shoot "$WID" pipe
kept=$(changed "$TMP/red.ppm" "$TMP/pipe.ppm" 8 0 0 "$half" "$((WIN_H * 4 / 5))" 0 0)
expect "share of the post that changed when a pipe took the file's place" "$kept" "==" 0
[ "$(wc -l <"$TMP/app.err")" -eq 1 ] || fail "more than one line for one pipe: $(cat "$TMP/app.err")"
write_mechanism "0.9, 0.9, 0.1" >"$file.new"
mv "$file.new" "$file"
wait_post yellow "$TMP/pipe.ppm"
wait_line "^kivo: $file reads again$"
note "ok: a pipe in the file's place was said once and the mechanism stayed"

# The file and a pipe swapped for three seconds, at every pace from at once to a while.
end=$(($(now_ms) + 3000))
pause=0
while [ "$(now_ms)" -lt "$end" ]; do
    mkfifo "$file.pipe"
    mv "$file.pipe" "$file"
    sleep "0.0$pause"
    write_mechanism "0.9, 0.9, 0.1" >"$file.new"
    mv "$file.new" "$file"
    pause=$(((pause + 1) % 10))
done
mkfifo "$file.pipe"
mv "$file.pipe" "$file"
app_running || fail "kivo ended while its file and a pipe were swapped"
xdotool windowfocus --sync "$WID" || fail "cannot focus the window"
asked=$(now_ms)
xdotool keydown Escape
wait_exit 5
xdotool keyup Escape 2>/dev/null
expect_exit_zero "Escape with a pipe in the file's place"
note "ok: with a pipe in the file's place Escape ended kivo in $(($(now_ms) - asked)) ms"
