# shellcheck shell=bash
# shellcheck disable=SC2034 # WIN_*, EXIT_MS and the like are read by the test scripts
# Common steps of the whole-program tests: a private Xvfb, one program started as a user
# starts it, its window found by exact title, input through xdotool, screenshots, and an
# exit status that is waited for with a time limit, so that a hang fails the test instead
# of blocking the run.
#
# Set by tests/apps/CMakeLists.txt:
#   APP_DIR        folder holding the programs and the generated Textures folder
#   REQUEST_CLOSE  the request_close helper (sends WM_DELETE_WINDOW)
#   WINDOW_SHOT    the window_shot helper (one window's pixels as a PPM)
#   PICTURE_STATS  the picture_stats helper (measures PPM screenshots)
#   SHOT_DIR       where screenshots are kept for people to look at
#   TEST_NAME      prefix of the kept screenshots' names

set -u

: "${APP_DIR:?APP_DIR must name the folder holding the programs}"
: "${REQUEST_CLOSE:?}" "${WINDOW_SHOT:?}" "${PICTURE_STATS:?}" "${SHOT_DIR:?}"
TEST_NAME=${TEST_NAME:-$(basename "$0" .sh)}

# Tests of programs run with no X server at all set APPS_WITHOUT_X=1 before sourcing this:
# they need only ImageMagick.
x_tools="Xvfb:xvfb xdotool:xdotool xwininfo:x11-utils import:imagemagick"
[ "${APPS_WITHOUT_X:-0}" = 1 ] && x_tools=
missing=
for tool in $x_tools convert:imagemagick compare:imagemagick; do
    command -v "${tool%%:*}" >/dev/null || missing+=" ${tool%%:*} (Debian package ${tool#*:})"
done
if [ -n "$missing" ]; then
    echo "FAIL: missing tools:$missing" >&2
    exit 1
fi

TMP=$(mktemp -d "${TMPDIR:-/tmp}/kivo-apps.XXXXXX") || exit 1
mkdir -p "$SHOT_DIR"
XVFB_PID=
APP_PID=
APP=
EXIT_STATUS=
declare -A M # the latest picture measurements, by name

note() { echo "$*"; }

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$APP" ] && [ -s "$TMP/app.err" ]; then
        echo "--- $APP stderr (last lines) ---" >&2
        tail -n 20 "$TMP/app.err" >&2
    fi
    exit 1
}

# Screenshots are kept even when a test fails: they are what tells why.
cleanup() {
    if [ -n "$APP_PID" ]; then
        kill -KILL "$APP_PID" 2>/dev/null
        wait "$APP_PID" 2>/dev/null
    fi
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    keep_shots
    rm -rf "$TMP"
}
trap cleanup EXIT
# A runner's timeout, Ctrl-C or a closed output pipe still goes through cleanup, so no
# program or Xvfb is left behind.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP
trap 'exit 141' PIPE

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Every time limit here and in the scripts bounds a hang; none measures speed. Each is
# multiplied by WAIT_ROOM (4 unless set), so that a machine loaded many times over still
# passes, while a program that never answers still fails. The waits end as soon as what
# they wait for is there, so the room costs nothing on a machine that keeps up.
WAIT_ROOM=${WAIT_ROOM:-4}
# deadline_after MS: the time (now_ms) at which a wait of MS milliseconds, with room, ends.
deadline_after() { echo $(($(now_ms) + $1 * WAIT_ROOM)); }

# wait_until SECONDS WHAT COMMAND...: runs COMMAND every 0.2 s until it succeeds; fails
# saying WHAT when it has not within SECONDS (with room), or when the program has ended.
wait_until() {
    local limit=$1 what=$2 deadline
    shift 2
    deadline=$(deadline_after $((limit * 1000)))
    until "$@"; do
        [ -z "$APP_PID" ] || app_running || fail "$APP ended while waiting until $what"
        [ "$(now_ms)" -lt "$deadline" ] || fail "not $what within $((limit * WAIT_ROOM)) s"
        sleep 0.2
    done
}

