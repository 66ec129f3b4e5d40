#!/usr/bin/env bash
# headless.sh windowed FOLDER PROGRAM...
# headless.sh compare FOLDER PROGRAM
#
# The outputs of a program drawn with no display against the same outputs from a window.
# A PROGRAM is a name in APP_DIR, or kivo:FILE for the kivo command showing FILE.
#  - windowed: in a private Xvfb, each program's --screenshot at 1 s, a recording of 0.5 s
#    at 10 frames a second and an export of 1 s are kept in FOLDER/NAME (run first, as the
#    fixture of the compare tests);
#  - compare: the same outputs made with no X server (DISPLAY unset; the suite runs these
#    with none running): each run ends with status 0 and prints nothing, the picture
#    differs from the window's in at most 0.5% of its pixels (the reference pictures'
#    tolerance), two recordings are the same bytes frame for frame and each frame is
#    within that tolerance of the window's, and the export is the window's, byte for byte.
mode=$1 folder=$2
shift 2
[ "$mode" = compare ] && APPS_WITHOUT_X=1
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

label_of() { # the folder name of a PROGRAM
    local entry=$1
    if [[ $entry == *:* ]]; then
        local file=${entry#*:}
        echo "${entry%%:*}-$(basename "${file%.*}")"
    else
        echo "$entry"
    fi
}

# make_outputs PROGRAM DEST WHAT [env arguments]: runs PROGRAM for each output in WHAT
# (shot, record, export), each ending with status 0 and printing nothing, and moves what
# it wrote into DEST.
make_outputs() {
    local entry=$1 dest=$2 what=$3
    shift 3
    local program=${entry%%:*} file=()
    [[ $entry == *:* ]] && file=("${entry#*:}")
    mkdir -p "$dest"
    local output
    for output in $what; do
        case $output in
        shot) APP_ARGS=("${file[@]}" --screenshot at1.png --at 1) ;;
        record) APP_ARGS=("${file[@]}" --record frames --seconds 0.5 --fps 10) ;;
        export) APP_ARGS=("${file[@]}" --export export.glb --seconds 1 --fps 10) ;;
        esac
        start_app "$program" "$@"
        wait_exit 90
        expect_exit_zero "${APP_ARGS[*]}"
        expect_silent
        case $output in
        shot) mv "$WORK/at1.png" "$dest/" || fail "no picture written" ;;
        record) mv "$WORK/frames" "$dest/" || fail "no frames written" ;;
        export) mv "$WORK/export.glb" "$dest/" || fail "no export written" ;;
        esac
    done
}

differing_pixels() { # differing_pixels A B: how many pixels differ
    local count
    count=$(compare -metric AE "$1" "$2" null: 2>&1)
    echo "${count%% *}"
}

case $mode in
windowed)
    rm -rf "$folder"
    start_xvfb 1280x1024
    for entry in "$@"; do
        make_outputs "$entry" "$folder/$(label_of "$entry")" "shot record export"
    done
    ;;
compare)
    entry=$1
    label=$(label_of "$entry")
    windowed="$folder/$label"
    [ -f "$windowed/export.glb" ] ||
        fail "no windowed outputs of $label in $folder (the apps.headless.windowed_outputs test makes them)"
    # Nothing that could lead the program to an X server.
    no_x=(-u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY)
    make_outputs "$entry" "$TMP/first" "shot record export" "${no_x[@]}"
    make_outputs "$entry" "$TMP/second" "record" "${no_x[@]}"

    [ "$(identify -format "%wx%h" "$TMP/first/at1.png")" = 800x600 ] || fail "the picture is not 800x600"
    expect "pixels of the picture at 1 s differing from the window's" \
        "$(differing_pixels "$TMP/first/at1.png" "$windowed/at1.png")" "<=" 2400

    frames=0
    for frame in "$windowed"/frames/frame-*.png; do
        name=$(basename "$frame")
        [ -f "$TMP/first/frames/$name" ] || fail "the recording has no $name"
        cmp -s "$TMP/first/frames/$name" "$TMP/second/frames/$name" ||
            fail "two recordings differ at $name"
        differing=$(differing_pixels "$TMP/first/frames/$name" "$frame")
        [[ $differing =~ ^[0-9]+$ ]] && [ "$differing" -le 2400 ] ||
            fail "$name differs from the window's in $differing pixels"
        frames=$((frames + 1))
    done
    expect "frames recorded (each the same bytes in two runs, each within 2400 pixels of the window's)" \
        "$frames" == 5
    [ "$(find "$TMP/first/frames" -type f | wc -l)" -eq 5 ] || fail "the recording holds other files"

    cmp "$TMP/first/export.glb" "$windowed/export.glb" || fail "the export differs from the window's"
    note "ok: the export is the window's, byte for byte ($(stat -c %s "$windowed/export.glb") bytes)"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
