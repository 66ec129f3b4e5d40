#!/usr/bin/env bash
# The library installed under PREFIX as a user meets it, from a folder that has nothing to do
# with the source or the prefix:
#  - a small outside program built with find_package(kivo) and one built with
#    pkg-config --cflags --libs kivo (both with their own global Vec4 and devices) run a few
#    frames with every image found (a missing image would print a kivo: line);
#  - a program that includes only <kivo/kivo.h> does the same, built both ways, and so does
#    one that includes every header by the path it had before the stage was split into rooms;
#  - the installed style_scratch draws textured: exit 0, nothing printed, and its picture
#    differs clearly from the same program's with the installed images moved away (which
#    prints why: the check can fail). The images are put back afterwards;
#  - the installed kivo command shows the installed example engine.yaml.
# Needs a display, cmake, g++, pkg-config, xdotool and imagemagick; PREFIX may be /usr (an
# installed Debian package, moved images and all: run it as root there).
# Usage: check_installed.sh PREFIX PROJECT_DIR
set -euo pipefail
prefix=$1
project=$2
source "$(dirname "$0")/need_display.sh"
work=$(mktemp -d)
images="$prefix/share/kivo/Textures"
moved="$prefix/share/kivo/Moved"
trap '[ ! -d "$moved" ] || mv "$moved" "$images"; rm -rf "$work"' EXIT

cmake -S "$project" -B "$work/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/with-cmake" >/dev/null
# shellcheck disable=SC2046 # the flags are meant to split into words
for source in main one_header old_paths; do
    # shellcheck disable=SC2046
    g++ -std=c++17 -Wall -Wextra -o "$work/$source-with-pkg-config" "$project/$source.cpp" \
        $(PKG_CONFIG_PATH="$prefix/lib/pkgconfig${PKG_CONFIG_PATH:+:$PKG_CONFIG_PATH}" \
            pkg-config --cflags --libs kivo)
done

elsewhere="$work/elsewhere"
mkdir "$elsewhere"
cd "$elsewhere"
for program in "$work/with-cmake/outside" "$work/main-with-pkg-config" \
    "$work/with-cmake/outside_one_header" "$work/one_header-with-pkg-config" \
    "$work/with-cmake/outside_old_paths" "$work/old_paths-with-pkg-config"; do
    "$program" >out.txt 2>err.txt || { cat out.txt err.txt; echo "FAIL: $program"; exit 1; }
    [ ! -s err.txt ] || { cat err.txt; echo "FAIL: $program printed on stderr"; exit 1; }
    echo "ok: $(basename "$program"): $(cat out.txt)"
done

# shot NAME: runs the installed style_scratch from here, screenshots it after two seconds
# and ends it with Escape; its stderr lands in NAME.err.
shot() {
    "$prefix/bin/style_scratch" 2>"$1.err" &
    local pid=$! wid status=0
    # Every limit bounds a hang with room for a loaded machine; none measures speed.
    wid=$(timeout 120 xdotool search --sync --onlyvisible --name "^Style SCRATCH" | head -n 1)
    # The first frames can take seconds on a fresh machine (the renderer compiles its
    # shaders), so wait until the window shows more than one colour, then a moment more.
    local tries=0 spread=0
    while [ "$tries" -lt 240 ]; do
        import -window "$wid" "$1.png"
        spread=$(convert "$1.png" -colorspace Gray -format "%[fx:int(1000*standard_deviation)]" info:)
        [ "$spread" -gt 5 ] && break
        tries=$((tries + 1))
        sleep 0.5
    done
    [ "$spread" -gt 5 ] || { echo "FAIL: the installed program drew nothing within 2 minutes"; exit 1; }
    sleep 1
    import -window "$wid" "$1.png"
    xdotool windowfocus --sync "$wid" key Escape
    timeout 120 tail --pid="$pid" -f /dev/null
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { echo "FAIL: style_scratch ended with $status"; exit 1; }
}
shot installed
[ ! -s installed.err ] || { cat installed.err; echo "FAIL: the installed program printed on stderr"; exit 1; }
mv "$images" "$moved"
shot plain
mv "$moved" "$images"
grep -q "^kivo: image Textures/Ground_Marble.tga not found in " plain.err ||
    { cat plain.err; echo "FAIL: no message for the moved images"; exit 1; }
differing=$(compare -metric AE -fuzz 4% installed.png plain.png null: 2>&1 || true)
echo "pixels differing between textured and plain: $differing of 480000"
[ "${differing%%.*}" -gt 100000 ] || { echo "FAIL: the installed program does not look textured"; exit 1; }
echo "ok: installed style_scratch draws textured from an unrelated folder"

# The installed kivo command shows an installed example file from here, silently.
"$prefix/bin/kivo" "$prefix/share/kivo/examples/engine.yaml" --screenshot engine.png --at 1 \
    >kivo.out 2>kivo.err || { cat kivo.err; echo "FAIL: the installed kivo on engine.yaml"; exit 1; }
[ ! -s kivo.err ] && [ ! -s kivo.out ] || { cat kivo.out kivo.err; echo "FAIL: kivo printed"; exit 1; }
[ -s engine.png ] || { echo "FAIL: kivo wrote no picture"; exit 1; }
echo "ok: the installed kivo shows the installed engine.yaml"