# expect NAME VALUE OP LIMIT: compares numbers (decimals allowed) with awk; OP is one of
# < <= > >= ==. Prints every comparison so a log shows how close each figure came.
expect() {
    local name=$1 value=$2 op=$3 limit=$4
    # awk would read a missing figure as 0 and let it pass an upper limit.
    [[ $value =~ ^-?[0-9]+(\.[0-9]+)?$ ]] || fail "$name: no figure (got \"$value\")"
    if awk -v a="$value" -v b="$limit" -v op="$op" 'BEGIN {
            if (op == "<") ok = a < b; else if (op == "<=") ok = a <= b;
            else if (op == ">") ok = a > b; else if (op == ">=") ok = a >= b;
            else if (op == "==") ok = a == b; else exit 2;
            exit !ok }'; then
        note "ok: $name = $value ($op $limit)"
    else
        fail "$name = $value, expected $op $limit"
    fi
}

# start_xvfb WxH: a private X server on the first free display. -displayfd makes Xvfb
# pick the number itself and say it once it accepts connections, so tests run in
# parallel never race for the same display (as xvfb-run -a can).
start_xvfb() {
    local size=$1 numberFile="$TMP/display" deadline
    : >"$numberFile"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
        3>"$numberFile" >"$TMP/xvfb.log" 2>&1 &
    XVFB_PID=$!
    deadline=$(deadline_after 10000)
    until grep -qx '[0-9][0-9]*' "$numberFile"; do
        kill -0 "$XVFB_PID" 2>/dev/null || { cat "$TMP/xvfb.log" >&2; fail "Xvfb did not start"; }
        [ "$(now_ms)" -lt "$deadline" ] || fail "Xvfb gave no display number within $((10 * WAIT_ROOM)) s"
        sleep 0.05
    done
    DISPLAY=":$(cat "$numberFile")"
    export DISPLAY
    local root
    root=$(xwininfo -root | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w "x" h}')
    [ "$root" = "$size" ] || fail "Xvfb screen is $root, asked for $size"
    note "Xvfb $DISPLAY at $size"
}

# free_display: a display number nobody serves (no socket, no lock), far above those that
# Xvfb -displayfd hands out to the tests running beside this one; fails when none is free.
free_display() {
    local n
    for n in $(seq 990 999); do
        if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
            echo ":$n"
            return
        fi
    done
    fail "no unused display number in :990..:999"
}

