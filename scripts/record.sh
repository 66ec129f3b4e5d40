#!/usr/bin/env bash
# Records a program at a fixed time step (its --record option) and turns the frames into
# an animation: a GIF through ImageMagick, an MP4 through ffmpeg. Installs what is missing
# and builds the program when it is one of this project's; with no display the program
# draws offscreen (no X server needed). The frames follow the frame count, not the wall clock, so the animation runs at
# its true pace however slowly the machine draws.
# Usage: record.sh PROGRAM OUT.gif|OUT.mp4 [--seconds S] [--fps F] [--width W]
#   PROGRAM  style_scratch, style_cartoon, style_tiles, crank, or the path of a program
#            built on the stage
#   defaults 3 seconds at 15 frames a second, 320 pixels wide (the window is 800 x 600)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() {
    echo "usage: record.sh PROGRAM OUT.gif|OUT.mp4 [--seconds S] [--fps F] [--width W]" >&2
    exit 2
}
[[ $# -ge 2 ]] || usage
program=$1 out=$2
shift 2
seconds=3 fps=15 width=320
while [[ $# -gt 0 ]]; do
    [[ $# -ge 2 ]] || usage
    case $1 in
    --seconds) seconds=$2 ;;
    --fps) fps=$2 ;;
    --width) width=$2 ;;
    *) usage ;;
    esac
    shift 2
done
[[ $width =~ ^[0-9]+$ && $width -ge 2 ]] || { echo "--width must be a whole number of pixels" >&2; exit 2; }
case $out in
*.gif) lists=(packages-demo.txt packages-xvfb.txt) ;; # ImageMagick
*.mp4) lists=(packages-demo.txt packages-video.txt) ;;
*) echo "the output must end in .gif or .mp4: $out" >&2; exit 2 ;;
esac
[[ "$out" = /* ]] || out=$PWD/$out
"$here/install-deps.sh" "${lists[@]}"

if [[ $program == */* ]]; then
    exe=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
else
    build="$here/../build"
    # A tree configured before (perhaps with the tests) is kept as it is.
    [[ -f "$build/CMakeCache.txt" ]] ||
        cmake -S "$here/.." -B "$build" -DCMAKE_BUILD_TYPE=Release -DKIVO_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" --target "$program" >/dev/null
    exe=$(cd "$build" && pwd)/$program
fi
[[ -x "$exe" ]] || { echo "no program $exe" >&2; exit 1; }

frames=$(mktemp -d "${TMPDIR:-/tmp}/kivo-record.XXXXXX")
trap 'rm -rf "$frames"' EXIT
# From the program's own folder, where its Textures are.
cd "$(dirname "$exe")"
# With no display the program draws its frames offscreen.
"$exe" --record "$frames" --fps "$fps" --seconds "$seconds"
ls "$frames"/frame-*.png >/dev/null 2>&1 || { echo "the program wrote no frames" >&2; exit 1; }

case $out in
*.gif)
    # One palette shared by all frames, without dithering, so the still floor stays the
    # same from frame to frame and only the changed part of each frame is stored: about
    # 400 kB for 3 seconds of style_scratch at 320 pixels (per-frame palettes: twice that).
    convert -delay "1x$fps" "$frames"/frame-*.png -resize "${width}x" +dither +remap \
        -layers Optimize -loop 0 "$out"
    ;;
*.mp4)
    ffmpeg -loglevel error -y -framerate "$fps" -i "$frames/frame-%05d.png" \
        -vf "scale=$width:-2" -pix_fmt yuv420p "$out"
    ;;
esac
count=$(find "$frames" -name "frame-*.png" | wc -l)
echo "$count frames -> $out"
