#!/usr/bin/env bash
# Drawing without a display against drawing in a window (Xvfb), written to
# docs/performance/headless.txt; each pair measured back to back, medians of 9 pairs and the
# median of their ratios:
#   - process start to the first frame drawn (frame_bench startup: style_scratch's stage);
#   - wall-clock ms per frame of style_scratch's and style_linkage's frames;
#   - instructions per frame of the same, every thread counted (callgrind; llvmpipe
#     rasterizes in threads of its own).
# Usage: bench-headless.sh   (build folder: $KIVO_BUILD_DIR, or build/ in the checkout)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${KIVO_BUILD_DIR:-$root/build}
# shellcheck source=bench-lib.sh
source "$here/bench-lib.sh"
prepare_frame_bench
out="$root/docs/performance/headless.txt"

offscreen() { env -u DISPLAY KIVO_BENCH_OFFSCREEN=1 "$@"; }
pairs=9
startup_ms() { "$@" ./frame_bench startup 0 | awk '/start to first frame/ {print $5}'; }
frame_ms() { "$@" ./frame_bench "$scene" "$frames" | awk '{print $4}'; }
instructions() {
    rm -f "$dir"/cg-*
    "$@" valgrind --tool=callgrind --instr-atstart=no --separate-threads=yes \
        --callgrind-out-file="$dir/cg" ./frame_bench "$scene" "$frames" >/dev/null 2>&1
    echo $(($(callgrind_total "$dir"/cg-*) / frames))
}
{
    echo "# what windowed offscreen median_ratio_offscreen_over_windowed"
    echo "start-to-first-frame-ms $(for _ in $(seq $pairs); do
        echo "$(startup_ms offscreen) $(startup_ms windowed)"
    done | median3 | awk '{print $2, $1, $3}')"
    for scene in scratch walker; do
        frames=200
        [[ $scene == walker ]] && frames=60
        echo "$scene-ms-per-frame $(for _ in $(seq $pairs); do
            echo "$(frame_ms offscreen) $(frame_ms windowed)"
        done | median3 | awk '{print $2, $1, $3}')"
        frames=4
        w=$(instructions windowed)
        o=$(instructions offscreen)
        echo "$scene-instructions-per-frame $w $o $(awk -v o="$o" -v w="$w" 'BEGIN {printf "%.4f", o / w}')"
    done
} >"$out"
cat "$out"