# start_app PROGRAM [env args...]: starts the program from a fresh working folder that
# holds only a link to the generated Textures (or to TEXTURES_DIR when set), so anything
# the program writes there shows up. Extra arguments go to env before the program (e.g.
# -u DISPLAY); the program's own arguments are taken from the array APP_ARGS (none unless
# set). PROGRAM is a name in APP_DIR or an absolute path.
APP_ARGS=()
APP_PREFIX=() # a command the program is started through, e.g. (prlimit --fsize=1000)
start_app() {
    APP=$1
    shift
    local exe="$APP_DIR/$APP"
    [[ $APP == /* ]] && exe=$APP
    [ -x "$exe" ] || fail "$exe is not built"
    WORK="$TMP/work"
    rm -rf "$WORK"
    mkdir -p "$WORK"
    ln -s "${TEXTURES_DIR:-$APP_DIR/Textures}" "$WORK/Textures"
    # exec: the recorded pid is the program's own, so its exit status is the one waited for.
    (cd "$WORK" && exec env "$@" "${APP_PREFIX[@]}" "$exe" "${APP_ARGS[@]}") >"$TMP/app.out" 2>"$TMP/app.err" </dev/null &
    APP_PID=$!
    APP_STARTED_MS=$(now_ms)
}

# export_app PROGRAM FILE SECONDS FPS: PROGRAM --export FILE as a user runs it; it must end
# with status 0, print nothing and leave a file.
export_app() {
    local program=$1 file=$2
    APP_ARGS=(--export "$file" --seconds "$3" --fps "$4")
    start_app "$program"
    wait_exit 60
    expect_exit_zero "--export"
    expect_silent
    [ -s "$file" ] || fail "$program --export wrote no file"
    note "ok: $program wrote $(stat -c %s "$file") bytes of glTF"
}

# True while the program has not ended (an ended child stays a zombie until waited for,
# which kill -0 cannot tell apart from a live one).
app_running() {
    local stat
    stat=$(cat "/proc/$APP_PID/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat:0:1}" != Z ]
}

describe_status() {
    local s=$1
    if [ "$s" -gt 128 ]; then
        echo "$s (killed by signal $((s - 128)))"
    else
        echo "$s"
    fi
}

# wait_exit SECONDS: waits for the program to end; fails if it is still running then.
# Sets EXIT_STATUS and EXIT_MS (milliseconds from its start).
wait_exit() {
    local limit=$1 deadline
    deadline=$(deadline_after $((limit * 1000)))
    while app_running; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "$APP still running $((limit * WAIT_ROOM)) s after being asked to end"
        sleep 0.05
    done
    wait "$APP_PID"
    EXIT_STATUS=$?
    EXIT_MS=$(($(now_ms) - APP_STARTED_MS))
    APP_PID=
}

expect_exit_zero() {
    local how=$1
    [ "$EXIT_STATUS" -eq 0 ] || fail "$APP ended with status $(describe_status "$EXIT_STATUS") after $how"
    note "ok: $APP ended with status 0 after $how"
}

# The working folder must still hold only the Textures link.
expect_no_files_written() {
    local extra
    extra=$(find "$WORK" -mindepth 1 ! -name Textures -print)
    [ -z "$extra" ] || fail "$APP wrote into its working folder: $extra"
    note "ok: $APP wrote no files into its working folder"
}

# A normal run prints nothing, on either stream.
expect_silent() {
    [ ! -s "$TMP/app.err" ] || fail "$APP wrote to standard error: $(head -c 400 "$TMP/app.err")"
    [ ! -s "$TMP/app.out" ] || fail "$APP wrote to standard output: $(head -c 400 "$TMP/app.out")"
    note "ok: $APP printed nothing"
}

# expect_one_message REGEX: standard error holds exactly one line, a "kivo:" line matching
# REGEX (extended, anchored by the caller as it likes); standard output holds nothing.
expect_one_message() {
    local lines
    lines=$(wc -l <"$TMP/app.err")
    [ "$lines" -eq 1 ] || fail "$APP wrote $lines lines to standard error, expected one"
    grep -Eq "^kivo: " "$TMP/app.err" || fail "$APP's message does not start with kivo:"
    grep -Eq "$1" "$TMP/app.err" || fail "$APP's message does not match $1: $(cat "$TMP/app.err")"
    [ ! -s "$TMP/app.out" ] || fail "$APP wrote to standard output: $(head -c 400 "$TMP/app.out")"
    note "ok: $APP said: $(cat "$TMP/app.err")"
}

# find_window TITLE [SECONDS]: the id of the one viewable window whose title is exactly
# TITLE, waiting for it to appear. Fails if the program ends first, if none appears, or
# if more than one does.
find_window() {
    local title=$1 limit=${2:-15} deadline id found
    deadline=$(deadline_after $((limit * 1000)))
    while :; do
        found=()
        for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ] && found+=("$id")
        done
        [ "${#found[@]}" -le 1 ] || fail "${#found[@]} windows titled \"$title\""
        if [ "${#found[@]}" -eq 1 ]; then
            WID=${found[0]}
            note "ok: window $WID titled \"$title\""
            return 0
        fi
        if ! app_running; then
            wait "$APP_PID"
            local s=$?
            APP_PID=
            fail "$APP ended with status $(describe_status "$s") before showing \"$title\""
        fi
        [ "$(now_ms)" -lt "$deadline" ] || fail "no viewable window titled \"$title\" within $((limit * WAIT_ROOM)) s"
        sleep 0.1
    done
}

# window_geometry WID: sets WIN_X WIN_Y (absolute upper-left) and WIN_W WIN_H.
window_geometry() {
    local info
    info=$(xwininfo -id "$1") || fail "xwininfo cannot read window $1"
    WIN_X=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    WIN_Y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    WIN_W=$(awk '/^  Width:/ {print $2}' <<<"$info")
    WIN_H=$(awk '/^  Height:/ {print $2}' <<<"$info")
}

# grab WID PPM: the window's pixels as they are on the screen now. The programs redraw
# as fast as they can and keep the X server busy; window_shot asks for the picture in
# one request, where ImageMagick's import takes about a second under that load.
grab() {
    "$WINDOW_SHOT" "$1" "$2" || fail "could not capture window $1"
}

# shoot WID NAME: a screenshot in SHOT (a PPM for picture_stats). It is also kept as
# $SHOT_DIR/$TEST_NAME-NAME.png for people to look at, converted once the program is
# gone (see cleanup) so that the conversion does not compete with it for the processor.
KEPT_SHOTS=()
shoot() {
    local wid=$1 name=$2
    SHOT="$TMP/$name.ppm"
    grab "$wid" "$SHOT"
    [[ " ${KEPT_SHOTS[*]} " == *" $name "* ]] || KEPT_SHOTS+=("$name")
}

# wait_still NAME SECONDS: takes screenshot NAME until two taken 0.3 s apart are the same,
# for a scene that stands still once its camera has come to rest.
wait_still() {
    local name=$1
    shoot "$WID" "$name"
    cp "$SHOT" "$TMP/$name-before.ppm"
    same_as_before() {
        local share
        share=$(changed "$TMP/$name-before.ppm" "$1" 0)
        cp "$1" "$TMP/$name-before.ppm"
        sleep 0.3
        [ "$share" = 0.000000 ]
    }
    wait_shot "$name" "$2" "the picture comes to rest" same_as_before
}

# wait_shot NAME SECONDS WHAT TEST...: takes screenshot NAME of window WID until
# `TEST... SHOT` succeeds, as a program on a loaded machine may take a while to draw what
# an input asked for; fails saying WHAT after SECONDS (with room). SHOT is the last one.
wait_shot() {
    local name=$1 limit=$2 what=$3
    shift 3
    shot_passes() {
        shoot "$WID" "$name"
        "$@" "$SHOT"
    }
    wait_until "$limit" "$what" shot_passes "$@"
}

keep_shots() {
    local name
    for name in "${KEPT_SHOTS[@]}"; do
        convert "$TMP/$name.ppm" -define png:compression-level=1 "$SHOT_DIR/$TEST_NAME-$name.png" ||
            echo "could not keep screenshot $name" >&2
    done
    KEPT_SHOTS=()
}

# measure PPM [X Y W H]: fills M with picture_stats' figures.
measure() {
    local key value
    M=()
    while read -r key value; do M[$key]=$value; done < <("$PICTURE_STATS" measure "$@")
    [ -n "${M[pixels]:-}" ] || fail "picture_stats could not measure $1"
}

# changed A B TOL [AX AY W H BX BY]: prints the fraction of pixels differing by more
# than TOL in some channel.
changed() {
    local out
    out=$("$PICTURE_STATS" diff "$@") || fail "picture_stats diff failed on $1 $2"
    awk '$1 == "changed" {print $2}' <<<"$out"
}

# wait_drawn WID [SECONDS]: waits until the window shows a picture that is not one flat
# colour (an undrawn window is), then a little longer so that a few frames have passed.
wait_drawn() {
    local wid=$1 limit=${2:-15} deadline
    deadline=$(deadline_after $((limit * 1000)))
    while :; do
        grab "$wid" "$TMP/first-frame.ppm"
        measure "$TMP/first-frame.ppm"
        awk -v s="${M[stddev]}" 'BEGIN {exit !(s > 1)}' && break
        app_running || fail "$APP ended before drawing anything"
        [ "$(now_ms)" -lt "$deadline" ] || fail "window $wid still one flat colour after $((limit * WAIT_ROOM)) s"
        sleep 0.2
    done
    sleep 0.5
}

# press_escape WID: gives the window keyboard focus and holds Escape down until the
# program ends (at most 5 s), as a person holds a key until the window goes. Tests of
# other things end the program this way, so that they never depend on how a quick tap
# fares on a loaded machine.
press_escape() {
    local wid=$1 deadline
    xdotool windowfocus --sync "$wid" || fail "cannot focus window $wid"
    xdotool keydown Escape
    deadline=$(deadline_after 5000)
    while app_running && [ "$(now_ms)" -lt "$deadline" ]; do sleep 0.05; done
    xdotool keyup Escape 2>/dev/null
}

# tap_escape WID: the quickest possible tap, press and release sent back to back, so
# both usually reach the program between two of its frames; it must still count.
tap_escape() {
    xdotool windowfocus --sync "$1" || fail "cannot focus window $1"
    xdotool key --delay 0 Escape || fail "xdotool could not type Escape"
}

# Mouse input goes through the X server (XTest), as a real pointer's does. Each gesture
# is one xdotool run, so its timing does not depend on how fast processes start.

# left_drag WID X Y DX: presses at (X, Y) and moves DX pixels sideways in one motion.
left_drag() {
    local wid=$1 x=$2 y=$3 dx=$4
    xdotool mousemove --window "$wid" "$x" "$y" sleep 0.1 mousedown 1 sleep 0.1 \
        mousemove --window "$wid" $((x + dx)) "$y" sleep 0.1 mouseup 1 ||
        fail "xdotool could not drag"
}

# right_drag WID X Y DY STEPS: presses at (X, Y) and moves DY pixels vertically in STEPS
# equal motions (down is positive).
right_drag() {
    local wid=$1 x=$2 y=$3 dy=$4 steps=$5 i
    local gesture=(mousemove --window "$wid" "$x" "$y" sleep 0.1 mousedown 3 sleep 0.1)
    for ((i = 1; i <= steps; i++)); do
        gesture+=(mousemove --window "$wid" "$x" $((y + dy * i / steps)) sleep 0.03)
    done
    gesture+=(sleep 0.1 mouseup 3)
    xdotool "${gesture[@]}" || fail "xdotool could not drag"
}

# press_keys WID KEY...: gives the window keyboard focus and taps each key (xdotool key
# names: space, Right, F12, plus, minus, r), a little apart so each lands in a frame.
press_keys() {
    local wid=$1
    shift
    xdotool windowfocus --sync "$wid" || fail "cannot focus window $wid"
    xdotool key --delay 100 "$@" || fail "xdotool could not type $*"
}

# png_to_ppm PNG PPM: a PNG as the binary PPM that picture_stats reads.
png_to_ppm() {
    convert "$1" -depth 8 "ppm:$2" || fail "convert could not read $1"
}

# wait_file PATH [SECONDS]: waits until PATH exists and has stopped growing.
wait_file() {
    local path=$1 limit=${2:-10} deadline size=-1
    deadline=$(deadline_after $((limit * 1000)))
    while :; do
        if [ -s "$path" ]; then
            local now
            now=$(stat -c %s "$path")
            [ "$now" = "$size" ] && return 0
            size=$now
        fi
        [ "$(now_ms)" -lt "$deadline" ] || fail "no file $(basename "$path") within $((limit * WAIT_ROOM)) s"
        sleep 0.2
    done
}
